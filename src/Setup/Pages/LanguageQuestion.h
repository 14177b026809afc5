#pragma once
// The language question before the wizard ("Q:language:ask"): which
// languages it offers, in their own names, and which one is selected.
#include <string>
#include <vector>

#include "Setup/Language.h"

struct RunContext;
struct SetupModel;

struct LanguageQuestion {
  std::vector<const LanguageInfo*> languages;  // the table's, in its order
  size_t selected = 0;                         // the run's language (the system's)
};

// Whether the question is asked: only when the script asks for it, the
// command line named no language, the run installs, and the table has more
// than one language the installer speaks.
bool AskLanguage(const SetupModel& model, const RunContext& run,
                 const std::vector<std::string>& tableColumns, LanguageQuestion& question);
