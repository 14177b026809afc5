#include "Setup/Pages/LanguageQuestion.h"

#include "Setup/SetupObject.h"
#include "Strings/TextUtil.h"

bool AskLanguage(const CSetupObject& setup, const std::vector<std::string>& tableColumns,
                 LanguageQuestion& question) {
  if (!setup.askLanguage || setup.run.languageChosen || setup.run.mode != RunMode::Install)
    return false;
  question.languages = KnownLanguages(tableColumns);
  question.selected = 0;
  for (size_t i = 0; i < question.languages.size(); ++i)
    if (EqualsNoCase(question.languages[i]->name, setup.run.languageName)) question.selected = i;
  return question.languages.size() > 1;
}
