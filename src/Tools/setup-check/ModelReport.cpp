/*
 * Renders a checked setup model in two forms. ModelJson builds an ordered JSON document from the
 * setup object's fields, logs, discs, CRC list, pictures, shortcuts and file queue, followed by
 * validity, result and the lint findings. ModelSummary gives the same material as readable lines
 * with fixed-width labels. Both reach each item's disc through DiscIndexes, which maps a disc
 * pointer to its position in cdList. UnreadableJson is the small JSON form used when no model
 * could be built.
 */
#include "Tools/setup-check/ModelReport.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "Os/FileOps.h"

namespace SetupCheck {
namespace {

using Json = nlohmann::ordered_json;

// Only these values have names. Otherwise these helpers return null, and callers fall back to the
// number in JSON or to "?" in the summary.
const char* RootName(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : nullptr;
}
const char* TypeName(uint32_t type) { return type == kRegTypeString ? "REG_SZ" : nullptr; }

// Eight zero-padded lowercase hex digits: 0x1f gives "0000001f".
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Separators go only between items, and an empty list gives an empty string.
std::string Join(const StringList& items, const char* separator) {
  std::string joined;
  for (const auto& item : items) joined += (joined.empty() ? "" : separator) + item;
  return joined;
}

// Index of each disc in cdList, so that items can name theirs.
std::map<const CCdRom*, size_t> DiscIndexes(const SetupModel& model) {
  std::map<const CCdRom*, size_t> indexes;
  for (size_t i = 0; i < model.cdList.size(); ++i) indexes[model.cdList[i].get()] = i;
  return indexes;
}

// Items: the file queue or a list of shortcuts.
template <class Items>
Json ItemsJson(const Items& items, const std::map<const CCdRom*, size_t>& discs) {
  Json list = Json::array();
  for (const auto& item : items) {
    // In JSON the disc is null when the item has none or its disc is not in cdList; otherwise it
    // is the zero-based index.
    Json cd = nullptr;
    const auto found = discs.find(item->cd);
    if (item->cd && found != discs.end()) cd = found->second;
    list.push_back({{"source", item->source},
                    {"destination", item->destination},
                    {"logNames", item->logNames},
                    {"cd", cd},
                    {"isDirectory", item->isDirectory},
                    {"volume", item->volume.Number()},
                    {"storedSize", item->storedSize},
                    {"hasCrc", item->expectedCrc.has_value()},
                    {"expectedCrc", item->expectedCrc.value_or(0)}});
  }
  return list;
}

Json RegistryJson(const std::vector<RegistryEntry>& entries) {
  Json list = Json::array();
  for (const auto& entry : entries) {
    Json root =
        RootName(entry.root) ? Json(RootName(entry.root)) : Json(static_cast<int>(entry.root));
    Json type = TypeName(entry.type) ? Json(TypeName(entry.type)) : Json(entry.type);
    list.push_back({{"root", root},
                    {"key", entry.key},
                    {"valueName", entry.valueName},
                    {"type", type},
                    {"data", entry.data}});
  }
  return list;
}

// A fixed-width label followed by the value.
void Row(std::string& out, const std::string& label, const std::string& value) {
  // Two spaces, the label and a space, padded to 20 columns: "  script " (9 bytes) gets 11 more
  // spaces. Longer labels keep only their one space.
  std::string padded = "  " + label + " ";
  if (padded.size() < 20) padded.resize(20, ' ');
  out += padded + value + "\n";
}

// files selects " -> " rather than " -> target " and adds volume details for items that are not
// loose; disc numbers are shown from 1.
template <class Items>
void ItemsSummary(std::string& out, const char* title, const Items& items,
                  const std::map<const CCdRom*, size_t>& discs, bool files) {
  out += std::string(title) + " (" + std::to_string(items.size()) + ")\n";
  for (const auto& item : items) {
    std::string line = "  " + item->source + (files ? " -> " : " -> target ") + item->destination;
    if (item->isDirectory) line += "  [directory, expanded from the disc]";
    if (files && !item->volume.IsLoose())
      line += "  [volume " + std::to_string(item->volume.Number()) + ", " +
              std::to_string(item->storedSize) + " bytes stored]";
    if (item->expectedCrc) line += "  [crc " + Hex(*item->expectedCrc) + "]";
    if (item->cd) line += "  [disc " + std::to_string(discs.at(item->cd) + 1) + "]";
    line += item->logNames.empty() ? "  [no log]" : "  [logs: " + Join(item->logNames, ", ") + "]";
    out += line + "\n";
  }
}

}  // namespace

// Every level other than Error is named "warning".
const char* LevelName(Level level) { return level == Level::Error ? "error" : "warning"; }

std::string WarningLine(const LintWarning& warning) {
  const std::string where =
      warning.line == 0 ? warning.file : warning.file + " line " + std::to_string(warning.line);
  return where + ": " + LevelName(warning.level) + ": " + warning.text;
}

std::string UnreadableJson(const std::string& reason) {
  Json model;
  model["valid"] = false;
  model["result"] = RESULT_INTERERR;
  model["reason"] = reason;
  // The unreadable input counts as the one error.
  model["errors"] = 1;
  model["warnings"] = Json::array();
  // Indent of 2, no ASCII escaping, and invalid UTF-8 replaced rather than thrown on.
  return model.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ModelJson(ProductCheck& check, bool valid, const std::vector<LintWarning>& warnings) {
  const CSetupObject& setup = check.Setup();
  const auto discs = DiscIndexes(setup);
  Json model;
  model["appName"] = setup.run.appName;
  model["appTitle"] = check.App().appTitle;
  model["installDir"] = setup.installDir;
  model["productFolder"] = setup.productFolder;
  model["groupName"] = setup.groupName;
  model["registryKey"] = setup.registryKey;
  model["totalSize"] = setup.totalSize;
  // Written as the raw integer; the summary turns the same value into words through kDirectx.
  model["directxMode"] = static_cast<int>(setup.directxMode);
  model["installOpenAL"] = setup.installOpenAL;
  model["testVolumeLabel"] = setup.run.testVolumeLabel;
  model["gameExplorerGdf"] = setup.gameExplorerGdf;
  model["gePlayTasks"] = setup.gePlayTasks;
  model["geSupportTasks"] = setup.geSupportTasks;
  model["fileTypes"] = setup.fileTypes;
  model["registryEntries"] = RegistryJson(setup.registryEntries);
  model["publisher"] = setup.publisher;
  model["productVersion"] = setup.productVersion;
  model["infoUrl"] = setup.infoUrl;
  model["displayIcon"] = setup.displayIcon;
  model["licenseFile"] = setup.licenseFile;
  model["askLanguage"] = setup.askLanguage;
  model["askDesktop"] = setup.askDesktop;
  model["integrationLogs"] = setup.integrationLogs;
  model["finishingActions"] = setup.finishingActions;
  model["logStack"] = setup.Record().logStack;
  Json logs = Json::array();
  for (const auto& log : setup.logItems)
    logs.push_back({{"fileName", log->fileName},
                    {"parentLogs", log->parentLogs},
                    {"uninstaller", log->uninstaller},
                    {"title", log->title},
                    {"displayName", log->displayName},
                    {"uninstallerInDestination", log->uninstallerInDestination != 0}});
  model["logItems"] = logs;
  Json cds = Json::array();
  for (const auto& cd : setup.cdList)
    cds.push_back(
        {{"label", cd->label}, {"checkFile", cd->checkFile}, {"packageDir", cd->packageDir}});
  model["cdList"] = cds;
  Json crcs = Json::array();
  for (const auto& crc : setup.crcList) crcs.push_back({{"name", crc.name}, {"crc", crc.crc}});
  model["crcList"] = crcs;
  Json pictures = Json::array();
  for (const auto& picture : setup.pictures)
    pictures.push_back(
        {{"path", picture->path}, {"weight", picture->weight}, {"threshold", picture->threshold}});
  model["pictures"] = pictures;
  model["menuShortcuts"] = ItemsJson(setup.menuShortcuts, discs);
  model["desktopShortcuts"] = ItemsJson(setup.desktopShortcuts, discs);
  model["fileQueue"] = ItemsJson(setup.fileQueue, discs);
  model["valid"] = valid;
  model["result"] = setup.result;
  Json lint = Json::array();
  // errors counts only Error-level findings, while the warnings array holds every finding.
  int errors = 0;
  for (const auto& warning : warnings) {
    lint.push_back({{"level", LevelName(warning.level)},
                    {"file", warning.file},
                    {"line", warning.line},
                    {"text", warning.text}});
    if (warning.level == Level::Error) ++errors;
  }
  model["errors"] = errors;
  model["warnings"] = lint;
  // Script texts are 8-bit and need not be UTF-8.
  return model.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ModelSummary(ProductCheck& check, bool valid,
                         const std::vector<LintWarning>& warnings) {
  const CSetupObject& setup = check.Setup();
  const auto discs = DiscIndexes(setup);
  // Indexed by directxMode's integer value, so this order must follow that enumeration.
  static const char* const kDirectx[] = {"dialog", "silent", "no"};
  std::string out;
  out += (setup.run.appName.empty() ? std::string("(no application name)") : setup.run.appName) +
         " - title \"" + check.App().appTitle + "\", language " + setup.run.languageName + "\n";
  // A check made from a package names its subject; otherwise the script's native path is shown.
  Row(out, "script",
      (check.Package() ? check.Subject() + " (its packed script)"
                       : FileOps::NativePath(setup.Package().scriptPath)) +
          ": " + (valid ? "valid" : "INVALID") + " (result " + std::to_string(setup.result) + ")");
  Row(out, "install directory", setup.installDir);
  Row(out, "product folder", setup.productFolder);
  Row(out, "program group", setup.groupName);
  Row(out, "registry key", setup.registryKey);
  Row(out, "total size", std::to_string(setup.totalSize) + " bytes");
  Row(out, "DirectX", kDirectx[static_cast<int>(setup.directxMode)]);
  Row(out, "OpenAL", setup.installOpenAL ? "install" : "no");
  Row(out, "disc label test", setup.run.testVolumeLabel ? "yes" : "no");
  Row(out, "Game Explorer",
      setup.gameExplorerGdf.empty() ? "no registration" : setup.gameExplorerGdf);
  for (const auto& task : setup.gePlayTasks) Row(out, "  play task", task);
  for (const auto& task : setup.geSupportTasks) Row(out, "  support task", task);
  for (const auto& type : setup.fileTypes) Row(out, "file type", type);
  for (const auto& entry : setup.registryEntries)
    Row(out, "registry value",
        std::string(RootName(entry.root) ? RootName(entry.root) : "?") + "\\" + entry.key + " " +
            entry.valueName + " = " + entry.data);
  if (!setup.publisher.empty()) Row(out, "publisher", setup.publisher);
  if (!setup.productVersion.empty()) Row(out, "version", setup.productVersion);
  if (!setup.infoUrl.empty()) Row(out, "web page", setup.infoUrl);
  if (!setup.displayIcon.empty()) Row(out, "display icon", setup.displayIcon);
  if (!setup.licenseFile.empty()) Row(out, "licence page", setup.licenseFile);
  if (setup.askLanguage) Row(out, "language", "asked before the wizard");
  if (setup.askDesktop) Row(out, "desktop shortcuts", "the player may leave them out");
  for (const auto& log : setup.logItems)
    Row(out, "log " + log->fileName,
        "uninstaller " + log->uninstaller +
            (log->uninstallerInDestination ? " (in the destination)" : "") + ", title \"" +
            log->title + "\", shown as \"" + log->displayName + "\", records into " +
            Join(log->parentLogs, ", "));
  Row(out, "integration logs",
      setup.integrationLogs.empty() ? "none" : Join(setup.integrationLogs, ", "));
  if (!setup.Record().logStack.empty())
    Row(out, "logs left open", Join(setup.Record().logStack, ", "));
  Row(out, "CRC list", std::to_string(setup.crcList.size()) + " entries");

  if (!setup.cdList.empty()) {
    out += "Discs (" + std::to_string(setup.cdList.size()) + ")\n";
    for (size_t i = 0; i < setup.cdList.size(); ++i)
      out +=
          "  " + std::to_string(i + 1) + ". label " + setup.cdList[i]->label + ", check file " +
          setup.cdList[i]->checkFile + ", package directory " +
          (setup.cdList[i]->packageDir.empty() ? "(the drive root)" : setup.cdList[i]->packageDir) +
          "\n";
  }
  ItemsSummary(out, "Files", setup.fileQueue, discs, true);
  ItemsSummary(out, "Start-menu shortcuts", setup.menuShortcuts, discs, false);
  ItemsSummary(out, "Desktop shortcuts", setup.desktopShortcuts, discs, false);
  out += "Pictures (" + std::to_string(setup.pictures.size()) + ")\n";
  for (const auto& picture : setup.pictures) {
    char weight[64];
    // %g drops trailing zeros: 0.5 stays "0.5" and 2.0 becomes "2".
    std::snprintf(weight, sizeof weight, "%g", picture->weight);
    out += "  " + picture->path + "  weight " + weight + ", shown from byte " +
           std::to_string(picture->threshold) + "\n";
  }
  out += "Finishing actions (" + std::to_string(setup.finishingActions.size()) + ")\n";
  for (const auto& action : setup.finishingActions) out += "  " + action + "\n";
  size_t errors = 0;
  // Each Error adds 1 through the bool; the warning count is whatever remains.
  for (const auto& warning : warnings) errors += warning.level == Level::Error;
  out += "Findings (" + std::to_string(errors) + " error(s), " +
         std::to_string(warnings.size() - errors) + " warning(s))\n";
  for (const auto& warning : warnings) out += "  " + WarningLine(warning) + "\n";
  return out;
}

}  // namespace SetupCheck
