// The installation log on arbitrary bytes: read as the uninstaller reads it,
// then planned against an installation folder and a Start-menu folder. Every
// entry the uninstaller would act on must stay where the product lives: no
// file, folder or library path leaves its root, whatever the log says.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Package/InstallLogFormat.h"
#include "Package/ProductKeys.h"
#include "Platform/SystemServices.h"
#include "Strings/TextUtil.h"
#include "Undo/LogScope.h"
#include "Undo/UninstallPlan.h"

namespace {

const char kFolder[] = "C:\\Games\\Vantor";
const char kMenu[] = "C:\\ProgramData\\Start Menu\\Programs";

// Every key exists; the product key and the uninstall key say they are the
// product's, and every file type's program lies in the folder, so that the
// planner's ownership paths are all taken.
class FuzzRegistry : public IRegistry {
 public:
  bool KeyExists(RegistryRoot, const std::string&) override { return true; }
  bool ReadValue(RegistryRoot, const std::string& key, const std::string& valueName,
                 std::string& data, uint32_t) override {
    if (EqualsNoCase(valueName, "MAIN")) {
      data = key.find("Vantor") != std::string::npos ? kFolder : "C:\\Elsewhere";
    } else if (EqualsNoCase(valueName, "UninstallString")) {
      data = std::string(kFolder) + "\\UnInstall.exe";
    } else {
      data = key[0] == '.' ? "VantorMission" : "\"" + std::string(kFolder) + "\\v.exe\" \"%1\"";
    }
    return true;
  }
  bool DeleteKeyIfLeaf(RegistryRoot, const std::string&) override { return false; }
};

std::vector<std::string> Seeds() {
  const std::string f = kFolder;
  return {
      InstallLogFormat::Write(
          "Vantor", {"D:C:\\Games", "D:" + f, "D:" + f + "\\Data", "F:" + f + "\\Data\\a.pak",
                     "D:C:\\ProgramData", "D:" + std::string(kMenu) + "\\Vantor",
                     "F:" + std::string(kMenu) + "\\Vantor\\Play.lnk",
                     "K:Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantor",
                     "K:Software\\Vantor Games\\Vantor", "C:.vtm", "C:VantorMission\\DefaultIcon",
                     "C:VantorMission\\shell\\open\\command",
                     "G:{    ABCD-   0-   0- 0 0- 0 0 0 0 0 1}:" + f + "\\GameuxInstallHelper.dll",
                     "F:" + f + "\\UnInstall.log"}),
      "T\r\nF:" + f +
          "\\..\\..\\Windows\\win.ini\r\nF:C:\\Windows\\x\r\nD:C:\\\r\nK:SYSTEM\\x\r\n"
          "G:{x}:C:\\x.dll\r\nF:" +
          f + "/a/./b\r\nF:" + f + "\\a\\\\b\r\nF:\\\\?\\" + f + "\\x\r\nF:" + f,
  };
}

void CheckPlanned(const PlannedEntry& p) {
  if (p.action != PlannedEntry::Action::Undo) return;
  const std::string& path = p.entry.argument;
  switch (p.entry.type) {
    case InstallLogFormat::kFile:
      GS_FUZZ_CHECK(LogScope::IsInside(path, kFolder) || LogScope::IsInside(path, kMenu));
      break;
    case InstallLogFormat::kFolder:
      GS_FUZZ_CHECK(LogScope::IsInside(path, kFolder, true) ||
                    LogScope::IsOnTheWayTo(path, kFolder) || LogScope::IsInside(path, kMenu));
      break;
    case InstallLogFormat::kGameExplorer:
      GS_FUZZ_CHECK(LogScope::IsInside(path.substr(path.find(':') + 1), kFolder));
      break;
    case InstallLogFormat::kMachineKey: {
      // An uninstall entry, or a key the product-key rules call the product's.
      const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
      const bool uninstallKey = path.size() > uninstall.size() &&
                                EqualsNoCase(path.substr(0, uninstall.size()), uninstall) &&
                                path.find('\\', uninstall.size()) == std::string::npos;
      GS_FUZZ_CHECK(uninstallKey || ProductKeys::ProductKeyProblem(path).empty());
      break;
    }
    default:
      break;
  }
}

}  // namespace

GS_FUZZ_INITIALIZE_WITH_SEEDS(Seeds())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InstallLogFormat::Log log =
      InstallLogFormat::Read(std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& entry : log.entries)
    GS_FUZZ_CHECK(entry.argument.size() <= InstallLogFormat::kMaxArgument);
  UninstallScope scope;
  scope.installFolder = kFolder;
  scope.shortcutFolders = {kMenu};
  FuzzRegistry registry;
  const std::vector<PlannedEntry> plan = PlanUninstall(log.entries, scope, registry);
  GS_FUZZ_CHECK(plan.size() == log.entries.size());
  for (const PlannedEntry& p : plan) CheckPlanned(p);
  return 0;
}
