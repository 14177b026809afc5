// Game Explorer: the installed game is registered through the helper
// library that the package installs beside it, with its play and support
// tasks. A failed registration fails the installation; the instance is
// logged so that the roll-back and the uninstaller remove it.
#include "Package/InstallLogFormat.h"
#include "Setup/InstallRecord.h"
#include "Setup/SystemIntegration.h"
#include "Setup/TextHelpers.h"
#include "Undo/GuidText.h"

namespace {
constexpr int32_t kScopeCurrentUser = 2;
constexpr int32_t kScopeAllUsers = 3;

// "name:path[:arguments]" of each text with a ":"; a text without one is
// skipped but keeps its place in the numbering.
void AddTasks(const StringList& texts, int32_t kind, const std::string& dir,
              const SystemIntegration& integration, std::vector<IGameExplorer::Task>& tasks) {
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string name, rest;
    if (!SplitPair(texts[i], name, rest)) continue;
    IGameExplorer::Task task;
    task.kind = kind;
    task.index = static_cast<int32_t>(i);
    task.name = integration.WithAppName(name);
    std::string path, arguments;
    if (!SplitPair(rest, path, arguments)) path = rest;
    task.path = dir + path;
    task.arguments = arguments;
    tasks.push_back(task);
  }
}
}  // namespace

bool SystemIntegration::RegisterGameExplorer() {
  if (model_.gameExplorerGdf.empty()) return true;
  if (!record_.BeginJournal()) return false;
  const std::string dir = SetWithTrailingSlash(model_.installDir);
  const std::string library = dir + "GameuxInstallHelper.dll";
  const int32_t scope = installForAllUsers ? kScopeAllUsers : kScopeCurrentUser;
  std::vector<IGameExplorer::Task> tasks;
  AddTasks(model_.gePlayTasks, 0, dir, *this, tasks);
  AddTasks(model_.geSupportTasks, 1, dir, *this, tasks);
  InstanceGuid guid;
  if (!services_.gameExplorer->Register(library, dir + model_.gameExplorerGdf, dir, scope, tasks,
                                        guid))
    return false;
  // A system without Game Explorer (the native build) registers nothing and
  // gives no instance: there is nothing for a roll-back or the uninstaller
  // to remove, and an entry would only be refused by the uninstaller.
  if (guid.IsNull()) return true;
  record_.Journal().Registered(guid, library);
  for (const auto& log : model_.integrationLogs)
    record_.AddLogEntry(log, InstallLogFormat::kGameExplorer, FormatGuid(guid) + ":" + library);
  return true;
}
