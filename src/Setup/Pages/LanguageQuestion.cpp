/*
 * Decides whether the language question is asked and fills its list from the table's columns,
 * preselecting the run's language.
 */
#include "Setup/Pages/LanguageQuestion.h"

#include "Setup/RunContext.h"
#include "Setup/SetupModel.h"
#include "Strings/TextUtil.h"

bool AskLanguage(const SetupModel& model, const RunContext& run,
                 const std::vector<std::string>& tableColumns, LanguageQuestion& question) {
  if (!model.askLanguage || run.languageChosen || run.mode != RunMode::Install) return false;
  question.languages = KnownLanguages(tableColumns);
  question.selected = 0;
  for (size_t i = 0; i < question.languages.size(); ++i)
    if (EqualsNoCase(question.languages[i]->name, run.languageName)) question.selected = i;
  // A single language leaves nothing to choose, so the list is filled but the question is skipped.
  return question.languages.size() > 1;
}
