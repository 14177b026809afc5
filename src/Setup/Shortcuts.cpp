// Shortcuts: one per S line in the program group of the Start menu, one per
// SD line on the desktop, for all users or the current user. Every link and
// every folder level on the way to it is logged for the uninstaller, and
// kept in the journal so that a roll-back removes exactly what it created.
#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/ContainedPath.h"
#include "Package/InstallLogFormat.h"
#include "Setup/CrashPoints.h"
#include "Setup/InstallRecord.h"
#include "Setup/SystemIntegration.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

bool SystemIntegration::CreateShellLink(const std::string& link, const std::string& target,
                                        const std::string& description) {
  // The target's folder: cut at the last separator from the end back to the
  // second character; without one the whole target serves.
  std::string workingDirectory = target;
  for (size_t i = target.size(); i-- > 1;) {
    if (WindowsPath::IsSeparator(target[i])) {
      workingDirectory = target.substr(0, i);
      break;
    }
  }
  return services_.shellLinks->CreateLink(link, target, description, workingDirectory);
}

void SystemIntegration::CreateShortcuts() {
  IShellLinks* shell = services_.shellLinks;
  if (!shell || (model_.menuShortcuts.empty() && model_.desktopShortcuts.empty())) return;
  if (!record_.BeginJournal()) return;
  const bool common = installForAllUsers;
  const std::string extension = shell->LinkExtension();

  // False when a folder level could not be made: the step ends there.
  // special: the system's folder, which may itself be a link (a desktop kept
  // elsewhere); the levels below it are not followed.
  auto makeLinks = [&](const OwnedList<CSetupFileItem>& items, const std::string& folder,
                       const std::string& special) {
    for (const auto& item : items) {
      const std::string name = WithAppName(item->source);
      // A name is a file below the receiving folder, never a way out of it.
      std::string why;
      if (!ContainedPath::IsContained(name, &why)) {
        GAppFrame()->ErrorF("Shortcut %s not made: %s", name.c_str(), why.c_str());
        continue;
      }
      const std::string link = WindowsPath::Join(folder, name) + extension;
      // A link outside every log still needs its folder.
      const StringList pathLogs =
          item->logNames.empty() ? StringList{std::string()} : item->logNames;
      for (const auto& log : pathLogs) {
        if (record_.CreatePath(log, link, true, special)) continue;
        if (!record_.LinkFound().empty())
          GAppFrame()->ErrorF("Shortcuts not made: %s is a link", record_.LinkFound().c_str());
        return false;
      }
      // A link of an earlier installation comes back if this one fails; so
      // does a file-system link in its place, moved aside, not written through.
      if (FileOps::FileExists(link) || FileOps::IsLink(link)) {
        if (record_.Journal().MoveAside(link).empty())
          GAppFrame()->ErrorF("Cannot move the shortcut %s aside", link.c_str());
      } else {
        record_.Journal().Created(link);
      }
      const std::string target = WindowsPath::Join(model_.installDir, item->destination);
      if (!CreateShellLink(link, target, name))
        GAppFrame()->WarningF("Shortcut %s could not be saved", link.c_str());
      CrashPoint("shortcut");
      for (const auto& log : item->logNames)
        record_.AddLogEntry(log, InstallLogFormat::kFile, link);
    }
    return true;
  };

  std::string folder;
  if (shell->SpecialFolder(common ? ShellFolder::CommonPrograms : ShellFolder::Programs, folder)) {
    if (!makeLinks(model_.menuShortcuts, WindowsPath::Join(folder, WithAppName(model_.groupName)),
                   folder))
      return;
  }
  if (createDesktopShortcuts &&
      shell->SpecialFolder(common ? ShellFolder::CommonDesktop : ShellFolder::Desktop, folder))
    makeLinks(model_.desktopShortcuts, folder, folder);
}
