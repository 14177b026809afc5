/*
 * Keeps localized string tables that are parsed from preprocessed comma-separated text, ordered by
 * priority, and answers key lookups across them. The Load functions preprocess a file into memory
 * and pass the stream to AddStringtable. AddStringtable finds or inserts the named table, and
 * Parse then takes the column of the language set by SetStringtableLanguage, which must be set
 * before the table is parsed. Lookups walk the list front to back, so the first table holding a
 * key wins. RegisterString copies entries of the "Global" table into a numbered list, and
 * LocalizedFormat builds text from a format whose only argument conversion is %s.
 */
#include "Stringtable/Stringtable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Common/AppFrame.h"
#include "PreprocC/PreprocessorFunctions.h"
#include "QStream/QFileStream.h"

namespace {
// Diagnostics that name a source position name this module's.
const char kSourceName[] = "Stringtable/stringtable";
constexpr int kPriorityAssertLine = 262;
constexpr int kNoFormatLine = 490;
constexpr int kFormatMax = 1023;

// Every loaded table, the registered strings and the preferred language. The
// tables go with the process (ClearStringtables at exit).
struct StringtableState {
  std::vector<std::unique_ptr<Stringtable>> list;
  std::vector<Stringtable::Entry> registered;
  SharedString language;
};

StringtableState& State() {
  static StringtableState state;
  return state;
}

Stringtable* FindTable(const char* name) {
  for (auto& table : State().list)
    if (table->GetName().EqualsNoCase(name ? name : "")) return table.get();
  return nullptr;
}

// The list is in falling priority, so the first hit comes from the highest-priority table holding
// key; holder, when given, receives that table.
const Stringtable::Entry* FindEntry(const char* key, const Stringtable** holder) {
  for (const auto& table : State().list) {
    if (const Stringtable::Entry* entry = table->Find(key ? key : "")) {
      if (holder) *holder = table.get();
      return entry;
    }
  }
  return nullptr;
}
}  // namespace

// ------------------------------------------------------------------ a table

Stringtable::Stringtable(const SharedString& name, float priority)
    : name_(name), priority_(priority), entries_(1, NameCase::NoCase) {}

void Stringtable::Add(const SharedString& key, const SharedString& text) {
  // Keys compare without case, so "Hello" and "HELLO" are one key; the first text stays and each
  // later one only warns.
  if (entries_.Find(key.Text())) {
    GAppFrame()->WarningF("Item %s listed twice", key.Text());
    return;
  }
  entries_.Insert(Entry{key, text});
}

void Stringtable::Parse(QIStream& in) {
  bool header = false;
  // Lines before the one whose first field is LANGUAGE are skipped, and a table without that
  // header adds nothing.
  while (!in.Eof()) {
    if (ReadCsvField(in).EqualsNoCase("LANGUAGE")) {
      header = true;
      break;
    }
    in.SkipLine();
  }
  if (!header) return;

  const SharedString& language = StringtableLanguage();
  int column = -1;
  int index = 0;
  columns_.clear();
  // Column names run to the first empty field, which the line end also yields. Index 0 is the
  // first name after LANGUAGE, the same position a value has after its key.
  for (SharedString name = ReadCsvField(in); !name.Empty(); name = ReadCsvField(in), ++index) {
    if (column < 0 && name.EqualsNoCase(language)) column = index;
    columns_.push_back(name);
  }
  in.SkipLine();
  // With no column for the language, the first column is used rather than the whole table being
  // dropped.
  if (column < 0) {
    GAppFrame()->WarningF("Unsupported language %s in stringtable", language.Text());
    column = 0;
  }

  while (!in.Eof()) {
    SharedString key = ReadCsvField(in);
    if (!key.Empty() && !key.EqualsNoCase("COMMENT")) {
      // Rows starting with an empty field or COMMENT were passed over above. For column 2, fields
      // 0 and 1 are read and thrown away, and the third is the text.
      for (int i = 0; i < column; ++i) ReadCsvField(in);
      Add(key, ReadCsvField(in));
    }
    in.SkipLine();
  }
}

// ------------------------------------------------------------ the table list

void SetStringtableLanguage(const char* language) { State().language = SharedString(language); }

const SharedString& StringtableLanguage() { return State().language; }

const std::vector<std::unique_ptr<Stringtable>>& StringtableList() { return State().list; }

bool LoadStringtable(const char* tableName, const char* fileName, float priority, bool clear) {
  // The result is false only for a missing file or a preprocessor failure; a file without a
  // LANGUAGE header still returns true.
  if (!fileName || !FileExists(fileName)) return false;
  QOStrStream out;
  if (!GPreprocessorFunctions()->PreprocessFile(out, fileName, 0)) {
    GAppFrame()->ErrorF("Stringtable %s: preprocessor error", fileName);
    return false;
  }
  QIStrStream in;
  in.SetFrom(out);
  AddStringtable(tableName, in, priority, clear);
  return true;
}

bool LoadStringtableFromBank(const char* tableName, IEntrySource& bank, const char* fileName,
                             float priority, bool clear) {
  if (!fileName || !bank.EntryExists(fileName)) return false;
  QOStrStream out;
  if (!GPreprocessorFunctions()->PreprocessBankFile(out, bank, fileName, 0)) {
    GAppFrame()->ErrorF("Stringtable %s: preprocessor error", fileName);
    return false;
  }
  QIStrStream in;
  in.SetFrom(out);
  AddStringtable(tableName, in, priority, clear);
  return true;
}

void AddStringtable(const char* tableName, QIStream& in, float priority, bool clear) {
  Stringtable* table = FindTable(tableName);
  if (table) {
    // A table that is already loaded keeps its place; a differing priority is reported, not
    // applied. Without clear, the new entries merge with the old ones.
    if (table->GetPriority() != priority)
      GAppFrame()->AssertionFailed(kSourceName, kPriorityAssertLine,
                                   "table.GetPriority() == priority");
    if (clear) table->Clear();
  } else {
    auto made = std::make_unique<Stringtable>(SharedString(tableName), priority);
    table = made.get();
    // Falling priority; a table goes after the ones of equal priority.
    auto& list = State().list;
    // The table is inserted before the first lower priority: with priorities 2 and 1 loaded, a new
    // 1 goes after the existing 1, so lookups prefer the table loaded earlier.
    auto at = std::find_if(list.begin(), list.end(),
                           [priority](const auto& t) { return t->GetPriority() < priority; });
    list.insert(at, std::move(made));
  }
  table->Parse(in);
}

void UnloadStringtable(const char* tableName) {
  auto& list = State().list;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->GetName().EqualsNoCase(tableName ? tableName : "")) {
      list.erase(it);
      return;
    }
  }
}

void ClearStringtables() {
  State().registered.clear();
  State().list.clear();
}

// ------------------------------------------------------------------ lookups

SharedString LocalizeString(const char* key) {
  if (const Stringtable::Entry* entry = FindEntry(key, nullptr)) return entry->value;
  GAppFrame()->WarningF("String %s not found", key ? key : "");
  return SharedString();
}

SharedString FindLocalizedString(const char* key) {
  const Stringtable::Entry* entry = FindEntry(key, nullptr);
  return entry ? entry->value : SharedString();
}

SharedString FindLocalizedStringIn(const char* key, SharedString& tableName) {
  const Stringtable* holder = nullptr;
  const Stringtable::Entry* entry = FindEntry(key, &holder);
  tableName = holder ? holder->GetName() : SharedString();
  return entry ? entry->value : SharedString();
}

bool TryFindLocalizedString(const char* key, SharedString& text) {
  const Stringtable::Entry* entry = FindEntry(key, nullptr);
  text = entry ? entry->value : SharedString();
  return entry != nullptr;
}

SharedString LocalizeReference(const SharedString& text) {
  // "@TITLE" yields the localized TITLE, with LocalizeString's warning when TITLE is missing.
  if (text.Text()[0] == '@') return LocalizeString(text.Text() + 1);
  return text;
}

int32_t RegisterString(const char* key) {
  const Stringtable* global = FindTable("Global");
  if (!global) {
    GAppFrame()->WarningF("Cannot register string %s - global stringtable not found",
                          key ? key : "");
    return -1;
  }
  const Stringtable::Entry* entry = global->Find(key ? key : "");
  if (!entry) {
    GAppFrame()->WarningF("Cannot register unknown string %s", key ? key : "");
    return -1;
  }
  auto& registered = State().registered;
  // The entry is copied, so an id keeps its text after its table is cleared or unloaded, until
  // ClearStringtables. Each call adds a new id, even for a key registered before.
  registered.push_back(*entry);
  return static_cast<int32_t>(registered.size() - 1);
}

SharedString LocalizeStringId(int32_t id) {
  const auto& registered = State().registered;
  if (id < 0 || static_cast<size_t>(id) >= registered.size()) {
    GAppFrame()->ErrorF("String id %d is not registered", static_cast<int>(id));
    return SharedString();
  }
  return registered[static_cast<size_t>(id)].value;
}

// -------------------------------------------------------- localized format

LocalizedFormat& LocalizedFormat::Add(const SharedString& text, int32_t isKey) {
  items_.push_back(Item{text, isKey});
  return *this;
}

namespace {
// Up to four digits, so that a width or precision stays a sane number.
bool SkipDigits(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    ++p;
    if (++n > 4) return false;
  }
  return true;
}
}  // namespace

// The format comes from a data file: only "%s" takes an argument, so that no
// conversion can read an argument of another type or one that is not there.
SharedString LocalizedFormat::Format() const {
  if (items_.empty()) {
    GAppFrame()->ErrorAt(kSourceName, kNoFormatLine, "No localization format string");
    return SharedString();
  }
  std::vector<SharedString> values;
  for (const Item& item : items_)
    values.push_back(item.isKey == 1 ? LocalizeString(item.text.Text()) : item.text);

  std::string result;
  size_t next = 1;
  const char* p = values[0].Text();
  while (*p && result.size() < static_cast<size_t>(kFormatMax)) {
    if (*p != '%') {
      result += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      result += '%';
      ++p;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) ++p;
    bool sane = SkipDigits(p);
    if (sane && *p == '.') {
      ++p;
      sane = SkipDigits(p);
    }
    // Anything else is copied as written: "%d" stays "%d", and so does "%12345s", since SkipDigits
    // fails at the fifth digit and the 's' is then taken as the conversion's end.
    if (!sane || *p != 's') {
      // Not a string conversion: copied as written.
      if (*p) ++p;
      result.append(start, static_cast<size_t>(p - start));
      continue;
    }
    ++p;
    const std::string conversion(start, static_cast<size_t>(p - start));
    // Missing arguments print as empty text, so "%s %s" with the one argument "x" gives "x ".
    const char* argument = next < values.size() ? values[next].Text() : "";
    ++next;
    char piece[kFormatMax + 1];
    // snprintf returns the length it wanted, which can exceed piece, and the min keeps only what
    // was written. For example, "%-5s" with "ab" gives "ab   " and n is 5.
    int n = std::snprintf(piece, sizeof piece, conversion.c_str(), argument);
    if (n > 0) result.append(piece, std::min(static_cast<size_t>(n), sizeof piece - 1));
  }
  // The loop stops only once kFormatMax characters are out, and the last piece can pass that mark,
  // so the result is cut back here.
  if (result.size() > static_cast<size_t>(kFormatMax)) result.resize(kFormatMax);
  return SharedString(result.c_str(), static_cast<int>(result.size()));
}
