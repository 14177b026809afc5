// The setup script on arbitrary bytes: read as the installer reads its
// "setup.dat" resource (split at CR LF, every line expanded against a small
// fixed string table that holds texts referring to themselves and texts with
// field separators), then interpreted into the model. The model must keep its
// own rules whatever the script says.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Platform/SystemServices.h"
#include "QStream/QStream.h"
#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"
#include "Setup/Localization.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

namespace {

// The string table: ordinary texts, texts with the script's separators,
// escapes, and references to themselves directly and through each other.
class FixedTexts : public ITextSource {
 public:
  // Both table loaders report failure, so every lookup during expansion is answered by Find below
  // and nothing is read from outside.
  bool LoadGlobalTable(const std::string&, const std::string&) override { return false; }
  bool LoadGlobalTableFromMemory(const unsigned char*, uint32_t, const std::string&) override {
    return false;
  }
  // Looks the key up in a fixed map built on the first call. LOOP refers to itself, PING and PONG
  // refer to each other, and TWICE expands LOOP twice, which gives the script's expansion cycles
  // to meet. COLON and BAR put the script's field separators into expanded text.
  bool Find(const std::string& key, std::string& text) override {
    static const std::map<std::string, std::string> kTexts = {
        {"APP", "Vantor"},       {"COLON", "a:b"},         {"BAR", "|"},
        {"DIR", "Levels"},       {"ESC", "tab\\there\\n"}, {"EMPTY", ""},
        {"LOOP", "x$LOOP"},      {"PING", "$PONG!"},       {"PONG", "$PING?"},
        {"TWICE", "$LOOP$LOOP"}, {"PERCENT", "100%0 %"},   {"SETUP_STR_APP_NAME", "%0 Setup"},
    };
    const auto found = kTexts.find(key);
    // An unknown key returns false and leaves text as it was.
    if (found == kTexts.end()) return false;
    text = found->second;
    return true;
  }
};

// The script and the install file list as the package's data resources.
class FuzzResources : public IPackageResources {
 public:
  // There is only one set of resources, so selecting a module changes nothing.
  void SelectModule(const std::string&) override {}
  // Only the two resource names resolve. The returned pointer points into this object's own
  // strings, so it stays valid only until script is reassigned at the start of the next run.
  bool Find(const std::string& name, const unsigned char*& data, uint32_t& size) override {
    const std::string* bytes = name == "SETUP.DAT"         ? &script
                               : name == "SETUP_FILE_LIST" ? &fileList
                                                           : nullptr;
    if (!bytes) return false;
    data = reinterpret_cast<const unsigned char*>(bytes->data());
    size = static_cast<uint32_t>(bytes->size());
    return true;
  }
  // Replaced with each input's bytes before every run.
  std::string script;
  // Set once during initialization from FileListBytes and never changed afterwards.
  std::string fileList;
};

// One earlier installation in the registry, so that I lines can find it.
class FuzzRegistry : public IRegistry {
 public:
  bool KeyExists(RegistryRoot, const std::string& key) override { return key == "Software\\Old"; }
  bool ReadValue(RegistryRoot, const std::string& key, const std::string& valueName,
                 std::string& data, uint32_t) override {
    if (key != "Software\\Old" || valueName != "MAIN") return false;
    data = "D:\\Games\\Old";
    return true;
  }
  // Nothing is ever deleted from the registry.
  bool DeleteKeyIfLeaf(RegistryRoot, const std::string&) override { return false; }
};

// A system whose directories do not exist, so that nothing outside is read
// or written whatever names the script gives.
class FuzzSystem : public ISystemInfo {
 public:
  uint64_t TotalPhysicalMemory() override { return 1ull << 30; }
  uint16_t UserDefaultLanguage() override { return 9; }
  bool TempPath(std::string& path) override {
    path = "/nonexistent-gs-fuzz/temp/";
    return true;
  }
  std::string CurrentDirectory() override { return "/nonexistent-gs-fuzz/source"; }
  bool ChangeCurrentDirectory(const std::string&) override { return false; }
  // Only the exact text "%ProgramFiles%" is replaced. Any other text, including text that holds
  // other variables, comes back unchanged.
  std::string ExpandEnvironment(const std::string& text) override {
    return text == "%ProgramFiles%" ? "C:\\Program Files" : text;
  }
  std::string ModulePath() override { return "/nonexistent-gs-fuzz/setup.exe"; }
};

class QuietMessageBoxes : public IMessageBoxes {
 public:
  // The low four bits of type choose the button set. Yes/no boxes answer yes and every other box
  // answers OK, so interpretation never waits on a reply.
  int Show(const std::string&, const std::string&, unsigned type) override {
    return (type & 0xF) == kMbYesNo ? kIdYes : kIdOk;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
};

// Bitmaps whose names end in "ok.bmp" load; the rest do not.
class FuzzBitmaps : public IBitmaps {
 public:
  // The address of the static int serves as one non-null handle shared by every bitmap that loads.
  // The size check keeps compare from starting before the string: "ok.bmp" loads, while
  // "missing.bmp" and "k.bmp" give null.
  BitmapHandle LoadBitmapFile(const std::string& path) override {
    static int handle;
    return path.size() >= 6 && path.compare(path.size() - 6, 6, "ok.bmp") == 0 ? &handle : nullptr;
  }
  void FreeBitmap(BitmapHandle) override {}
};

// What reading a script never asks for.
class Unused : public IAccessCheck,
               public ISessionControl,
               public IDirectXLibrary,
               public IDrives,
               public IGameExplorer {
 public:
  bool MayInstallForMachine() override { return false; }
  bool RequestRestart() override { return false; }
  // Both outputs are zeroed before the call fails, so callers never read them uninitialized.
  bool GetVersion(const std::string&, uint32_t& version, uint32_t& revision) override {
    version = revision = 0;
    return false;
  }
  std::vector<std::string> DriveRoots() override { return {}; }
  std::string VolumeLabel(const std::string&) override { return {}; }
  bool Remove(const std::string&, const InstanceGuid&) override { return false; }
};

// Builds the install file list with four records on volumes 1, 2, 0 and 1, including a short name
// "Lev" that is a prefix of the Levels names. It is serialized the same way the SETUP_FILE_LIST
// resource is.
std::string FileListBytes() {
  std::vector<FileListRecord> records(4);
  records[0].name = SharedString("Levels\\a.pak.gz");
  records[0].size = 100;
  records[0].volume = 1;
  records[1].name = SharedString("Levels\\b.txt");
  records[1].size = 7;
  records[1].volume = 2;
  records[2].name = SharedString("readme.txt");
  records[2].size = 12;
  records[2].volume = 0;
  records[3].name = SharedString("Lev");
  records[3].size = 1;
  records[3].volume = 1;
  QOStrStream out;
  SerializeBinStream writer(out);
  writer.TransferArray(records);
  return std::string(out.Data(), out.Length());
}

// The first seed uses each line code once. The second leans on the cyclic and separator texts, a
// negative number and a bare E. The third mixes bare LF and CR, empty lines and invalid lines in
// front of later valid ones.
std::vector<std::string> Seeds() {
  return {
      "; every code\r\nR:Software\\Vantor\r\nI:S:Vantor:Software\\Old:MAIN:\\Sub\r\nJ:Vantor\r\n"
      "G:Games\\Vantor\r\nL:0x10000\r\nU:D:UnInstall.exe:Vantor:$APP Uninstall\r\nA:$APP\r\n"
      "Q:directx:Silent\r\nQ:openAL:no\r\nQ:testVolumeLabel:no\r\nQ:gameexplorer:v.gdf\r\n"
      "Q:geplaytask:Play:v.exe:-x\r\nQ:filetype:.vtm:Cls:v.exe:0\r\n"
      "Q:registry:Path:string:hklm:Software\\Vantor:%(INSTALL_PATH)\r\nD:$DIR:Game\\Levels\r\n"
      "F:readme.txt:readme.txt\r\nX:cfg.ini:cfg.ini\r\nU:N\r\nS:$APP:v.exe\r\nSd:$APP:v.exe\r\n"
      "P:ok.bmp:1\r\nP:missing.bmp:2\r\nE:+|D|v.exe|$APP\r\nO:-|S|readme%L.txt|$BAR\r\nW:+|x|w."
      "exe\r\n"
      "C:DISC1:disc1.id:Pkg\\\r\nD:Levels:Levels\r\nF:b:b\r\n",
      "A:$LOOP\r\nL:$TWICE 12\r\nQ:$COLON:$PING\r\nI:N:C:\\Games:Software\\Old:MAIN:\r\n"
      "U:D:.hidden:t:d\r\nU:n\r\nP:a:$ESC\r\nE\r\n$EMPTY\r\nL:-5\r\n",
      "L:1\nL:2\r\rX\r\n\r\n%0$\r\nI:N\r\nU:DXY\r\nC:only\r\nF:after:the invalid line\r\n",
  };
}

// Points at the static resources, so that each run can swap in its script.
FuzzResources* gResources;
// Filled once in LLVMFuzzerInitialize and shared by every CSetupObject the runs create.
SetupServices gServices;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InstallSilentSink();
  fuzz::WriteSeedsIfAsked(Seeds());
  // The fakes are static because gServices keeps raw pointers to them for the rest of the process.
  static Unused unused;
  static FixedTexts texts;
  static FuzzResources resources;
  static FuzzRegistry registry;
  static FuzzSystem system;
  static QuietMessageBoxes boxes;
  static FuzzBitmaps bitmaps;
  SetTextSource(&texts);
  resources.fileList = FileListBytes();
  gResources = &resources;
  // One object stands in for all five services that reading a script never asks for.
  gServices.access = &unused;
  gServices.session = &unused;
  gServices.directx = &unused;
  gServices.drives = &unused;
  gServices.gameExplorer = &unused;
  gServices.resources = &resources;
  gServices.registry = &registry;
  gServices.system = &system;
  gServices.messageBoxes = &boxes;
  gServices.bitmaps = &bitmaps;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The script is stored before the setup object is made, so that loading reads this run's bytes
  // through FuzzResources.
  gResources->script.assign(reinterpret_cast<const char*>(data), size);
  CSetupObject setup(gServices, nullptr);
  // The paths lie under a directory that does not exist, like those FuzzSystem reports.
  setup.Package().sourceDir = "/nonexistent-gs-fuzz/source/";
  setup.Package().scriptPath = setup.Package().sourceDir + "setup.dat";
  // Loading has to succeed for any bytes; only interpretation may reject the script.
  GS_FUZZ_CHECK(setup.LoadScript());
  const bool valid = setup.InterpretScript();

  // An accepted script has a nonzero total size and leaves no CD selected afterwards.
  if (valid) {
    GS_FUZZ_CHECK(setup.totalSize != 0);
    GS_FUZZ_CHECK(setup.currentCd == nullptr);
  }
  GS_FUZZ_CHECK(setup.finishingActions.size() <= CSetupObject::kMaxFinishingActions);
  for (const auto& action : setup.finishingActions) {
    // Masking with ~0x20 clears the ASCII lowercase bit, so 'e' (0x65) becomes 'E' (0x45), and
    // either case of the three letters passes.
    const char code = static_cast<char>(action[0] & ~0x20);
    GS_FUZZ_CHECK(code == 'E' || code == 'O' || code == 'W');
  }
  // Every log item's parent chain is non-empty and ends with its own file name.
  GS_FUZZ_CHECK(setup.Record().logStack.size() <= setup.logItems.size());
  for (const auto& log : setup.logItems)
    GS_FUZZ_CHECK(!log->parentLogs.empty() && log->parentLogs.back() == log->fileName);
  for (const auto& entry : setup.registryEntries)
    GS_FUZZ_CHECK(entry.root == RegistryRoot::LocalMachine && entry.type == kRegTypeString);
  // Directories always belong to a CD, and each item's CD is either null or one owned by cdList,
  // so no item points at a CD outside the list.
  for (const auto& item : setup.fileQueue) {
    if (item->isDirectory) GS_FUZZ_CHECK(item->cd != nullptr);
    bool known = item->cd == nullptr;
    for (const auto& cd : setup.cdList) known = known || item->cd == cd.get();
    GS_FUZZ_CHECK(known);
  }
  for (const auto* shortcuts : {&setup.menuShortcuts, &setup.desktopShortcuts})
    for (const auto& item : *shortcuts) GS_FUZZ_CHECK(item->cd == nullptr && !item->isDirectory);
  // When any picture was read, the first one has a threshold of zero.
  if (!setup.pictures.empty()) GS_FUZZ_CHECK(setup.pictures.front()->threshold == 0);

  // A dialog text expanded with the application name, as the wizard does.
  std::string title = "$SETUP_STR_APP_NAME - %0";
  // SETUP_STR_APP_NAME expands to text that itself holds %0, so %0 reaches the line both from the
  // table and from the line's own text.
  setup.ExpandLine(title, true);
  return 0;
}
