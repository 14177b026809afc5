#include "Tools/uninstall/Uninstaller.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Package/PackageLayout.h"
#include "Package/ScriptGrammar.h"
#include "PreprocC/EntrySource.h"
#include "QStream/QStream.h"
#include "Setup/BuiltInTexts.h"
#include "Setup/Language.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"
#include "Stringtable/Stringtable.h"
#include "Undo/SystemPlaces.h"
#include "Undo/UninstallPlan.h"

namespace {

const char kTableFile[] = "setup.csv";

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

std::string FolderOf(const std::string& path) {
  const size_t cut = LastSeparator(path);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The text of key in the package's string table, the built-in English one
// otherwise; "%0" becomes the product's title and "%1" the path.
std::string Text(const char* key, const std::string& title,
                 const std::string& path = std::string()) {
  SharedString found;
  std::string text;
  if (TryFindLocalizedString(key, found) && !found.Str().empty())
    text = found.Str();
  else
    FindBuiltInText(key, text);
  Replace(text, "%0", title);
  Replace(text, "%s", title);  // the tables of earlier releases
  Replace(text, "%1", path);
  while (!text.empty() && text.back() == ' ') text.pop_back();  // no title to show
  return text;
}

// The package's string table: setup.csv beside the uninstaller, else the
// copy setup-pack put into it, in the user's language.
void LoadTexts(const UninstallerContext& context) {
  const SetupServices& services = *context.services;
  SetStringtableLanguage(LanguageFor(services.system->UserDefaultLanguage()).name);
  const std::string folder = FolderOf(context.programPath);
  const std::string loose = (folder.empty() ? std::string(".") : folder) + "\\" + kTableFile;
  if (FileOps::FileExists(loose)) {
    LoadStringtable("global", loose.c_str(), 0.0f, true);
    return;
  }
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!services.resources) return;
  services.resources->SelectModule(std::string());
  if (!services.resources->Find(PackageLayout::kStringTableResource, data, size)) return;
  // Read where it lies in the program: no copy of it is ever written.
  MemoryEntrySource table(kTableFile, data, size);
  LoadStringtableFromBank("global", table, kTableFile, 0.0f, true);
}

std::string Shown(const InstallLogFormat::Entry& entry) {
  switch (entry.type) {
    case InstallLogFormat::kMachineKey:
      return "HKEY_LOCAL_MACHINE\\" + entry.argument;
    case InstallLogFormat::kClassesKey:
      return "HKEY_CLASSES_ROOT\\" + entry.argument;
    case InstallLogFormat::kMachineValue: {
      std::string key, name;
      InstallLogFormat::SplitValue(entry.argument, key, name);
      return "HKEY_LOCAL_MACHINE\\" + key + " (" + name + ")";
    }
    case InstallLogFormat::kGameExplorer:
      return "Game Explorer " + entry.argument.substr(0, entry.argument.find(':'));
    default:
      return entry.argument;
  }
}

std::string ProblemLine(const UninstallProblem& problem, const std::string& title) {
  using Kind = UninstallProblem::Kind;
  switch (problem.kind) {
    case Kind::Refused:
      return Text("SETUP_STR_UNINSTALL_REFUSED", title, problem.what);
    case Kind::Failed:
      return Text("SETUP_STR_UNINSTALL_NOT_REMOVED", title, problem.what);
    case Kind::InUse:
      return Text("SETUP_STR_UNINSTALL_IN_USE", title, problem.what);
    case Kind::AccessDenied:
      return Text("SETUP_STR_UNINSTALL_DENIED", title, problem.what);
    case Kind::FolderLeft:
      return Text("SETUP_STR_UNINSTALL_FOLDER_LEFT", title, problem.what);
    case Kind::KeyLeft:
      return Text("SETUP_STR_UNINSTALL_KEY_LEFT", title, problem.what);
    case Kind::UnreadableLine:
      return Text("SETUP_STR_UNINSTALL_BAD_LINE", title, problem.what);
    case Kind::ThroughLink:
      return Text("SETUP_STR_UNINSTALL_THROUGH_LINK", title, problem.what);
  }
  return problem.what;
}

// The system's folders, as this system names them: no installation folder
// may be one of them (a log there would name the system's files).
SystemPlaces::Folders SystemFolders(ISystemInfo& system) {
  SystemPlaces::Folders folders;
  auto add = [&system](std::vector<std::string>& list, const char* variable) {
    const std::string folder = system.ExpandEnvironment(variable);
    if (!folder.empty() && folder.find('%') == std::string::npos) list.push_back(folder);
  };
  for (const char* variable :
       {"%ProgramFiles%", "%ProgramFiles(x86)%", "%ProgramW6432%", "%CommonProgramFiles%",
        "%ProgramData%", "%ALLUSERSPROFILE%", "%PUBLIC%", "%USERPROFILE%", "%APPDATA%",
        "%LOCALAPPDATA%", "%HOME%"})
    add(folders.kept, variable);
  for (const char* variable : {"%SystemRoot%", "%windir%"}) add(folders.windows, variable);
  return folders;
}

// The /LOG file: one line per problem and the outcome.
class RunLog {
 public:
  explicit RunLog(const std::string& path) {
    if (!path.empty()) file_ = FileOps::OpenFile(path, "wb");
  }
  ~RunLog() {
    if (file_) std::fclose(file_);
  }
  void Line(const std::string& text) {
    if (file_) std::fprintf(file_, "%s\r\n", text.c_str());
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace

UninstallerOptions ParseUninstallerArguments(const std::vector<std::string>& arguments) {
  UninstallerOptions options;
  for (const std::string& argument : arguments) {
    if (EqualsNoCase(argument, "/S")) {
      options.silent = true;
    } else if (argument.size() > 5 && EqualsNoCase(argument.substr(0, 5), "/LOG=")) {
      options.runLog = argument.substr(5);
    } else if (!argument.empty() && argument[0] == '/' && argument.size() <= 3) {
      options.problem =
          "The switch " + argument + " is unknown. Usage: uninstall [/S] [/LOG=FILE] [LOGFILE]";
    } else if (options.logFile.empty()) {
      options.logFile = argument;
    } else {
      options.problem = "Only one installation log can be named: " + argument;
    }
  }
  return options;
}

std::string LogBeside(const std::string& programPath) {
  const size_t slash = LastSeparator(programPath);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return ScriptGrammar::LogNameFor(programPath, nameStart);
}

std::string InstallFolderOf(const std::string& logPath, const std::string& nameInFolder) {
  std::string folder = FolderOf(logPath);
  for (char c : nameInFolder)
    if (WindowsPath::IsSeparator(c)) folder = FolderOf(folder);
  return folder;
}

int RunUninstaller(const UninstallerOptions& options, const UninstallerContext& context) {
  RunLog runLog(options.runLog);
  if (!context.inPlaceReason.empty()) runLog.Line("Working in place: " + context.inPlaceReason);
  IUninstallView* view = options.silent ? nullptr : context.view;
  if (!options.problem.empty()) {
    runLog.Line(options.problem);
    if (view) view->Tell(options.problem, "Uninstall");
    return kUninstallWrongUse;
  }
  LoadTexts(context);
  const bool logBeside = options.logFile.empty();
  const std::string logPath = logBeside ? LogBeside(context.programPath) : options.logFile;
  std::string bytes;
  if (!FileOps::ReadWholeFile(logPath, bytes)) {
    const std::string text = Text("SETUP_STR_UNINSTALL_NO_LOG", std::string(), logPath);
    GAppFrame()->ErrorF("%s", text.c_str());
    runLog.Line(text);
    if (view) view->Tell(text, Text("SETUP_STR_UNINSTALL_CAPTION", std::string()));
    return kUninstallFailed;
  }
  // An older installer wrote its log in the system's code page.
  if (!IsValidUtf8(bytes)) bytes = context.services->system->FromSystemCodePage(bytes);
  const InstallLogFormat::Log log = InstallLogFormat::Read(bytes);
  const std::string& title = log.title;
  const std::string caption = Text("SETUP_STR_UNINSTALL_CAPTION", title);
  UninstallScope scope;
  scope.installFolder = InstallFolderOf(logPath, logBeside ? context.nameInFolder : std::string());
  scope.ownFolder = FolderOf(logPath);
  if (context.services->shortcutFolders) {
    scope.shortcutFolders = context.services->shortcutFolders->Folders();
    // An administrator removes what a user installed for that user alone.
    for (const std::string& folder : context.services->shortcutFolders->OtherUsersFolders())
      scope.shortcutFolders.push_back(folder);
  }
  scope.links = context.services->shellLinks;
  scope.uninstaller = context.programPath;
  auto refuse = [&](const std::string& text) {
    GAppFrame()->ErrorF("%s", text.c_str());
    runLog.Line(text);
    runLog.Line("Exit status " + std::to_string(kUninstallFailed));
    if (view) view->Tell(text, caption);
    return kUninstallFailed;
  };
  const std::string systemFolder = SystemPlaces::InstallFolderProblem(
      scope.installFolder, SystemFolders(*context.services->system));
  if (!systemFolder.empty()) {
    GAppFrame()->ErrorF("Installation folder %s: %s", scope.installFolder.c_str(),
                        systemFolder.c_str());
    return refuse(Text("SETUP_STR_UNINSTALL_SYSTEM_FOLDER", title, scope.installFolder));
  }
  // The installer's lock for its destination: an install into this folder,
  // or another uninstaller of it, would undo or redo what this run removes.
  if (context.services->runLocks &&
      !context.services->runLocks->TryHold("destination:" + scope.installFolder))
    return refuse(Text("SETUP_STR_UNINSTALL_BUSY", title, scope.installFolder));
  if (view && !view->Ask(Text("SETUP_STR_UNINSTALL_ASK", title), caption)) {
    runLog.Line("Cancelled before anything was removed");
    return kUninstallCancelled;
  }
  // The question may have taken long: whatever the folder was then, it must
  // not be a link now (each removal checks again on its own handles).
  if (FileOps::IsLink(scope.installFolder))
    return refuse(Text("SETUP_STR_UNINSTALL_FOLDER_LINK", title, scope.installFolder));
  GAppFrame()->LogF("Uninstalling %s: log %s, installation folder %s", title.c_str(),
                    logPath.c_str(), scope.installFolder.c_str());
  UninstallRun run(PlanUninstall(log.entries, scope, *context.services->registry), scope,
                   *context.services->registry, *context.services->gameExplorer);
  // What tells what is left goes last, so that a cancelled or failed run can
  // be started again.
  run.KeepForLast(logPath);
  run.KeepForLast(context.programPath);

  if (view)
    view->Begin({caption, Text("SETUP_STR_UNINSTALL_REMOVING", title),
                 Text("SETUP_STR_UNINSTALL_CANCEL", title),
                 Text("SETUP_STR_UNINSTALL_CLOSE", title)});
  bool cancelled = false;
  while (!cancelled && run.Next())
    if (view && !view->Progress(run.Position(), run.Total(), Shown(run.Current())))
      cancelled = true;
  // A file a running program holds: the player may end it and try again.
  while (!cancelled && view && run.FilesLeft()) {
    std::string held;
    for (const UninstallProblem& problem : run.Problems())
      if (problem.kind == UninstallProblem::Kind::InUse ||
          problem.kind == UninstallProblem::Kind::AccessDenied ||
          problem.kind == UninstallProblem::Kind::Failed)
        held += ProblemLine(problem, title) + "\n";
    if (!view->AskRetry(held + "\n" + Text("SETUP_STR_UNINSTALL_RETRY", title), caption)) break;
    run.RetryFailed();
  }

  // Told as such when the product's own files stay (the entry stays with them).
  const bool filesLeft = !cancelled && run.FilesLeft();
  int status = kUninstallRemoved;
  if (cancelled) {
    status = kUninstallCancelled;
  } else {
    // All but the program whose process has yet to end, so that the status
    // told before it tells what was left.
    std::vector<std::string> held;
    if (context.programRunsElsewhere) held.push_back(context.programPath);
    run.FinishKeptFiles(held);
    if (run.Failed() || !log.problems.empty() || !context.copyLeft.empty())
      status = kUninstallFailed;
    if (context.beforeOwnFile) {
      const std::string note = context.beforeOwnFile(status);
      if (!note.empty()) runLog.Line(note);
    }
    run.FinishKeptFiles();
    if (run.Failed()) status = kUninstallFailed;
  }
  // What the player may want to look at first, then the log's own damage.
  std::vector<std::string> left;
  for (const UninstallProblem& problem : run.Problems()) {
    GAppFrame()->WarningF("Not removed: %s (%s)", problem.what.c_str(), problem.detail.c_str());
    runLog.Line("Not removed: " + problem.what + " (" + problem.detail + ")");
    left.push_back(ProblemLine(problem, title));
  }
  if (!context.copyLeft.empty()) {
    GAppFrame()->WarningF("Not removed: %s (the uninstaller's temporary copy)",
                          context.copyLeft.c_str());
    runLog.Line("Not removed: " + context.copyLeft + " (the uninstaller's temporary copy)");
    left.push_back(Text("SETUP_STR_UNINSTALL_COPY_LEFT", title, context.copyLeft));
  }
  for (const std::string& problem : log.problems) {
    GAppFrame()->ErrorF("Installation log %s: %s", logPath.c_str(), problem.c_str());
    runLog.Line("Log " + problem);
    left.push_back(ProblemLine({UninstallProblem::Kind::UnreadableLine, problem, ""}, title));
  }
  const std::string outcome = cancelled   ? Text("SETUP_STR_UNINSTALL_CANCELLED", title)
                              : filesLeft ? Text("SETUP_STR_UNINSTALL_FILES_LEFT", title)
                              : status == kUninstallFailed
                                  ? Text("SETUP_STR_UNINSTALL_FAILED", title)
                              : left.empty() ? Text("SETUP_STR_UNINSTALL_DONE", title)
                                             : Text("SETUP_STR_UNINSTALL_PARTLY", title);
  runLog.Line(outcome);
  runLog.Line("Exit status " + std::to_string(status));
  if (view) view->Finish(outcome, left);
  return status;
}
