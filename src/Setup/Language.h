#pragma once
#include <cstdint>
#include <string>

// The languages the installer speaks, chosen by the primary language of the
// user's default language.
struct LanguageInfo {
  int primaryLanguage;  // 0 for the default row
  const char* name;     // the string table's column name
  const char* suffix;   // the value of "%L"
};

const LanguageInfo& LanguageFor(uint16_t languageId);
// The language of that table column name ("German", any case), or nullptr.
const LanguageInfo* LanguageNamed(const std::string& name);
// The column names, English first, for a message that lists them.
std::string LanguageNames();
