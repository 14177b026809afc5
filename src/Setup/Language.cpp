#include "Setup/Language.h"

namespace {
const LanguageInfo kLanguages[] = {
    {5, "Czech", ".czech"},      {7, "German", ".german"},    {10, "Spanish", ".spanish"},
    {12, "French", ".french"},   {16, "Italian", ".italian"}, {21, "Polish", ".polish"},
    {25, "Russian", ".russian"},
};
const LanguageInfo kDefaultLanguage = {0, "English", ""};
}  // namespace

const LanguageInfo& LanguageFor(uint16_t languageId) {
  const int primary = languageId & 0x3FF;
  for (const auto& language : kLanguages)
    if (language.primaryLanguage == primary) return language;
  return kDefaultLanguage;
}
