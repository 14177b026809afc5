#pragma once
// The localized string table: named tables mapping keys to the texts of one
// language, loaded from comma-separated files (one column per language) that
// first pass through the preprocessing hook. Lookups search the tables from
// the highest priority down. Keys and table names compare without regard to
// ASCII case.

#include <cstdint>
#include <memory>
#include <vector>

#include "Containers/NameHashTable.h"
#include "PreprocC/EntrySource.h"
#include "QStream/QStream.h"
#include "Strings/SharedString.h"

// A field text keeps at most this many bytes.
constexpr int kCsvFieldMax = 4095;

// Reads one field of a table file: leading blanks skipped; a quoted field runs
// to the next lone double quote (a doubled one stands for one) and may span
// lines, bytes after it up to the next comma or line end are dropped; a plain
// field runs to the next comma or line end. The comma that ends a field is
// consumed, a line end is left in the stream.
SharedString ReadCsvField(QIStream& in);

class Stringtable {
 public:
  using Entry = NamePair<SharedString, SharedString>;

  Stringtable(const SharedString& name, float priority);

  const SharedString& GetName() const { return name_; }
  float GetPriority() const { return priority_; }
  // The entry of the key (any case), or null.
  const Entry* Find(const char* key) const { return entries_.Find(key); }
  int Count() const { return entries_.Count(); }
  template <class F>
  void ForEachEntry(F&& f) const {
    entries_.ForEach(f);
  }
  void Clear() { entries_.Clear(); }
  // Adds the pair unless the key is there already, in which case the first
  // text stays and a warning names the key.
  void Add(const SharedString& key, const SharedString& text);
  // Reads a table file's text into the table with the column of the current
  // language.
  void Parse(QIStream& in);
  // The language names of the last parsed file's header, in its order.
  const std::vector<SharedString>& Columns() const { return columns_; }

 private:
  SharedString name_;
  std::vector<SharedString> columns_;
  float priority_;
  NameHashTable<Entry> entries_;
};

// The language whose column the loading functions keep; empty at start.
// Changing it affects only tables loaded afterwards.
void SetStringtableLanguage(const char* language);
const SharedString& StringtableLanguage();

// Loads a table file from the file system through the preprocessing hook into
// the named table (Algorithms of AddStringtable). A missing file is silent.
// True when the table received the file's text.
bool LoadStringtable(const char* tableName, const char* fileName, float priority, bool clear);
// The same for a file inside a bank.
bool LoadStringtableFromBank(const char* tableName, IEntrySource& bank, const char* fileName,
                             float priority, bool clear);
// Parses already preprocessed text into the named table, making the table
// when there is none; with clear, an existing table is emptied first.
void AddStringtable(const char* tableName, QIStream& in, float priority, bool clear);
// Removes the first table of that name.
void UnloadStringtable(const char* tableName);
// Removes every table and every registered string.
void ClearStringtables();

// The loaded tables, highest priority first (for inspection).
const std::vector<std::unique_ptr<Stringtable>>& StringtableList();

// The text of the key in the first table holding it; otherwise empty, with
// the warning "String %s not found".
SharedString LocalizeString(const char* key);
// The same without the warning.
SharedString FindLocalizedString(const char* key);
// The same, also naming the table that held the key (empty when none did).
SharedString FindLocalizedStringIn(const char* key, SharedString& tableName);
// True when a table holds the key, with its text (which may be empty).
bool TryFindLocalizedString(const char* key, SharedString& text);
// "@KEY" gives LocalizeString("KEY"); any other text is given back unchanged.
SharedString LocalizeReference(const SharedString& text);

// Fixes the text of a key of the table "Global" to an id; -1 when there is no
// such table or key.
int32_t RegisterString(const char* key);
SharedString LocalizeStringId(int32_t id);

// A format whose items are texts or string-table keys. Item 0 is the format
// and the others its string arguments; only "%s" conversions (with flags,
// width and precision) take arguments, "%%" gives "%", any other conversion
// is copied as written, and a missing argument counts as empty.
class LocalizedFormat {
 public:
  struct Item {
    SharedString text;
    int32_t isKey = 0;
  };
  LocalizedFormat& Add(const SharedString& text, int32_t isKey);
  const std::vector<Item>& Items() const { return items_; }
  // At most 1023 bytes.
  SharedString Format() const;

 private:
  std::vector<Item> items_;
};
