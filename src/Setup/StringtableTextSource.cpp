/*
 * Loads the localized table "global" from a file or from bytes in memory, after handing the string
 * table its language. It looks texts up by key and lists the global table's columns. Each call
 * goes straight through to the string-table functions, and the class keeps no state of its own.
 */
#include "Setup/StringtableTextSource.h"

#include "PreprocC/EntrySource.h"
#include "Stringtable/Stringtable.h"

bool StringtableTextSource::LoadGlobalTable(const std::string& path, const std::string& language) {
  SetStringtableLanguage(language.c_str());
  return LoadStringtable("global", path.c_str(), 0.0f, true);
}

bool StringtableTextSource::LoadGlobalTableFromMemory(const unsigned char* data, uint32_t size,
                                                      const std::string& language) {
  SetStringtableLanguage(language.c_str());
  // The entry source is a local, so it only lasts for the one load call below.
  MemoryEntrySource table("setup.csv", data, size);
  return LoadStringtableFromBank("global", table, "setup.csv", 0.0f, true);
}

bool StringtableTextSource::Find(const std::string& key, std::string& text) {
  SharedString found;
  const bool held = TryFindLocalizedString(key.c_str(), found);
  // The text is overwritten even on a miss; a handle the lookup leaves without a block gives "".
  text = found.Str();
  return held;
}

std::vector<std::string> StringtableTextSource::TableLanguages() {
  std::vector<std::string> names;
  // Every table whose name matches "global" in any case adds all its columns, so names can repeat
  // if more than one matches.
  for (const auto& table : StringtableList())
    if (table->GetName().EqualsNoCase("global"))
      for (const SharedString& column : table->Columns()) names.push_back(column.Str());
  return names;
}
