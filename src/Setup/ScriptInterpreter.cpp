// Running the lines of the setup script into the model.
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/CrcList.h"
#include "Package/PackageLayout.h"
#include "Setup/SetupApp.h"
#include "Setup/SetupGlobals.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

namespace {
// Index of the first ":" at from or later, or -1.
int FindColon(const std::string& text, int from) {
  if (from < 0) from = 0;
  const size_t at = text.find(':', static_cast<size_t>(from));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The uninstaller's name with its extension replaced by ".log".
std::string LogNameFor(const std::string& uninstaller) {
  const size_t dot = uninstaller.rfind('.');
  if (dot != std::string::npos && dot > 0) return uninstaller.substr(0, dot) + ".log";
  return uninstaller + ".log";
}

}  // namespace

bool CSetupObject::InterpretScript() {
  totalSize = 0;
  for (const std::string& line : scriptLines)
    if (!RunScriptLine(line)) return false;
  currentCd = nullptr;
  ReadCrcList();
  AttachCrcs(0, fileQueue.size());
  ComputePictureThresholds();
  return totalSize != 0;
}

bool CSetupObject::RunScriptLine(const std::string& line) {
  if (line.size() < 2) return true;
  const std::string argument = line.substr(2);
  switch (UpperAscii(line[0])) {
    case 'A':
      appName = argument;
      for (const auto& log : logStack) integrationLogs.push_back(log);
      if (application_) ReplaceAll(application_->appTitle, "%0", appName);
      return true;
    case 'C': return ScriptCdLine(argument);
    case 'D': ScriptDirectoryLine(argument); return true;
    case 'E':
    case 'O':
    case 'W':
      if (finishingActions.size() < kMaxFinishingActions) finishingActions.push_back(line);
      return true;
    case 'F': ScriptFileLine(argument, true); return true;
    case 'X': ScriptFileLine(argument, false); return true;
    case 'G': groupName = argument; return true;
    case 'I': ScriptInstallDirLine(line); return true;
    case 'J': productFolder = argument; return true;
    case 'L': return ScriptTotalSizeLine(argument);
    case 'P': ScriptPictureLine(argument); return true;
    case 'Q': ScriptOptionLine(argument); return true;
    case 'R': registryKey = argument; return true;
    case 'S': ScriptShortcutLine(line); return true;
    case 'U': ScriptLogLine(line); return true;
    default: return true;  // any other first character makes a comment
  }
}

bool CSetupObject::ScriptCdLine(const std::string& argument) {
  std::string label, rest, checkFile, packageDir;
  if (!SplitPair(argument, label, rest) || !SplitPair(rest, checkFile, packageDir)) return false;
  auto cd = std::make_unique<CCdRom>();
  cd->label = label;
  cd->checkFile = checkFile;
  cd->packageDir = packageDir;
  currentCd = cd.get();
  cdList.push_back(std::move(cd));
  return true;
}

void CSetupObject::ScriptDirectoryLine(const std::string& argument) {
  std::string source, destination;
  if (!SplitPair(argument, source, destination)) return;
  if (currentCd) {
    // Expanded when the copy reaches it, from the disc.
    auto item = std::make_unique<CSetupFileItem>(logStack);
    item->source = source;
    item->destination = destination;
    item->cd = currentCd;
    item->isDirectory = true;
    fileQueue.push_back(std::move(item));
    return;
  }
  size_t position = fileQueue.size();
  EnumerateDirectory(logStack, sourceDir, source, destination, nullptr, position);
}

void CSetupObject::ScriptFileLine(const std::string& argument, bool logged) {
  std::string source, destination;
  if (!SplitPair(argument, source, destination)) return;
  auto item = logged ? std::make_unique<CSetupFileItem>(logStack) : std::make_unique<CSetupFileItem>();
  item->source = source;
  item->destination = destination;
  item->cd = currentCd;
  item->volume = FileListVolume(source);
  fileQueue.push_back(std::move(item));
}

void CSetupObject::ScriptInstallDirLine(const std::string& line) {
  const char mode = line.size() > 2 ? UpperAscii(line[2]) : 0;
  int c1 = line.size() <= 4 ? -1 : FindColon(line, 4);
  // A full path carries the drive letter's colon of its own.
  if (mode == 'N' && c1 >= 0) c1 = FindColon(line, c1 + 1);
  const int c2 = c1 >= 0 ? FindColon(line, c1 + 1) : -1;
  const int c3 = c2 >= 0 ? FindColon(line, c2 + 1) : -1;
  if (c1 > 0 && c2 > 0 && c3 > 0) {
    const std::string key = line.substr(c1 + 1, c2 - c1 - 1);
    const std::string valueName = line.substr(c2 + 1, c3 - c2 - 1);
    const std::string suffix = line.substr(c3 + 1);
    std::string value;
    if (services_.registry->ReadValue(RegistryRoot::LocalMachine, key, valueName, value, 256)) {
      installDir = SetWithoutTrailingSlash(SetWithTrailingSlash(value) + suffix);
      return;
    }
  }
  const std::string defaultDir = line.size() <= 4 ? std::string()
                                 : c1 < 1         ? line.substr(4)
                                                  : line.substr(4, c1 - 4);
  if (mode == 'S') {
    const std::string programFiles = services_.system->ExpandEnvironment("%ProgramFiles%").substr(0, 259);
    installDir = SetWithoutTrailingSlash(SetWithTrailingSlash(programFiles) + defaultDir);
  } else {
    installDir = defaultDir;
  }
}

bool CSetupObject::ScriptTotalSizeLine(const std::string& argument) {
  const char* start = argument.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(start, &end, 0);
  if (end == start) return false;  // no digits
  totalSize = value;
  return true;
}

void CSetupObject::ScriptPictureLine(const std::string& argument) {
  std::string file, weightText;
  if (!SplitPair(argument, file, weightText)) return;
  auto picture = std::make_unique<CPictureItem>();
  // The package's support files first, then beside the package.
  ExtractSupportFiles();
  picture->path = TempDirFor(appName) + "\\" + file;
  picture->bitmap = services_.bitmaps->LoadBitmapFile(picture->path);
  if (!picture->bitmap) {
    picture->path = sourceDir + file;
    picture->bitmap = services_.bitmaps->LoadBitmapFile(picture->path);
  }
  float weight = 0;
  if (std::sscanf(weightText.c_str(), "%f", &weight) != 1) weight = 0;
  picture->weight = weight;
  pictures.push_back(std::move(picture));
}

void CSetupObject::ScriptOptionLine(const std::string& argument) {
  std::string option, value;
  if (!SplitPair(argument, option, value)) return;
  if (EqualsNoCase(option, "directx")) {
    if (EqualsNoCase(value, "dialog"))
      directxMode = DirectXMode::Dialog;
    else if (EqualsNoCase(value, "silent"))
      directxMode = DirectXMode::Silent;
    else if (EqualsNoCase(value, "no"))
      directxMode = DirectXMode::No;
  } else if (EqualsNoCase(option, "gameexplorer")) {
    gameExplorerGdf = value;
  } else if (EqualsNoCase(option, "geplaytask")) {
    gePlayTasks.push_back(value);
  } else if (EqualsNoCase(option, "gesupporttask")) {
    geSupportTasks.push_back(value);
  } else if (EqualsNoCase(option, "filetype")) {
    fileTypes.push_back(value);
  } else if (EqualsNoCase(option, "registry")) {
    RegistryEntry entry;
    if (ParseRegistryEntry(value, entry)) registryEntries.push_back(entry);
  } else if (EqualsNoCase(option, "testVolumeLabel")) {
    if (EqualsNoCase(value, "yes")) testVolumeLabel = true;
    else if (EqualsNoCase(value, "no")) testVolumeLabel = false;
  } else if (EqualsNoCase(option, "publisher")) {
    publisher = value;
  } else if (EqualsNoCase(option, "version")) {
    productVersion = value;
  } else if (EqualsNoCase(option, "url")) {
    infoUrl = value;
  } else if (EqualsNoCase(option, "displayicon")) {
    displayIcon = value;
  } else if (EqualsNoCase(option, "openAL")) {
    if (EqualsNoCase(value, "silent")) installOpenAL = true;
    else if (EqualsNoCase(value, "no")) installOpenAL = false;
  }
}

bool CSetupObject::ParseRegistryEntry(const std::string& value, RegistryEntry& entry) {
  std::string name, rest1, type, rest2, root, rest3, key, data;
  if (!SplitPair(value, name, rest1) || !SplitPair(rest1, type, rest2) ||
      !SplitPair(rest2, root, rest3) || !SplitPair(rest3, key, data))
    return false;
  if (!EqualsNoCase(type, "string") || !EqualsNoCase(root, "hklm")) return false;
  entry.root = RegistryRoot::LocalMachine;
  entry.type = kRegTypeString;
  entry.valueName = name;
  entry.key = key;
  entry.data = data;
  return true;
}

void CSetupObject::ScriptShortcutLine(const std::string& line) {
  // "SD" (second character D in any case) makes a desktop shortcut.
  const bool desktop = UpperAscii(line[1]) == 'D';
  const size_t start = desktop ? 3 : 2;
  const std::string argument = line.size() > start ? line.substr(start) : std::string();
  std::string name, target;
  if (!SplitPair(argument, name, target)) return;
  auto item = std::make_unique<CSetupFileItem>(logStack);
  item->source = name;
  item->destination = target;
  (desktop ? desktopShortcuts : menuShortcuts).push_back(std::move(item));
}

void CSetupObject::ScriptLogLine(const std::string& line) {
  if (line.size() > 2 && line[2] == 'N') {
    if (!logStack.empty()) logStack.pop_back();
    return;
  }
  const int c1 = line.size() <= 4 ? -1 : FindColon(line, 4);
  const int c2 = c1 >= 0 ? FindColon(line, c1 + 1) : -1;
  if (c1 <= 0 || c2 <= 0) return;
  auto log = std::make_unique<CSetupLogFileItem>();
  log->uninstaller = line.substr(4, c1 - 4);
  log->title = line.substr(c1 + 1, c2 - c1 - 1);
  log->displayName = line.substr(c2 + 1);
  log->uninstallerInDestination = UpperAscii(line[2]) == 'D';
  log->fileName = LogNameFor(log->uninstaller);
  logStack.push_back(log->fileName);
  log->parentLogs = logStack;
  logItems.push_back(std::move(log));
}

void CSetupObject::ReadCrcList() {
  // The package's own list first (its support files): a list beside the
  // package could make a good one fail or a damaged one pass.
  std::string text;
  ExtractSupportFiles();
  const std::string tempDir = TempDirFor(appName);
  crcListComplete = !tempDir.empty() &&
                    FileOps::ReadWholeFile(tempDir + "\\" + PackageLayout::kCrcListName, text);
  if (!crcListComplete) {
    // No CRC list: files are copied unchecked.
    if (!FileOps::ReadWholeFile(sourceDir + PackageLayout::kCrcListName, text)) return;
  }
  crcList = CrcList::Parse(text);
}

void CSetupObject::ComputePictureThresholds() {
  double sum = 0;
  for (const auto& picture : pictures) sum += picture->weight;
  // Weights that sum to 0 give no scale: every picture shows from the start.
  const double scale = sum != 0 ? static_cast<double>(totalSize) / sum : 0;
  double running = 0;
  for (auto& picture : pictures) {
    // Products beyond 2 GiB or odd weights must not overflow the threshold.
    const double threshold = running * scale + 0.5;
    picture->threshold = !(threshold > INT32_MIN) ? (threshold < 0 ? INT32_MIN : 0)
                         : threshold >= INT32_MAX ? INT32_MAX
                                                  : static_cast<int32_t>(threshold);
    running += picture->weight;
  }
}
