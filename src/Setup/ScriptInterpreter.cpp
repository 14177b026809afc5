// Running the lines of the setup script into the model.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/AppFrame.h"
#include "Containers/NameFingerprints.h"
#include "Os/FileOps.h"
#include "Package/CrcList.h"
#include "Package/PackageLayout.h"
#include "Package/ScriptGrammar.h"
#include "Setup/ScriptInterpreter.h"
#include "Setup/TextHelpers.h"

bool ScriptInterpreter::Run(const StringList& lines) {
  // Reset first: a script without an L line leaves 0, and that makes it invalid.
  model_.totalSize = 0;
  for (const std::string& line : lines)
    if (!RunLine(line)) return false;
  currentCd_ = nullptr;
  // The queue must be complete before the CRC list is read and attached, and the pictures need the
  // final total size, so these steps follow the last line.
  sources_.QueueBuilt();
  ReadCrcList();
  AttachCrcs(model_, 0, model_.fileQueue.size());
  ComputePictureThresholds();
  // An L line with the value 0 makes the script just as invalid as a missing one.
  return model_.totalSize != 0;
}

bool ScriptInterpreter::RunLine(const std::string& line) {
  // A line is a code character and one more character before its argument, which starts at index
  // 2.
  if (line.size() < 2) return true;
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
  if (!parsed.rule) return true;  // any other first character makes a comment
  const std::string argument = line.substr(2);
  switch (parsed.rule->code[0]) {
    case 'A':
      run_.appName = argument;
      // Every A line appends the logs open at that point, so two A lines under the same U line add
      // its name twice.
      for (const auto& log : logStack_) model_.integrationLogs.push_back(log);
      sources_.NameApplication(run_.appName);
      return true;
    case 'C':
      return CdLine(argument);
    case 'D':
      DirectoryLine(argument);
      return true;
    case 'E':
    case 'O':
    case 'W':
      // Past ten actions further lines are dropped without notice; the whole line, code included,
      // is kept for later parsing.
      if (model_.finishingActions.size() < SetupModel::kMaxFinishingActions)
        model_.finishingActions.push_back(line);
      return true;
    case 'F':
      FileLine(argument, true);
      return true;
    case 'X':
      FileLine(argument, false);
      return true;
    case 'G':
      model_.groupName = argument;
      return true;
    case 'I':
      InstallDirLine(line);
      return true;
    case 'J':
      model_.productFolder = argument;
      return true;
    case 'L':
      return TotalSizeLine(argument);
    case 'P':
      PictureLine(argument);
      return true;
    case 'Q':
      OptionLine(argument);
      return true;
    case 'R':
      model_.registryKey = argument;
      return true;
    case 'S':
      ShortcutLine(line);
      return true;
    case 'U':
      LogLine(line);
      return true;
    default:
      return true;
  }
}

bool ScriptInterpreter::CdLine(const std::string& argument) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument("C", argument);
  // An incomplete C line makes the whole script invalid, whereas incomplete D, F and P lines are
  // only skipped.
  if (!parsed.complete) return false;
  auto cd = std::make_unique<CCdRom>();
  cd->label = parsed.fields[0];
  cd->checkFile = parsed.fields[1];
  cd->packageDir = parsed.fields[2];
  // The pointer stays valid after the move because cdList owns the disc through a unique_ptr.
  currentCd_ = cd.get();
  model_.cdList.push_back(std::move(cd));
  return true;
}

void ScriptInterpreter::DirectoryLine(const std::string& argument) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument("D", argument);
  if (!parsed.complete) return;
  const std::string& source = parsed.fields[0];
  const std::string& destination = parsed.fields[1];
  if (currentCd_) {
    // Expanded when the copy reaches it, from the disc.
    auto item = std::make_unique<CSetupFileItem>(logStack_);
    item->source = source;
    item->destination = destination;
    item->cd = currentCd_;
    item->isDirectory = true;
    model_.fileQueue.push_back(std::move(item));
    return;
  }
  sources_.QueueDirectory(logStack_, source, destination);
}

void ScriptInterpreter::FileLine(const std::string& argument, bool logged) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument(logged ? "F" : "X", argument);
  if (!parsed.complete) return;
  const std::string& source = parsed.fields[0];
  const std::string& destination = parsed.fields[1];
  // F items are recorded in the open logs; X items get no logs.
  auto item =
      logged ? std::make_unique<CSetupFileItem>(logStack_) : std::make_unique<CSetupFileItem>();
  item->source = source;
  item->destination = destination;
  item->cd = currentCd_;
  item->volume = sources_.FileListVolume(source);
  model_.fileQueue.push_back(std::move(item));
}

void ScriptInterpreter::InstallDirLine(const std::string& line) {
  // Mode, default folder, and where an earlier installation's folder is read.
  const std::vector<std::string> fields = ScriptGrammar::ParseLine(line).fields;
  // The mode is the uppercased first character of the first field, so "s" and "S" both mean the
  // Program Files form.
  const char mode = fields.empty() ? 0 : UpperAscii(fields[0][0]);
  if (fields.size() == 5) {
    const std::string& key = fields[2];
    const std::string& valueName = fields[3];
    const std::string& suffix = fields[4];
    std::string value;
    // With five fields, a value readable from HKLM overrides everything else. For example, a value
    // of D:\Games with the suffix Lark gives D:\Games\Lark.
    if (services_.registry->ReadValue(RegistryRoot::LocalMachine, key, valueName, value, 256)) {
      model_.installDir = SetWithoutTrailingSlash(SetWithTrailingSlash(value) + suffix);
      return;
    }
  }
  const std::string defaultDir = fields.size() > 1 ? fields[1] : std::string();
  // Any other mode, including a missing one, takes the default folder exactly as written.
  if (mode == 'S') {
    const std::string programFiles =
        services_.system->ExpandEnvironment("%ProgramFiles%").substr(0, 259);
    model_.installDir = SetWithoutTrailingSlash(SetWithTrailingSlash(programFiles) + defaultDir);
  } else {
    model_.installDir = defaultDir;
  }
}

bool ScriptInterpreter::TotalSizeLine(const std::string& argument) {
  const char* start = argument.c_str();
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts "4096", hex "0x1000" and octal "010" (= 8). Trailing text is ignored, so
  // "4096MB" reads as 4096.
  const long long value = std::strtoll(start, &end, 0);
  if (end == start) return false;  // no digits
  model_.totalSize = value;
  return true;
}

void ScriptInterpreter::PictureLine(const std::string& argument) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseArgument("P", argument);
  if (!parsed.complete) return;
  const std::string& file = parsed.fields[0];
  const std::string& weightText = parsed.fields[1];
  auto picture = std::make_unique<CPictureItem>();
  // The package's support files first, then beside the package.
  picture->path = sources_.PackageSupportFolder() + "\\" + file;
  picture->bitmap = services_.bitmaps->LoadBitmapFile(picture->path);
  if (!picture->bitmap) {
    // This is the fallback when the support folder has no loadable bitmap; a picture that loads
    // from neither place is still added.
    picture->path = sources_.LooseSourceFolder() + file;
    picture->bitmap = services_.bitmaps->LoadBitmapFile(picture->path);
  }
  float weight = 0;
  // An unreadable weight counts as 0: the picture adds nothing to the scale.
  if (std::sscanf(weightText.c_str(), "%f", &weight) != 1) weight = 0;
  picture->weight = weight;
  model_.pictures.push_back(std::move(picture));
}

void ScriptInterpreter::OptionLine(const std::string& argument) {
  using ScriptGrammar::OptionId;
  const ScriptGrammar::Option option = ScriptGrammar::ParseOption(argument);
  if (!option.rule) return;
  const std::string& value = option.value;
  switch (option.rule->id) {
    case OptionId::DirectX:
      // An unknown value leaves the earlier setting, which starts as Dialog.
      if (EqualsNoCase(value, "dialog"))
        model_.directxMode = DirectXMode::Dialog;
      else if (EqualsNoCase(value, "silent"))
        model_.directxMode = DirectXMode::Silent;
      else if (EqualsNoCase(value, "no"))
        model_.directxMode = DirectXMode::No;
      break;
    case OptionId::GameExplorer:
      model_.gameExplorerGdf = value;
      break;
    case OptionId::GePlayTask:
      model_.gePlayTasks.push_back(value);
      break;
    case OptionId::GeSupportTask:
      model_.geSupportTasks.push_back(value);
      break;
    case OptionId::FileType:
      model_.fileTypes.push_back(value);
      break;
    case OptionId::Registry: {
      RegistryEntry entry;
      // An entry that does not parse is dropped without notice.
      if (ParseRegistryEntry(value, entry)) model_.registryEntries.push_back(entry);
      break;
    }
    case OptionId::TestVolumeLabel:
      if (EqualsNoCase(value, "yes"))
        run_.testVolumeLabel = true;
      else if (EqualsNoCase(value, "no"))
        run_.testVolumeLabel = false;
      break;
    case OptionId::Publisher:
      model_.publisher = value;
      break;
    case OptionId::Version:
      model_.productVersion = value;
      break;
    case OptionId::Url:
      model_.infoUrl = value;
      break;
    case OptionId::DisplayIcon:
      model_.displayIcon = value;
      break;
    case OptionId::OpenAL:
      if (EqualsNoCase(value, "silent"))
        model_.installOpenAL = true;
      else if (EqualsNoCase(value, "no"))
        model_.installOpenAL = false;
      break;
    case OptionId::License:
      model_.licenseFile = value;
      break;
    case OptionId::Language:
      // Any value other than "ask", in any case, turns the page off again.
      model_.askLanguage = EqualsNoCase(value, "ask");
      break;
    case OptionId::Desktop:
      model_.askDesktop = EqualsNoCase(value, "ask");
      break;
  }
}

bool ScriptInterpreter::ParseRegistryEntry(const std::string& value, RegistryEntry& entry) {
  // The option grammar splits the fields, so the value gets its option name back first.
  const ScriptGrammar::Option option = ScriptGrammar::ParseOption("registry:" + value);
  if (!option.complete) return false;
  // name:type:root:key:data
  const std::vector<std::string>& f = option.fields;
  // Only string values under HKLM are accepted. For example, "Path:STRING:hklm:Software\Lark:1"
  // gives the value name Path, the key Software\Lark and the data 1.
  if (!EqualsNoCase(f[1], "string") || !EqualsNoCase(f[2], "hklm")) return false;
  entry.root = RegistryRoot::LocalMachine;
  entry.type = kRegTypeString;
  entry.valueName = f[0];
  entry.key = f[3];
  entry.data = f[4];
  return true;
}

void ScriptInterpreter::ShortcutLine(const std::string& line) {
  // "SD" (second character D in any case) makes a desktop shortcut.
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
  const bool desktop = parsed.rule->code == std::string("SD");
  if (!parsed.complete) return;
  auto item = std::make_unique<CSetupFileItem>(logStack_);
  item->source = parsed.fields[0];
  item->destination = parsed.fields[1];
  (desktop ? model_.desktopShortcuts : model_.menuShortcuts).push_back(std::move(item));
}

void ScriptInterpreter::LogLine(const std::string& line) {
  const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
  if (parsed.closesLog) {
    // A close pops the innermost open log; a close with none open is ignored.
    if (!logStack_.empty()) logStack_.pop_back();
    return;
  }
  if (!parsed.complete) return;
  // mode:uninstaller:title:display name
  auto log = std::make_unique<CSetupLogFileItem>();
  log->uninstaller = parsed.fields[1];
  log->title = parsed.fields[2];
  log->displayName = parsed.fields[3];
  // A first field starting with "d" or "D" puts the uninstaller in the destination.
  log->uninstallerInDestination = UpperAscii(parsed.fields[0][0]) == 'D';
  log->fileName = ScriptGrammar::LogNameFor(log->uninstaller);
  // The log's own name is pushed before the stack is copied, so parentLogs ends with it.
  logStack_.push_back(log->fileName);
  log->parentLogs = logStack_;
  model_.logItems.push_back(std::move(log));
}

void ScriptInterpreter::ReadCrcList() {
  // The package's own list first (its support files): a list beside the
  // package could make a good one fail or a damaged one pass.
  std::string text;
  const std::string tempDir = sources_.PackageSupportFolder();
  // crcListComplete is true only when the list comes from the package's own support files; a list
  // read from beside the package leaves it false.
  model_.crcListComplete =
      !tempDir.empty() &&
      FileOps::ReadWholeFile(tempDir + "\\" + PackageLayout::kCrcListName, text);
  if (!model_.crcListComplete) {
    // No CRC list: files are copied unchecked.
    if (!FileOps::ReadWholeFile(sources_.LooseSourceFolder() + PackageLayout::kCrcListName, text))
      return;
  }
  model_.crcList = CrcList::Parse(text);
}

void ScriptInterpreter::ComputePictureThresholds() {
  double sum = 0;
  for (const auto& picture : model_.pictures) sum += picture->weight;
  // Weights that sum to 0 give no scale: every picture shows from the start.
  const double scale = sum != 0 ? static_cast<double>(model_.totalSize) / sum : 0;
  double running = 0;
  for (auto& picture : model_.pictures) {
    // Odd weights must not overflow the threshold (nor a NaN become one).
    const double threshold = std::floor(running * scale + 0.5);
    constexpr double kLimit = 9223372036854775807.0;  // 2^63, as a double
    // A NaN fails the first test and is not negative, so it becomes 0; minus infinity becomes
    // INT64_MIN, and anything at or above 2^63 becomes INT64_MAX.
    picture->threshold = !(threshold > -kLimit) ? (threshold < 0 ? INT64_MIN : 0)
                         : threshold >= kLimit  ? INT64_MAX
                                                : static_cast<int64_t>(threshold);
    running += picture->weight;
  }
}

void ScriptInterpreter::AttachCrcs(SetupModel& model, size_t first, size_t end) {
  // The end is clamped so a caller may pass a range past the queue.
  end = std::min(end, model.fileQueue.size());
  // Each file item looks its unpacked name (".gz" removed, case folded) up
  // in the list: every copy of a listed file is checked, a second line of the
  // same source as much as the first, and the list's last entry of a name
  // wins. The list is indexed by fingerprints of its names, 16 bytes an
  // entry, and a name is compared in full before its CRC is taken.
  using Indexed = std::pair<uint64_t, uint32_t>;  // fingerprint, place in the list
  std::vector<Indexed> index;
  index.reserve(model.crcList.size());
  for (size_t i = 0; i < model.crcList.size(); ++i)
    index.emplace_back(NameFingerprints::Of(LowerAscii(model.crcList[i].name)),
                       static_cast<uint32_t>(i));
  // Pairs sort by fingerprint and then by list place, so equal names stay in list order.
  std::sort(index.begin(), index.end());  // list order among equal fingerprints
  for (size_t i = first; i < end; ++i) {
    if (model.fileQueue.IsDirectory(i)) continue;
    // For example, "Data/Maps.pak.gz" becomes "data/maps.pak", which matches a list entry written
    // as "DATA/MAPS.PAK".
    const std::string key = LowerAscii(StripGzExtension(std::string(model.fileQueue.SourceOf(i))));
    const uint64_t print = NameFingerprints::Of(key);
    // UINT32_MAX puts the bound after every pair with this fingerprint; walking back therefore
    // meets the latest list entry first, which is why the last entry wins.
    auto at = std::upper_bound(index.begin(), index.end(), Indexed(print, UINT32_MAX));
    for (; at != index.begin() && (at - 1)->first == print; --at) {
      const CrcListEntry& crc = model.crcList[(at - 1)->second];
      // Equal fingerprints alone are not trusted: a colliding name keeps the search going.
      if (LowerAscii(crc.name) == key) {
        model.fileQueue.SetExpectedCrc(i, crc.crc);
        break;
      }
    }
  }
}
