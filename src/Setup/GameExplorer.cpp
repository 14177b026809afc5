// Game Explorer: the installed game is registered through the helper
// library that the package installs beside it, with its play and support
// tasks. A failed registration fails the installation; the instance is
// logged so that the roll-back and the uninstaller remove it.
#include "Package/InstallLogFormat.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Undo/GuidText.h"

namespace {
constexpr int32_t kScopeCurrentUser = 2;
constexpr int32_t kScopeAllUsers = 3;

// "name:path[:arguments]" of each text with a ":"; a text without one is
// skipped but keeps its place in the numbering.
void AddTasks(const StringList& texts, int32_t kind, const std::string& dir,
              const CSetupObject& setup, std::vector<IGameExplorer::Task>& tasks) {
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string name, rest;
    if (!SplitPair(texts[i], name, rest)) continue;
    IGameExplorer::Task task;
    task.kind = kind;
    task.index = static_cast<int32_t>(i);
    task.name = setup.WithAppName(name);
    std::string path, arguments;
    if (!SplitPair(rest, path, arguments)) path = rest;
    task.path = dir + path;
    task.arguments = arguments;
    tasks.push_back(task);
  }
}
}  // namespace

void CSetupObject::RegisterGameExplorer() {
  if (gameExplorerGdf.empty()) return;
  if (!record_.BeginJournal()) {
    result = RESULT_ERROR;
    return;
  }
  const std::string dir = SetWithTrailingSlash(installDir);
  const std::string library = dir + "GameuxInstallHelper.dll";
  const int32_t scope = installForAllUsers ? kScopeAllUsers : kScopeCurrentUser;
  std::vector<IGameExplorer::Task> tasks;
  AddTasks(gePlayTasks, 0, dir, *this, tasks);
  AddTasks(geSupportTasks, 1, dir, *this, tasks);
  InstanceGuid guid;
  if (!services_.gameExplorer->Register(library, dir + gameExplorerGdf, dir, scope, tasks, guid)) {
    result = RESULT_ERROR;
    return;
  }
  // A system without Game Explorer (the native build) registers nothing and
  // gives no instance: there is nothing for a roll-back or the uninstaller
  // to remove, and an entry would only be refused by the uninstaller.
  if (guid.IsNull()) return;
  record_.Journal().Registered(guid, library);
  for (const auto& log : integrationLogs)
    record_.AddLogEntry(log, InstallLogFormat::kGameExplorer, FormatGuid(guid) + ":" + library);
}
