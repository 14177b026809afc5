#include "Undo/UninstallPlan.h"

#include <algorithm>
#include <set>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/ProductKeys.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"
#include "Undo/GuidText.h"
#include "Undo/LogScope.h"

namespace {

using Entry = InstallLogFormat::Entry;
using Action = PlannedEntry::Action;

// Folders of the system's own below a Start-menu programs folder: never
// removed, and no group of a product whose shortcuts could go with it.
const char* const kSystemGroups[] = {"StartUp",
                                     "Accessories",
                                     "Administrative Tools",
                                     "Maintenance",
                                     "System Tools",
                                     "Games",
                                     "Windows Accessories",
                                     "Windows Administrative Tools",
                                     "Windows PowerShell",
                                     "Windows System"};

const char kUninstallKeys[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

using ProductKeys::KeyParts;

std::string JoinKey(const std::vector<std::string>& parts, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) key += (i ? "\\" : "") + parts[i];
  return key;
}

// The program a command or icon text names: the quoted part, or the text up
// to the first ",".
std::string ProgramOf(const std::string& text) {
  if (!text.empty() && text[0] == '"') {
    const size_t end = text.find('"', 1);
    return end == std::string::npos ? std::string() : text.substr(1, end - 1);
  }
  return text.substr(0, text.find(','));
}

bool SameFolder(const std::string& a, const std::string& b) {
  return LogScope::IsInside(a, b, true) && LogScope::IsInside(b, a, true);
}

class Planner {
 public:
  Planner(const UninstallScope& scope, IRegistry& registry) : scope_(scope), registry_(registry) {}

  std::vector<PlannedEntry> Plan(const std::vector<Entry>& entries) {
    // File types first: an extension key is the product's when the type it
    // names is, whatever order the entries come in.
    for (const Entry& e : entries)
      if (e.type == InstallLogFormat::kClassesKey) ClassKey(e.argument, nullptr);
    for (const Entry& e : entries)
      if (e.type == InstallLogFormat::kMachineKey) NoteProductKey(e.argument);
    // A product's group folder: its shortcuts go even when their targets
    // cannot be read.
    for (const Entry& e : entries)
      if (e.type == InstallLogFormat::kFolder && !SystemFolder(e.argument) &&
          !ShortcutFolderOf(e.argument).empty())
        groups_.push_back(e.argument);
    std::vector<PlannedEntry> plan;
    for (const Entry& e : entries) {
      PlannedEntry p;
      p.entry = e;
      switch (e.type) {
        case InstallLogFormat::kFile:
          FileEntry(p);
          break;
        case InstallLogFormat::kFolder:
          FolderEntry(p);
          break;
        case InstallLogFormat::kMachineKey:
          MachineKey(p);
          break;
        case InstallLogFormat::kClassesKey:
          ClassKey(e.argument, &p);
          break;
        case InstallLogFormat::kGameExplorer:
          GameExplorerEntry(p);
          break;
        case InstallLogFormat::kMachineValue:
          ValueEntry(p);
          break;
        default:
          Refuse(p, "an entry type without meaning");
          break;
      }
      plan.push_back(std::move(p));
    }
    return plan;
  }

 private:
  static void Refuse(PlannedEntry& p, const std::string& reason) {
    p.action = Action::Refuse;
    p.reason = reason;
  }
  static void Allow(PlannedEntry& p) { p.action = Action::Undo; }

  bool InsideInstall(const std::string& path) const {
    return LogScope::IsInside(path, scope_.installFolder) &&
           !LogScope::PassesThroughLink(path, scope_.installFolder);
  }
  // The shortcut folder path lies in (not through a link), empty for none.
  std::string ShortcutFolderOf(const std::string& path) const {
    for (const std::string& folder : scope_.shortcutFolders)
      if (LogScope::IsInside(path, folder) && !LogScope::PassesThroughLink(path, folder))
        return folder;
    return std::string();
  }
  // A shortcut folder, a folder above one, or one of the system's groups.
  bool SystemFolder(const std::string& path) const {
    std::vector<std::string> parts;
    for (const std::string& folder : scope_.shortcutFolders) {
      if (LogScope::IsInside(folder, path, true)) return true;
      if (LogScope::PartsBelow(path, folder, parts) && parts.size() == 1)
        for (const char* group : kSystemGroups)
          if (EqualsNoCase(parts[0], group)) return true;
    }
    return false;
  }
  // A shortcut is the product's when it starts a program in the
  // installation folder, or lies in the product's own group folder.
  bool OurShortcut(const std::string& path) const {
    std::string target;
    if (scope_.links && scope_.links->ReadLink(path, target) &&
        LogScope::IsInside(target, scope_.installFolder))
      return true;
    for (const std::string& group : groups_)
      if (LogScope::IsInside(path, group)) return true;
    return false;
  }
  // Removed from base down, not through a link below base.
  static void RemoveFrom(PlannedEntry& p, const std::string& base, bool baseMayBeLink) {
    p.action = Action::Undo;
    p.base = base;
    p.baseMayBeLink = baseMayBeLink;
    LogScope::PartsBelow(p.entry.argument, base, p.parts);
  }

  void FileEntry(PlannedEntry& p) const {
    const std::string& path = p.entry.argument;
    const bool shortcut = EndsWithNoCase(path, ".lnk") || EndsWithNoCase(path, ".desktop");
    // A link on the way is found as the file is removed, and told as such.
    if (LogScope::IsInside(path, scope_.installFolder))
      return RemoveFrom(p, scope_.installFolder, false);
    const std::string shortcuts = shortcut ? ShortcutFolderOf(path) : std::string();
    if (shortcuts.empty())
      return Refuse(p, "a file outside the installation folder " + scope_.installFolder);
    if (!OurShortcut(path))
      return Refuse(p, "a shortcut that does not start a program in the installation folder " +
                           scope_.installFolder);
    RemoveFrom(p, shortcuts, true);
  }

  void FolderEntry(PlannedEntry& p) const {
    const std::string& path = p.entry.argument;
    if (LogScope::IsInside(path, scope_.installFolder))
      return RemoveFrom(p, scope_.installFolder, false);
    if (LogScope::IsInside(path, scope_.installFolder, true) ||
        LogScope::IsOnTheWayTo(path, scope_.installFolder)) {
      // The folder itself is checked on its handle: it must not have become a link.
      return RemoveFrom(p, LogScope::Parent(path), true);
    }
    // The system's own folders stay, even when our shortcut was their last file.
    if (SystemFolder(path)) {
      p.action = Action::Skip;
      return;
    }
    const std::string shortcuts = ShortcutFolderOf(path);
    if (!shortcuts.empty()) return RemoveFrom(p, shortcuts, true);
    Refuse(p, "a folder outside the installation folder " + scope_.installFolder);
  }

  void NoteProductKey(const std::string& key) {
    std::vector<std::string> parts;
    std::string main;
    if (!KeyParts(key, parts) || !ProductKeys::ProductKeyProblem(key).empty()) return;
    if (registry_.ReadValue(RegistryRoot::LocalMachine, key, "MAIN", main, 4096) &&
        SameFolder(main, scope_.installFolder))
      productKeys_.push_back(parts);
  }

  void MachineKey(PlannedEntry& p) const {
    const std::string& key = p.entry.argument;
    std::vector<std::string> parts;
    if (!KeyParts(key, parts)) return Refuse(p, "not a key path");
    if (key.size() > sizeof kUninstallKeys - 1 &&
        EqualsNoCase(key.substr(0, sizeof kUninstallKeys - 1), kUninstallKeys) &&
        key.find('\\', sizeof kUninstallKeys - 1) == std::string::npos) {
      std::string command;
      p.last = true;
      if (!registry_.KeyExists(RegistryRoot::LocalMachine, key)) return Allow(p);
      if (registry_.ReadValue(RegistryRoot::LocalMachine, key, "UninstallString", command, 4096) &&
          OurUninstaller(ProgramOf(command)))
        return Allow(p);
      return Refuse(p, "an uninstall entry of another program");
    }
    // In the product key, or beside it under its vendor's (a key the run
    // made for one of the script's values).
    for (const auto& product : productKeys_) {
      if (!ProductKeys::ValueKeyProblem(key, JoinKey(product, product.size())).empty()) continue;
      // Beside it: never another installation's product key.
      std::string main;
      if (parts.size() == product.size() &&
          registry_.ReadValue(RegistryRoot::LocalMachine, key, "MAIN", main, 4096) &&
          !SameFolder(main, scope_.installFolder))
        continue;
      Allow(p);
      p.last = parts.size() == product.size();
      // Down to the vendor's key, which the installer created with the product's.
      for (size_t count = parts.size() - 1; count >= 2; --count)
        p.emptyParents.push_back(JoinKey(parts, count));
      return;
    }
    // A key the installer created on the way to the product's own (the
    // vendor's, or the system's own levels where a store starts empty): left
    // here; the vendor's goes with the product's key when that leaves it
    // empty, the system's stay.
    std::string uninstallRoot = kUninstallKeys;
    uninstallRoot.pop_back();
    if (EqualsNoCase(uninstallRoot.substr(0, key.size()), key) &&
        (key.size() == uninstallRoot.size() || uninstallRoot[key.size()] == '\\')) {
      p.action = Action::Skip;
      return;
    }
    for (const auto& product : productKeys_) {
      if (parts.size() >= product.size()) continue;
      bool above = true;
      for (size_t i = 0; i < parts.size(); ++i) above = above && EqualsNoCase(parts[i], product[i]);
      if (above) {
        p.action = Action::Skip;
        return;
      }
    }
    if (!registry_.KeyExists(RegistryRoot::LocalMachine, key)) return Allow(p);
    const std::string why = ProductKeys::ProductKeyProblem(key);
    Refuse(p, why.empty() ? "a key outside the product's own key" : why);
  }

  // An uninstall entry is the product's when it starts a program of the
  // installation folder, or this very uninstaller (a U line whose mode is
  // not D names it as written: relative, or a full path).
  bool OurUninstaller(const std::string& program) const {
    if (LogScope::IsInside(program, scope_.installFolder)) return true;
    if (!scope_.uninstaller.empty() && LogScope::IsInside(program, scope_.uninstaller, true) &&
        LogScope::IsInside(scope_.uninstaller, program, true))
      return true;
    return !program.empty() && !WindowsPath::IsRooted(program) &&
           LogScope::IsInside(WindowsPath::Join(scope_.installFolder, program),
                              scope_.installFolder);
  }

  // With p null: only notes the product's file types.
  void ClassKey(const std::string& key, PlannedEntry* p) {
    std::vector<std::string> parts;
    if (!KeyParts(key, parts)) {
      if (p) Refuse(*p, "not a key path");
      return;
    }
    std::string value;
    const bool exists = registry_.KeyExists(RegistryRoot::ClassesRoot, key);
    const bool read =
        exists && registry_.ReadValue(RegistryRoot::ClassesRoot, key, "", value, 4096);
    const bool command = parts.size() == 4 && EqualsNoCase(parts[1], "shell") &&
                         EqualsNoCase(parts[2], "open") && EqualsNoCase(parts[3], "command");
    const bool icon = parts.size() == 2 && EqualsNoCase(parts[1], "DefaultIcon");
    if (command || icon) {
      const bool ours = read && LogScope::IsInside(ProgramOf(value), scope_.installFolder);
      if (!p) {
        if (ours) productClasses_.insert(LowerAscii(parts[0]));
        return;
      }
      if (!exists) return Allow(*p);
      if (!ours) return Refuse(*p, "a file type whose program is not in the installation folder");
      Allow(*p);
      for (size_t count = parts.size() - 1; count >= 1; --count)
        p->emptyParents.push_back(JoinKey(parts, count));
      return;
    }
    if (!p) return;
    if (parts.size() == 1 && parts[0][0] == '.') {
      if (!exists) return Allow(*p);
      if (read && productClasses_.count(LowerAscii(value))) return Allow(*p);
      return Refuse(*p, "an extension that names another program's file type");
    }
    // A key the installer created on the way to the product's command
    // (the type, its "shell", "shell\open"): it goes with the command's key
    // when that leaves it empty.
    const bool onTheWay =
        parts.size() == 1 ||
        (EqualsNoCase(parts[1], "shell") &&
         (parts.size() == 2 || (parts.size() == 3 && EqualsNoCase(parts[2], "open"))));
    if (onTheWay && productClasses_.count(LowerAscii(parts[0]))) {
      p->action = Action::Skip;
      return;
    }
    if (!exists) return Allow(*p);
    Refuse(*p, "a key that is no file type of the product");
  }

  // A value the run set in a key of others (a program started at logon):
  // it goes while it still names a program in the installation folder.
  void ValueEntry(PlannedEntry& p) const {
    std::string key, name, data;
    std::vector<std::string> parts;
    if (!InstallLogFormat::SplitValue(p.entry.argument, key, name) || !KeyParts(key, parts))
      return Refuse(p, "not a key and a value name");
    if (registry_.ReadValue(RegistryRoot::LocalMachine, key, name, data, 4096) &&
        !LogScope::IsInside(ProgramOf(data), scope_.installFolder))
      return Refuse(p, "a value that does not name a program in the installation folder");
    Allow(p);
  }

  void GameExplorerEntry(PlannedEntry& p) const {
    const std::string& argument = p.entry.argument;
    const size_t colon = argument.find(':');
    InstanceGuid guid;
    if (colon == std::string::npos || !ParseGuid(argument.substr(0, colon), guid))
      return Refuse(p, "no instance GUID");
    const std::string library = argument.substr(colon + 1);
    // Loading a library runs its code: only the product's own.
    if (!EndsWithNoCase(library, ".dll") || !InsideInstall(library))
      return Refuse(p, "a library outside the installation folder");
    Allow(p);
  }

  const UninstallScope& scope_;
  IRegistry& registry_;
  std::vector<std::vector<std::string>> productKeys_;
  std::set<std::string> productClasses_;
  std::vector<std::string> groups_;
};

// A file or folder the plan allows, removed without passing through a link.
UndoOutcome RemoveEntry(const PlannedEntry& p) {
  const bool folder = p.entry.type == InstallLogFormat::kFolder;
  // A folder to remove must not be the current one.
  if (folder) FileOps::ChangeDirectory("C:\\");
  switch (FileOps::RemoveBelow(p.base, p.parts, folder, p.baseMayBeLink)) {
    case FileOps::RemoveOutcome::Done:
      return UndoOutcome::Done;
    case FileOps::RemoveOutcome::Absent:
      return UndoOutcome::Absent;
    case FileOps::RemoveOutcome::NotEmpty:
      return UndoOutcome::Kept;
    case FileOps::RemoveOutcome::ThroughLink:
      return UndoOutcome::ThroughLink;
    case FileOps::RemoveOutcome::Failed:
      break;
  }
  return UndoOutcome::Failed;
}

UndoOutcome UndoPlanned(const PlannedEntry& p, IRegistry& registry, IGameExplorer& gameExplorer) {
  if (p.entry.type == InstallLogFormat::kFile || p.entry.type == InstallLogFormat::kFolder)
    return RemoveEntry(p);
  return UndoSplitEntry(p.entry.type, p.entry.argument, registry, gameExplorer);
}

}  // namespace

std::vector<PlannedEntry> PlanUninstall(const std::vector<Entry>& entries,
                                        const UninstallScope& scope, IRegistry& registry) {
  return Planner(scope, registry).Plan(entries);
}

UninstallRun::UninstallRun(std::vector<PlannedEntry> plan, const UninstallScope& scope,
                           IRegistry& registry, IGameExplorer& gameExplorer)
    : plan_(std::move(plan)),
      scope_(scope),
      registry_(registry),
      gameExplorer_(gameExplorer),
      outcomes_(plan_.size(), UndoOutcome::Absent),
      failures_(plan_.size(), FileOps::RemoveFailure::Other) {}

void UninstallRun::KeepForLast(const std::string& file) { keptFiles_.push_back(file); }

bool UninstallRun::Next() {
  if (next_ >= plan_.size()) return false;
  ++next_;
  Undo(plan_.size() - next_);
  return true;
}

void UninstallRun::Undo(size_t index) {
  const PlannedEntry& p = plan_[index];
  if (p.action != PlannedEntry::Action::Undo || p.last) return;
  const Entry& e = p.entry;
  if (e.type == InstallLogFormat::kFile)
    for (const std::string& kept : keptFiles_)
      if (LogScope::SameName(kept, e.argument)) return;
  UndoAt(index);
}

void UninstallRun::UndoAt(size_t index) {
  const PlannedEntry& p = plan_[index];
  const Entry& e = p.entry;
  outcomes_[index] = UndoPlanned(p, registry_, gameExplorer_);
  if (outcomes_[index] == UndoOutcome::Failed) failures_[index] = FileOps::LastRemoveFailure();
  if (outcomes_[index] != UndoOutcome::Done) return;
  const RegistryRoot root = e.type == InstallLogFormat::kClassesKey ? RegistryRoot::ClassesRoot
                                                                    : RegistryRoot::LocalMachine;
  for (const std::string& parent : p.emptyParents)
    if (!registry_.DeleteKeyIfEmpty(root, parent)) break;
}

bool UninstallRun::FilesLeft() const {
  for (size_t i = 0; i < plan_.size(); ++i) {
    const char type = plan_[i].entry.type;
    if ((type == InstallLogFormat::kFile || type == InstallLogFormat::kFolder) &&
        outcomes_[i] == UndoOutcome::Failed)
      return true;
  }
  return false;
}

void UninstallRun::RetryFailed() {
  for (size_t i = plan_.size(); i-- > 0;)
    if (outcomes_[i] == UndoOutcome::Failed && plan_[i].entry.type == InstallLogFormat::kFile)
      UndoAt(i);
  for (size_t i = plan_.size(); i-- > 0;)
    if ((outcomes_[i] == UndoOutcome::Failed || outcomes_[i] == UndoOutcome::Kept) &&
        plan_[i].entry.type == InstallLogFormat::kFolder)
      UndoAt(i);
}

void UninstallRun::FinishKeptFiles(const std::vector<std::string>& stillHeld) {
  if (FilesLeft()) return;
  auto named = [](const std::vector<std::string>& files, const std::string& path) {
    for (const std::string& file : files)
      if (LogScope::SameName(file, path)) return true;
    return false;
  };
  for (size_t i = plan_.size(); i-- > 0;)
    if (plan_[i].action == PlannedEntry::Action::Undo && plan_[i].last &&
        outcomes_[i] == UndoOutcome::Absent)
      UndoAt(i);
  for (size_t i = plan_.size(); i-- > 0;) {
    const PlannedEntry& p = plan_[i];
    if (p.action != PlannedEntry::Action::Undo || p.entry.type != InstallLogFormat::kFile) continue;
    if (named(keptFiles_, p.entry.argument) && !named(stillHeld, p.entry.argument))
      outcomes_[i] = RemoveEntry(p);
  }
  for (size_t i = plan_.size(); i-- > 0;) {
    const PlannedEntry& p = plan_[i];
    if (p.action == PlannedEntry::Action::Undo && p.entry.type == InstallLogFormat::kFolder &&
        outcomes_[i] == UndoOutcome::Kept)
      outcomes_[i] = RemoveEntry(p);
  }
}

std::vector<UninstallProblem> UninstallRun::Problems() const {
  using Kind = UninstallProblem::Kind;
  std::vector<UninstallProblem> problems;
  for (const PlannedEntry& p : plan_)
    if (p.action == PlannedEntry::Action::Refuse)
      problems.push_back({Kind::Refused, p.entry.argument, p.reason});
  for (size_t i = plan_.size(); i-- > 0;) {
    const PlannedEntry& p = plan_[i];
    if (p.action != PlannedEntry::Action::Undo) continue;
    const Entry& e = p.entry;
    if (outcomes_[i] == UndoOutcome::Failed && failures_[i] == FileOps::RemoveFailure::InUse &&
        e.type != InstallLogFormat::kGameExplorer) {
      problems.push_back({Kind::InUse, e.argument, "another program has it open"});
    } else if (outcomes_[i] == UndoOutcome::Failed &&
               failures_[i] == FileOps::RemoveFailure::AccessDenied &&
               e.type != InstallLogFormat::kGameExplorer) {
      problems.push_back({Kind::AccessDenied, e.argument, "access is denied"});
    } else if (outcomes_[i] == UndoOutcome::Failed) {
      problems.push_back({Kind::Failed, e.argument,
                          e.type == InstallLogFormat::kGameExplorer
                              ? "the Game Explorer library cannot be loaded"
                              : "it could not be removed"});
    } else if (outcomes_[i] == UndoOutcome::ThroughLink) {
      problems.push_back({Kind::ThroughLink, e.argument,
                          "the installation folder, or a folder on the way to it, has become a "
                          "link; nothing is removed through it"});
    } else if (outcomes_[i] == UndoOutcome::Kept && e.type == InstallLogFormat::kFolder &&
               LogScope::IsInside(
                   e.argument, scope_.ownFolder.empty() ? scope_.installFolder : scope_.ownFolder,
                   true)) {
      problems.push_back({Kind::FolderLeft, e.argument, "it holds files that were not installed"});
    } else if (outcomes_[i] == UndoOutcome::Kept && e.type != InstallLogFormat::kFolder) {
      problems.push_back({Kind::KeyLeft, e.argument, "it holds keys of other programs"});
    }
  }
  return problems;
}

bool UninstallRun::Failed() const {
  for (const UninstallProblem& problem : Problems())
    if (problem.kind == UninstallProblem::Kind::Refused ||
        problem.kind == UninstallProblem::Kind::Failed ||
        problem.kind == UninstallProblem::Kind::InUse ||
        problem.kind == UninstallProblem::Kind::AccessDenied ||
        problem.kind == UninstallProblem::Kind::ThroughLink)
      return true;
  return false;
}
