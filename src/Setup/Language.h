#pragma once
#include <cstdint>

// The languages the installer speaks, chosen by the primary language of the
// user's default language.
struct LanguageInfo {
  int primaryLanguage;  // 0 for the default row
  const char* name;     // the string table's column name
  const char* suffix;   // the value of "%L"
};

const LanguageInfo& LanguageFor(uint16_t languageId);
