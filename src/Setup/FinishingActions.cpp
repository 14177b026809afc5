// The finishing actions the user ticked in the result dialog: start the
// product, open its readme, run a configuration program and wait for it.
#include <string>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Setup/PackageSource.h"
#include "Setup/SystemIntegration.h"
#include "Setup/TextHelpers.h"

namespace {
// An action line: kind, ":", default mark, "|", base letter, "|", file, "|", caption.
constexpr size_t kBaseIndex = 4;
constexpr size_t kFileIndex = 6;

std::string ReplaceAllOf(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// "%L" becomes the language suffix when that file exists, else vanishes when
// the plain file exists; with neither, the suffixed name is still tried.
std::string ResolveLanguage(const std::string& path, const std::string& suffix) {
  if (path.find("%L") == std::string::npos) return path;
  const std::string localized = ReplaceAllOf(path, "%L", suffix);
  if (FileOps::PathExists(localized)) return localized;
  const std::string plain = ReplaceAllOf(path, "%L", "");
  return FileOps::PathExists(plain) ? plain : localized;
}
}  // namespace

std::string SystemIntegration::FinishingActionBase(const std::string& line) const {
  if (line.size() <= kBaseIndex) return std::string();
  switch (line[kBaseIndex]) {
    case 'D':
    case 'd':
      return SetWithTrailingSlash(model_.installDir);
    case 'S':
    case 's':
      return SetWithTrailingSlash(package_.sourceDir);
    default:
      return std::string();
  }
}

std::string SystemIntegration::FinishingActionPath(const std::string& line) const {
  std::string file;
  if (line.size() > kFileIndex) {
    const size_t bar = line.find('|', kFileIndex);
    file = line.substr(kFileIndex, bar == std::string::npos ? std::string::npos : bar - kFileIndex);
  }
  return ResolveLanguage(FinishingActionBase(line) + file, run_.langSuffix);
}

void SystemIntegration::RunFinishingActions() {
  IProcesses* processes = services_.processes;
  if (!processes) return;
  for (size_t i = 0; i < model_.finishingActions.size() && i < SetupModel::kMaxFinishingActions;
       ++i) {
    if (actionStates[i] != 1) continue;
    const std::string& line = model_.finishingActions[i];
    if (line.empty()) continue;
    const std::string base = FinishingActionBase(line);
    const std::string path = FinishingActionPath(line);
    bool started = true;
    switch (line[0]) {
      case 'E':
      case 'e':
        // The program finds its files relative to the directory it starts in.
        if (!base.empty()) services_.system->ChangeCurrentDirectory(base);
        started = processes->StartCommand(path);
        break;
      case 'O':
      case 'o':
        started = processes->OpenDocument(path, base);
        break;
      case 'W':
      case 'w':
        started = processes->RunAndWait(path);
        break;
      default:
        continue;
    }
    // Not worth a message to the player: the install itself succeeded.
    if (!started) GAppFrame()->WarningF("Finishing action could not be started: %s", path.c_str());
  }
}
