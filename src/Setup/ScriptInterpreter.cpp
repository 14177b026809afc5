// Running the lines of the setup script into the model.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/CrcList.h"
#include "Package/PackageLayout.h"
#include "Package/ScriptGrammar.h"
#include "Setup/SetupApp.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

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
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
  if (!parsed.rule) return true;  // any other first character makes a comment
  const std::string argument = line.substr(2);
  switch (parsed.rule->code[0]) {
    case 'A':
      run.appName = argument;
      for (const auto& log : logStack) integrationLogs.push_back(log);
      if (application_) ReplaceAll(application_->appTitle, "%0", run.appName);
      return true;
    case 'C':
      return ScriptCdLine(argument);
    case 'D':
      ScriptDirectoryLine(argument);
      return true;
    case 'E':
    case 'O':
    case 'W':
      if (finishingActions.size() < kMaxFinishingActions) finishingActions.push_back(line);
      return true;
    case 'F':
      ScriptFileLine(argument, true);
      return true;
    case 'X':
      ScriptFileLine(argument, false);
      return true;
    case 'G':
      groupName = argument;
      return true;
    case 'I':
      ScriptInstallDirLine(line);
      return true;
    case 'J':
      productFolder = argument;
      return true;
    case 'L':
      return ScriptTotalSizeLine(argument);
    case 'P':
      ScriptPictureLine(argument);
      return true;
    case 'Q':
      ScriptOptionLine(argument);
      return true;
    case 'R':
      registryKey = argument;
      return true;
    case 'S':
      ScriptShortcutLine(line);
      return true;
    case 'U':
      ScriptLogLine(line);
      return true;
    default:
      return true;
  }
}

bool CSetupObject::ScriptCdLine(const std::string& argument) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument("C", argument);
  if (!parsed.complete) return false;
  auto cd = std::make_unique<CCdRom>();
  cd->label = parsed.fields[0];
  cd->checkFile = parsed.fields[1];
  cd->packageDir = parsed.fields[2];
  currentCd = cd.get();
  cdList.push_back(std::move(cd));
  return true;
}

void CSetupObject::ScriptDirectoryLine(const std::string& argument) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument("D", argument);
  if (!parsed.complete) return;
  const std::string& source = parsed.fields[0];
  const std::string& destination = parsed.fields[1];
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
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument(logged ? "F" : "X", argument);
  if (!parsed.complete) return;
  const std::string& source = parsed.fields[0];
  const std::string& destination = parsed.fields[1];
  auto item =
      logged ? std::make_unique<CSetupFileItem>(logStack) : std::make_unique<CSetupFileItem>();
  item->source = source;
  item->destination = destination;
  item->cd = currentCd;
  item->volume = FileListVolume(source);
  fileQueue.push_back(std::move(item));
}

void CSetupObject::ScriptInstallDirLine(const std::string& line) {
  // Mode, default folder, and where an earlier installation's folder is read.
  const std::vector<std::string> fields = ScriptGrammar::ParseLine(line).fields;
  const char mode = fields.empty() ? 0 : UpperAscii(fields[0][0]);
  if (fields.size() == 5) {
    const std::string& key = fields[2];
    const std::string& valueName = fields[3];
    const std::string& suffix = fields[4];
    std::string value;
    if (services_.registry->ReadValue(RegistryRoot::LocalMachine, key, valueName, value, 256)) {
      installDir = SetWithoutTrailingSlash(SetWithTrailingSlash(value) + suffix);
      return;
    }
  }
  const std::string defaultDir = fields.size() > 1 ? fields[1] : std::string();
  if (mode == 'S') {
    const std::string programFiles =
        services_.system->ExpandEnvironment("%ProgramFiles%").substr(0, 259);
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
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument("P", argument);
  if (!parsed.complete) return;
  const std::string& file = parsed.fields[0];
  const std::string& weightText = parsed.fields[1];
  auto picture = std::make_unique<CPictureItem>();
  // The package's support files first, then beside the package.
  ExtractSupportFiles();
  picture->path = SupportFolder() + "\\" + file;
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
  using ScriptGrammar::OptionId;
  const ScriptGrammar::Option option = ScriptGrammar::ParseOption(argument);
  if (!option.rule) return;
  const std::string& value = option.value;
  switch (option.rule->id) {
    case OptionId::DirectX:
      if (EqualsNoCase(value, "dialog"))
        directxMode = DirectXMode::Dialog;
      else if (EqualsNoCase(value, "silent"))
        directxMode = DirectXMode::Silent;
      else if (EqualsNoCase(value, "no"))
        directxMode = DirectXMode::No;
      break;
    case OptionId::GameExplorer:
      gameExplorerGdf = value;
      break;
    case OptionId::GePlayTask:
      gePlayTasks.push_back(value);
      break;
    case OptionId::GeSupportTask:
      geSupportTasks.push_back(value);
      break;
    case OptionId::FileType:
      fileTypes.push_back(value);
      break;
    case OptionId::Registry: {
      RegistryEntry entry;
      if (ParseRegistryEntry(value, entry)) registryEntries.push_back(entry);
      break;
    }
    case OptionId::TestVolumeLabel:
      if (EqualsNoCase(value, "yes"))
        run.testVolumeLabel = true;
      else if (EqualsNoCase(value, "no"))
        run.testVolumeLabel = false;
      break;
    case OptionId::Publisher:
      publisher = value;
      break;
    case OptionId::Version:
      productVersion = value;
      break;
    case OptionId::Url:
      infoUrl = value;
      break;
    case OptionId::DisplayIcon:
      displayIcon = value;
      break;
    case OptionId::OpenAL:
      if (EqualsNoCase(value, "silent"))
        installOpenAL = true;
      else if (EqualsNoCase(value, "no"))
        installOpenAL = false;
      break;
  }
}

bool CSetupObject::ParseRegistryEntry(const std::string& value, RegistryEntry& entry) {
  const ScriptGrammar::Option option = ScriptGrammar::ParseOption("registry:" + value);
  if (!option.complete) return false;
  // name:type:root:key:data
  const std::vector<std::string>& f = option.fields;
  if (!EqualsNoCase(f[1], "string") || !EqualsNoCase(f[2], "hklm")) return false;
  entry.root = RegistryRoot::LocalMachine;
  entry.type = kRegTypeString;
  entry.valueName = f[0];
  entry.key = f[3];
  entry.data = f[4];
  return true;
}

void CSetupObject::ScriptShortcutLine(const std::string& line) {
  // "SD" (second character D in any case) makes a desktop shortcut.
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
  const bool desktop = parsed.rule->code == std::string("SD");
  if (!parsed.complete) return;
  auto item = std::make_unique<CSetupFileItem>(logStack);
  item->source = parsed.fields[0];
  item->destination = parsed.fields[1];
  (desktop ? desktopShortcuts : menuShortcuts).push_back(std::move(item));
}

void CSetupObject::ScriptLogLine(const std::string& line) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
  if (parsed.closesLog) {
    if (!logStack.empty()) logStack.pop_back();
    return;
  }
  if (!parsed.complete) return;
  // mode:uninstaller:title:display name
  auto log = std::make_unique<CSetupLogFileItem>();
  log->uninstaller = parsed.fields[1];
  log->title = parsed.fields[2];
  log->displayName = parsed.fields[3];
  log->uninstallerInDestination = UpperAscii(parsed.fields[0][0]) == 'D';
  log->fileName = ScriptGrammar::LogNameFor(log->uninstaller);
  logStack.push_back(log->fileName);
  log->parentLogs = logStack;
  logItems.push_back(std::move(log));
}

void CSetupObject::ReadCrcList() {
  // The package's own list first (its support files): a list beside the
  // package could make a good one fail or a damaged one pass.
  std::string text;
  ExtractSupportFiles();
  const std::string tempDir = SupportFolder();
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
