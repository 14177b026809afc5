#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The languages the installer speaks, chosen by the primary language of the
// user's default language.
struct LanguageInfo {
  int primaryLanguage;  // 0 for the default row
  const char* name;     // the string table's column name
  const char* suffix;   // the value of "%L"
  const char* ownName;  // as its speakers write it, for the language question
};

const LanguageInfo& LanguageFor(uint16_t languageId);
// The language of that table column name ("German", any case), or nullptr.
const LanguageInfo* LanguageNamed(const std::string& name);
// The column names, English first, for a message that lists them.
std::string LanguageNames();
// The languages the installer speaks among a table's columns, in the
// table's order; unknown columns are left out.
std::vector<const LanguageInfo*> KnownLanguages(const std::vector<std::string>& columns);
