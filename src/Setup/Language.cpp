/*
 * Maps a language id to one row of a fixed table, falling back to the English default row, and
 * finds rows by column name. LanguageNamed checks the default row first, and KnownLanguages builds
 * its list on it.
 */
#include "Setup/Language.h"

#include <algorithm>

#include "Strings/TextUtil.h"

namespace {
const LanguageInfo kLanguages[] = {
    {5, "Czech", ".czech", "\xC4\x8C\x65\xC5\xA1tina"},
    {7, "German", ".german", "Deutsch"},
    {10, "Spanish", ".spanish", "Espa\xC3\xB1ol"},
    {12, "French", ".french", "Fran\xC3\xA7\x61is"},
    {16, "Italian", ".italian", "Italiano"},
    {21, "Polish", ".polish", "Polski"},
    {25, "Russian", ".russian", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
};
const LanguageInfo kDefaultLanguage = {0, "English", "", "English"};
}  // namespace

const LanguageInfo& LanguageFor(uint16_t languageId) {
  // Only the low ten bits are compared: 0x0407 & 0x3FF gives 7, the German row, and an id that
  // matches no row gets the default.
  const int primary = languageId & 0x3FF;
  for (const auto& language : kLanguages)
    if (language.primaryLanguage == primary) return language;
  return kDefaultLanguage;
}

const LanguageInfo* LanguageNamed(const std::string& name) {
  if (EqualsNoCase(name, kDefaultLanguage.name)) return &kDefaultLanguage;
  for (const auto& language : kLanguages)
    if (EqualsNoCase(name, language.name)) return &language;
  return nullptr;
}

std::string LanguageNames() {
  std::string names = kDefaultLanguage.name;
  for (const auto& language : kLanguages) names += std::string(", ") + language.name;
  return names;
}

std::vector<const LanguageInfo*> KnownLanguages(const std::vector<std::string>& columns) {
  std::vector<const LanguageInfo*> known;
  for (const std::string& column : columns) {
    const LanguageInfo* language = LanguageNamed(column);
    // A column named twice, in any case, is listed once, at its first place.
    if (language && std::find(known.begin(), known.end(), language) == known.end())
      known.push_back(language);
  }
  return known;
}
