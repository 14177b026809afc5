// Whole installations through the step sequence: a package directory with
// loose files, banks and volume files, installed unattended, and the
// roll-back after failures and a cancel.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include "Os/FileOps.h"
#include "QStream/BankWriter.h"
#include "Setup/CrashPoints.h"
#include "Setup/SetupApp.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "support/setup/ChunkHold.h"
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

namespace fs = std::filesystem;

namespace {
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// Every file and directory below root with its bytes ("<dir>" for directories).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  if (!fs::exists(root, ec)) return tree;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      tree[relative] = "<dir>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      tree[relative] = bytes.str();
    }
  }
  return tree;
}
}  // namespace

class InstallRunTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    texts.texts["SETUP_STR_ERR_FILE_CRC"] = "CRC does not match.\\n%1";
    texts.texts["SETUP_STR_ERR_FILE_WRITE"] = "Cannot write file.\\n%1";
    texts.texts["SETUP_STR_UNABLE_CREATE_PATH"] = "Cannot create directory.\\n%1";
    texts.texts["SETUP_STR_ERR_CREATE_FILE"] = "Cannot create file.\\n%1";
    pkg = temp.Path() + kSep + "pkg";
    dest = temp.Path() + kSep + "games" + kSep + "Vantor";
    temp.Write("games/keep.txt", "already there");
    fakes.system.currentDirectory = pkg;
  }

  // Runs the whole installation as the program does, unattended.
  int Install(ISetupWindows* windows = nullptr) {
    HeadlessWindows headless(std::chrono::milliseconds(50), std::chrono::milliseconds(10));
    headless.SetInstallDir(dest);
    CSetupApp app(fakes.Services(), windows ? windows : &headless);
    app.Run(arguments);
    files = app.setup.Copies().FilesStarted();
    bytes = app.setup.Copies().BytesDone();
    installedTo = app.setup.installDir;
    return app.setup.result;
  }

  // A product: loose files, a directory line, an embedded volume with a
  // gzip entry, a volume file, an X line, and its CRC list.
  void MakePackage(const std::string& extraLines = "") {
    level = std::string(300000, 'L') + "level end";
    movie = std::string(70000, 'M');
    temp.Write("pkg/vantor.exe", "MZ game");
    temp.Write("pkg/Data/core.pak", "core data");
    temp.Write("pkg/Data/sub/more.pak", "more data");
    temp.Write("pkg/redist/vcredist.exe", "redistributable");
    const std::string volume1 = BankBytes({{"Levels\\level1.pak.gz", GzipBytes(level)}});
    const std::string record = std::string("BANK\0", 5) + Int32Bytes(1) +
                               Int32Bytes(static_cast<uint32_t>(volume1.size()));
    const std::string package =
        temp.Write("pkg/package.exe",
                   "MZ stub" + volume1 + record + Int32Bytes(static_cast<uint32_t>(record.size())));
    temp.Write("pkg/setup02.bin", BankBytes({{"Movies\\intro.bik", movie}}));
    // (The X line comes after a logged file: nothing creates directories for it.)
    // The file list is a resource of the package module.
    const std::string list = Int32Bytes(2) + "Levels\\level1.pak.gz" + std::string(1, '\0') +
                             Int32Bytes(10) + "\x01" + "Movies\\intro.bik" + std::string(1, '\0') +
                             Int32Bytes(70000) + "\x02";
    fakes.resources.Add("SETUP_FILE_LIST", list, package);
    temp.Write("pkg/setup.crc", "vantor.exe " + Hex(InstallerCrc("MZ game")) +
                                    "\nLevels\\level1.pak " + Hex(InstallerCrc(level)) +
                                    "\nMovies\\intro.bik " + Hex(InstallerCrc(movie)) + "\n");
    temp.Write(
        "pkg/setup.dat",
        "A:Vantor\r\nL:380000\r\nR:Software\\Vantor\r\nU:D:UnInstall.exe:Vantor:Vantor\r\n"
        "F:vantor.exe:vantor.exe\r\nX:redist\\vcredist.exe:vcredist.exe\r\nD:Data:Data\r\n"
        "F:Levels\\level1.pak.gz:Levels\\level1.pak\r\nF:Movies\\intro.bik:Movies\\intro.bik\r\n" +
            extraLines);
    arguments = {package};
  }

  // For each row of a table: the games folder as at the start, no message
  // yet, and the package made anew.
  void MakeFreshPackage(const std::string& extraLines = "") {
    fs::remove_all(temp.Path() + kSep + "games");
    fs::remove_all(pkg);
    temp.Write("games/keep.txt", "already there");
    fakes.messageBoxes.shown.clear();
    MakePackage(extraLines);
  }

  std::string pkg, dest, level, movie, installedTo;
  std::vector<std::string> arguments;
  int files = 0;
  int64_t bytes = 0;
};

TEST_F(InstallRunTest, InstallsLooseBankAndVolumeFileFiles) {
  MakePackage();
  ASSERT_EQ(Install(), RESULT_OK) << (fakes.messageBoxes.shown.empty()
                                          ? ""
                                          : fakes.messageBoxes.shown[0].text);
  auto tree = Snapshot(dest);
  EXPECT_EQ(tree["vantor.exe"], "MZ game");
  EXPECT_EQ(tree["Data/core.pak"], "core data");
  EXPECT_EQ(tree["Data/sub/more.pak"], "more data");
  EXPECT_EQ(tree["Levels/level1.pak"], level);
  EXPECT_EQ(tree["Movies/intro.bik"], movie);
  EXPECT_EQ(tree["vcredist.exe"], "redistributable");
  const std::string log = tree["UnInstall.log"];
  EXPECT_EQ(log.substr(0, 8), "Vantor\r\n");
  EXPECT_NE(log.find("F:" + dest + "\\Levels\\level1.pak\r\n"), std::string::npos);
  EXPECT_EQ(log.find("vcredist"), std::string::npos) << "X lines are in no log";
  EXPECT_EQ(files, 6);
  EXPECT_EQ(bytes, static_cast<int64_t>(7 + 9 + 9 + level.size() + movie.size() + 15));
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
}

#ifndef _WIN32
// A disk that fills up: the process may not write files beyond 100 KB, so
// the 300 KB level fails as on a full disk, and nothing is left behind.
TEST_F(InstallRunTest, FullDiskFailsWithTheWriteErrorAndRollsBack) {
  MakePackage();
  const auto before = Snapshot(temp.Path() + kSep + "games");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = Install();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, RESULT_ERROR);
  ASSERT_FALSE(fakes.messageBoxes.shown.empty());
  EXPECT_EQ(fakes.messageBoxes.shown[0].text,
            "Cannot write file.\n" + dest + "\\Levels\\level1.pak");
  EXPECT_EQ(Snapshot(temp.Path() + kSep + "games"), before);
}
#endif

namespace {
// Steps the copy until `held` workers are held, then cancels; false when
// the copy ended first.
bool CancelOnceHeld(CSetupObject& setup, ChunkHold& hold, int held) {
  setup.Steps().BeginCopy();
  while (setup.Step() && setup.CurrentStep() != STEP_RESULT)
    if (hold.Held() >= held) return true;
  return false;
}

// The wizard is cancelled while the large file is being copied: held once
// it, the last file, is begun and the only one in the workers' hands, so the
// held worker is surely the one copying it.
struct CancelDuringCopy : FakeSetupWindows {
  bool RunWizard(CSetupObject& setup) override {
    setup.installDir = installDir;
    hold.Watch(setup, [](const CSetupObject& s) {
      return s.Copies().FilesInHand() == 1 &&
             s.Copies().ReadProgress().destinationName.find("huge.bin") != std::string::npos;
    });
    sawHuge = CancelOnceHeld(setup, hold, 1);
    return !sawHuge;  // StopWorker follows in step 1
  }
  ChunkHold hold;
  bool sawHuge = false;
  std::string installDir;
};
}  // namespace

// Every way an installation fails after it has begun changing the disk: the
// tree around the destination is afterwards exactly as before, the X file
// (which no log records, and so the uninstaller leaves) included.
TEST_F(InstallRunTest, FailuresRollBackTheWholeTree) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int result;
    std::function<std::string()> message;  // the first message shown; empty: none checked
    bool cancel = false;
    std::string lines = "";  // script lines added at the end
  };
  const Case cases[] = {
      {"CRC mismatch", [&] { temp.Write("pkg/setup.crc", "Movies\\intro.bik 12345678\n"); },
       RESULT_ERROR, [&] { return "CRC does not match.\n" + dest + "\\Movies\\intro.bik"; }},
      {"missing volume file", [&] { FileOps::RemoveFile(temp.File("pkg/setup02.bin")); },
       RESULT_ERROR, [&] { return "File read error:\n" + pkg + "\\Movies\\intro.bik"; }},
      {"destination blocked by a file", [&] { temp.Write("games/Vantor", "a file in the way"); },
       RESULT_ERROR, [&] { return "Cannot create file.\n" + dest + "\\vantor.exe"; }},
      {"cancel during a large file",
       [&] { temp.Write("pkg/huge.bin", std::string(64 << 20, 'h')); }, RESULT_CANCELUSER, nullptr,
       true},
      // Without its log the product could never be uninstalled.
      // (A name longer than any file system takes.)
      {"installation log that cannot be created", [] {}, RESULT_ERROR,
       [&] { return "Cannot create file.\n" + dest + "\\" + std::string(300, 'P') + ".log"; },
       false, "U:D:" + std::string(300, 'P') + ".exe:Part:Part\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFreshPackage(c.cancel ? "F:huge.bin:huge.bin\r\n" : c.lines);
    c.prepare();
    const auto before = Snapshot(temp.Path() + kSep + "games");
    CancelDuringCopy cancel;
    cancel.installDir = dest;
    EXPECT_EQ(Install(c.cancel ? &cancel : nullptr), c.result);
    if (c.cancel) {
      EXPECT_TRUE(cancel.sawHuge);
    }
    if (c.message) {
      ASSERT_FALSE(fakes.messageBoxes.shown.empty());
      EXPECT_EQ(fakes.messageBoxes.shown[0].text, c.message());
    }
    EXPECT_EQ(Snapshot(temp.Path() + kSep + "games"), before);
  }
}

// A package that carries its script and its CRC list was made by the packer,
// which lists every file: a file the list leaves out is damage, never a file
// installed unchecked. The install stops with the CRC message and rolls back.
TEST_F(InstallRunTest, AFileMissingFromThePackagesOwnCrcListIsDamage) {
  const struct {
    const char* left;  // the file the list leaves out; "": none
    const char* message;
  } cases[] = {
      {"Data\\sub\\more.pak", "\\Data\\sub\\more.pak"},
      {"Levels\\level1.pak", "\\Levels\\level1.pak"},
      {"redist\\vcredist.exe", "\\vcredist.exe"},
      {"", ""},  // last: it registers the product
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    MakeFreshPackage();
    const std::string package = arguments[0];
    const std::pair<const char*, std::string> files[] = {
        {"vantor.exe", "MZ game"},
        {"Data\\core.pak", "core data"},
        {"Data\\sub\\more.pak", "more data"},
        {"Levels\\level1.pak", level},
        {"Movies\\intro.bik", movie},
        {"redist\\vcredist.exe", "redistributable"}};
    std::string list;
    for (const auto& f : files)
      if (std::string(f.first) != c.left)
        list += std::string(f.first) + " " + Hex(InstallerCrc(f.second)) + "\r\n";
    fakes.resources.Add("SETUP.DAT", temp.Read("pkg/setup.dat"), package);
    fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA", BankBytes({{"setup.crc", list}}), package);
    FileOps::RemoveFile(temp.File("pkg/setup.crc"));
    const auto before = Snapshot(temp.Path() + kSep + "games");
    const int result = Install();
    if (!*c.left) {
      EXPECT_EQ(result, RESULT_OK)
          << (fakes.messageBoxes.shown.empty() ? "" : fakes.messageBoxes.shown[0].text);
      continue;
    }
    EXPECT_EQ(result, RESULT_ERROR);
    ASSERT_FALSE(fakes.messageBoxes.shown.empty());
    EXPECT_EQ(fakes.messageBoxes.shown[0].text, "CRC does not match.\n" + dest + c.message);
    auto after = Snapshot(temp.Path() + kSep + "games");
    after.erase("Vantor/vcredist.exe");
    after.erase("Vantor");
    EXPECT_EQ(after, before);
  }
}

// An unattended destination in any spelling installs into its one form, with
// single separators in the log the uninstaller reads; one that can never be
// used is an error (not a cancel) whose message says why, and nothing is made.
TEST_F(InstallRunTest, UnattendedDestinationsTakeTheirOneFormOrAreRefused) {
  std::string otherSeparators = dest;
  for (char& ch : otherSeparators) ch = ch == '/' ? '\\' : ch == '\\' ? '/' : ch;
  const std::string canonical = dest;
  const struct {
    std::string given;
    int result;
    const char* says;  // part of the message of a refusal
  } cases[] = {
      {"games\\Vantor", RESULT_ERROR, "is not a full path"},
      {"\\\\server\\share\\Vantor", RESULT_ERROR, "is on a network share"},
      {"\\\\?\\" + dest, RESULT_ERROR, "names a device"},
      {"Q:\\Games\\Vantor", RESULT_ERROR, "drive of the folder Q:\\Games\\Vantor does not exist"},
      // Last: an install registers the product.
      {dest + "\\\\", RESULT_OK, ""},
      {otherSeparators + "/./", RESULT_OK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    MakeFreshPackage();
    const auto before = Snapshot(temp.Path() + kSep + "games");
    const std::string given = c.given;
    dest = given;
    const int result = Install();
    dest = canonical;
    EXPECT_EQ(result, c.result);
    if (c.result == RESULT_OK) {
      EXPECT_EQ(installedTo, canonical);
      const std::string log = temp.Read("games/Vantor/UnInstall.log");
      EXPECT_NE(log.find("F:" + canonical + "\\vantor.exe\r\n"), std::string::npos) << log;
      EXPECT_EQ(log.find("\\\\"), std::string::npos) << log;
      EXPECT_EQ(log.find("//"), std::string::npos) << log;
      fs::remove_all(temp.Path() + kSep + "games");
      continue;
    }
    // The reason, then the run's result.
    EXPECT_EQ(ShownTexts().size(), 2u);
    ASSERT_FALSE(ShownTexts().empty());
    EXPECT_NE(ShownTexts()[0].find(c.says), std::string::npos) << ShownTexts()[0];
    EXPECT_EQ(Snapshot(temp.Path() + kSep + "games"), before);
  }
}

// Names that would lead out of the installation folder, from the script and
// from the package's file list: the install stops with a message, rolls back,
// and nothing is written outside.
TEST_F(InstallRunTest, DestinationsOutsideTheFolderAreRefused) {
  const struct {
    const char* name;
    const char* lines;
    const char* listed;  // an extra file-list entry, or nullptr
  } cases[] = {
      {"file line with ..", "F:vantor.exe:..\\..\\escape.txt\r\n", nullptr},
      {"file line with a drive", "F:vantor.exe:C:\\escape.txt\r\n", nullptr},
      {"directory line with ..", "D:Data:..\\..\\escape\r\n", nullptr},
      {"file list name with ..", "D:Pack:Pack\r\n", "Pack\\..\\..\\..\\escape.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFreshPackage(c.lines);
    if (c.listed) {
      const std::string list = Int32Bytes(3) + "Levels\\level1.pak.gz" + std::string(1, '\0') +
                               Int32Bytes(10) + "\x01" + "Movies\\intro.bik" +
                               std::string(1, '\0') + Int32Bytes(70000) + "\x02" + c.listed +
                               std::string(1, '\0') + Int32Bytes(3) + "\x01";
      fakes.resources.Add("SETUP_FILE_LIST", list, arguments[0]);
    }
    const auto before = Snapshot(temp.Path() + kSep + "games");
    EXPECT_EQ(Install(), RESULT_ERROR);
    ASSERT_FALSE(fakes.messageBoxes.shown.empty());
    EXPECT_NE(fakes.messageBoxes.shown[0].text.find("outside the installation folder"),
              std::string::npos)
        << fakes.messageBoxes.shown[0].text;
    auto after = Snapshot(temp.Path() + kSep + "games");
    if (after.count("Vantor/vcredist.exe")) {
      after.erase("Vantor/vcredist.exe");
      after.erase("Vantor");
    }
    EXPECT_EQ(after, before);
    EXPECT_FALSE(FileOps::PathExists(temp.File("escape.txt")));
    EXPECT_FALSE(FileOps::PathExists(temp.File("escape")));
  }
}

namespace {
// The read-only and hidden marks of a file, as the system keeps them.
std::string Marks(const std::string& path) {
#ifdef _WIN32
  const DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return "missing";
  return std::string(a & FILE_ATTRIBUTE_READONLY ? "r" : "-") +
         (a & FILE_ATTRIBUTE_HIDDEN ? "h" : "-");
#else
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return "missing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 0777));
  return mode;
#endif
}
void MarkReadOnlyAndHidden(const std::string& path) {
#ifdef _WIN32
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
#else
  chmod(path.c_str(), 0400);
#endif
}
}  // namespace

// Files of an earlier installation that this one replaces, one of them
// read-only and hidden, in folders that were there: whatever ends the
// install, each comes back with its bytes and its marks, and the folders
// stay.
TEST_F(InstallRunTest, ReplacedFilesComeBackWithTheirMarks) {
  const std::pair<const char*, std::function<void()>> failures[] = {
      {"CRC mismatch", [&] { temp.Write("pkg/setup.crc", "Movies\\intro.bik 12345678\n"); }},
      {"missing volume file", [&] { FileOps::RemoveFile(temp.File("pkg/setup02.bin")); }},
  };
  for (const auto& [name, fail] : failures) {
    SCOPED_TRACE(name);
    MakeFreshPackage();
    fail();
    temp.Write("games/Vantor/vantor.exe", "the earlier game");
    temp.Write("games/Vantor/Data/core.pak", "the earlier core");
    temp.Write("games/Vantor/Saves/slot1.sav", "a save");
    MarkReadOnlyAndHidden(temp.File("games/Vantor/vantor.exe"));
    const std::string marks = Marks(temp.File("games/Vantor/vantor.exe"));
    const auto before = Snapshot(temp.Path() + kSep + "games");
    EXPECT_EQ(Install(), RESULT_ERROR);
    auto after = Snapshot(temp.Path() + kSep + "games");
    after.erase("Vantor/vcredist.exe");
    EXPECT_EQ(after, before);
    EXPECT_EQ(Marks(temp.File("games/Vantor/vantor.exe")), marks);
    FileOps::MakeWritable(
        temp.File("games/Vantor/vantor.exe"));  // so the next row can clear the folder
  }
}

// Two files are copied at a time. Whichever of them fails first, the error
// shown is that of the first failing file in queue order, as when files
// were copied one after the other: here a large file whose CRC is wrong
// (found only after it was read, ten times) ahead of a packed file missing
// from its volume (found at once).
TEST_F(InstallRunTest, TheFirstFailingFileInQueueOrderIsReported) {
  MakeFreshPackage("F:big.bin:big.bin\r\nF:Movies\\gone.bik:gone.bik\r\n");
  temp.Write("pkg/big.bin", std::string(4 << 20, 'b'));
  temp.Write("pkg/setup.crc", "big.bin 12345678\n");
  const std::string list = Int32Bytes(3) + "Levels\\level1.pak.gz" + std::string(1, '\0') +
                           Int32Bytes(10) + "\x01" + "Movies\\intro.bik" + std::string(1, '\0') +
                           Int32Bytes(70000) + "\x02" + "Movies\\gone.bik" + std::string(1, '\0') +
                           Int32Bytes(5) + "\x02";
  fakes.resources.Add("SETUP_FILE_LIST", list, arguments[0]);
  const auto before = Snapshot(temp.Path() + kSep + "games");
  EXPECT_EQ(Install(), RESULT_ERROR);
  ASSERT_FALSE(fakes.messageBoxes.shown.empty());
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "CRC does not match.\n" + dest + "\\big.bin");
  EXPECT_EQ(Snapshot(temp.Path() + kSep + "games"), before);
}

namespace {
// The wizard is cancelled while two large files are being copied at once:
// both are handed over, the files before them are done, and each worker is
// held in the middle of its file.
struct CancelWhileBothCopy : FakeSetupWindows {
  bool RunWizard(CSetupObject& setup) override {
    setup.installDir = installDir;
    hold.Watch(setup, [](const CSetupObject& s) {
      return s.Copies().FilesInHand() == CopyScheduler::kWorkers &&
             s.Copies().ReadProgress().destinationName.find("huge2.bin") != std::string::npos;
    });
    sawBoth = CancelOnceHeld(setup, hold, CopyScheduler::kWorkers);
    return !sawBoth;  // StopWorker follows in step 1
  }
  ChunkHold hold;
  bool sawBoth = false;
  std::string installDir;
};
}  // namespace

TEST_F(InstallRunTest, ACancelWhileBothWorkersCopyRollsBackBoth) {
  MakeFreshPackage("F:huge1.bin:huge1.bin\r\nF:huge2.bin:huge2.bin\r\n");
  temp.Write("pkg/huge1.bin", std::string(64 << 20, '1'));
  temp.Write("pkg/huge2.bin", std::string(64 << 20, '2'));
  temp.Write("games/Vantor/vantor.exe", "the earlier game");
  const auto before = Snapshot(temp.Path() + kSep + "games");
  CancelWhileBothCopy cancel;
  cancel.installDir = dest;
  EXPECT_EQ(Install(&cancel), RESULT_CANCELUSER);
  EXPECT_TRUE(cancel.sawBoth);
  auto after = Snapshot(temp.Path() + kSep + "games");
  after.erase("Vantor/vcredist.exe");
  EXPECT_EQ(after, before);
}

// The unattended loop hands files over as the wizard does, topping up the
// files in hand when half of them are done. What a player would notice:
// every file arrives, and the copy never runs dry while files wait their
// turn. A worker that finds fewer than half in hand while files wait holds
// at its next chunk until the hand is topped up (bounded), so the check does
// not hang on when the threads happen to run: only a top-up that never
// comes runs the hand dry or lets a hold run out.
namespace {
std::atomic<CSetupObject*> gHandedFrom{nullptr};
std::atomic<bool> gFilesWait{false};
// At each hand-over, on the steps' thread that owns the queue: whether any
// file is still queued behind this one.
void NoteQueue(const char* name) {
  CSetupObject* setup = gHandedFrom.load();
  if (!setup || std::strcmp(name, "file") != 0) return;
  bool waiting = false;
  for (const auto& item : setup->fileQueue) waiting = waiting || !item->isDirectory;
  gFilesWait = waiting;
}
}  // namespace

TEST_F(InstallRunTest, FilesInHandAreToppedUpBeforeTheyRunOut) {
  constexpr int kFiles = 32;
  std::vector<std::string> contents;
  for (int i = 0; i < kFiles; ++i) {
    contents.push_back(std::string(1 << 20, static_cast<char>('a' + i % 26)) + std::to_string(i));
    temp.Write("pkg/Many/f" + std::to_string(i) + ".bin", contents.back());
  }
  MakePackage("D:Many:Many\r\n");
  struct WatchedWindows : HeadlessWindows, IWorkerListener {
    using HeadlessWindows::HeadlessWindows;
    bool RunWizard(CSetupObject& setup) override {
      gHandedFrom = &setup;
      gFilesWait = true;
      hold.Watch(setup, [](const CSetupObject& s) {
        return gFilesWait.load() && s.Copies().FilesInHand() < CopyScheduler::kFilesInHand / 2;
      });
      SetCrashPointHook(&NoteQueue);
      this->setup = &setup;
      setup.Copies().SetListener(this);
      const bool finished = HeadlessWindows::RunWizard(setup);
      setup.Copies().SetListener(nullptr);
      SetCrashPointHook(nullptr);
      gHandedFrom = nullptr;
      return finished;
    }
    void WorkerFinished() override {
      if (setup->Copies().FilesInHand() == 0 && gFilesWait) ++ranDry;
    }
    ChunkHold hold{std::chrono::seconds(10)};
    CSetupObject* setup = nullptr;
    std::atomic<int> ranDry{0};
  } windows(std::chrono::milliseconds(50), std::chrono::milliseconds(10));
  windows.SetInstallDir(dest);
  ASSERT_EQ(Install(&windows), RESULT_OK);
  const auto tree = Snapshot(dest);
  for (int i = 0; i < kFiles; ++i) {
    const auto found = tree.find("Many/f" + std::to_string(i) + ".bin");
    ASSERT_NE(found, tree.end()) << i;
    EXPECT_TRUE(found->second == contents[i]) << i;
  }
  EXPECT_EQ(windows.ranDry.load(), 0) << "the workers ran out of files while files waited";
  EXPECT_EQ(windows.hold.RanOut(), 0)
      << "a worker waited in vain for the files in hand to be topped up";
}

// Names that meet: a file named like another's temporary name, and the same
// destination twice. Such a file waits until the files in hand are done, so
// each ends as if the files had been copied one after the other.
TEST_F(InstallRunTest, FilesWhoseNamesMeetEndAsIfCopiedInTurn) {
  MakeFreshPackage(
      "F:vantor.exe:Clash\\a.dat\r\nF:Data\\core.pak:Clash\\a.dat.setup-new\r\n"
      "F:Data\\sub\\more.pak:Clash\\a.dat\r\n");
  ASSERT_EQ(Install(), RESULT_OK) << (fakes.messageBoxes.shown.empty()
                                          ? ""
                                          : fakes.messageBoxes.shown[0].text);
  const auto tree = Snapshot(dest + kSep + "Clash");
  const std::map<std::string, std::string> expected = {{"a.dat", "more data"},
                                                       {"a.dat.setup-new", "core data"}};
  EXPECT_EQ(tree, expected);
}
