#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/Crc32.h"
#include "Package/PackedFiles.h"
#include "QStream/BlockSpare.h"
#include "Setup/CopyEngine.h"
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

#ifndef _WIN32
#include <unistd.h>
namespace fs = std::filesystem;
#endif

namespace {
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}
}  // namespace

TEST(Crc32, CheckValueEmptyInputAndPieces) {
  EXPECT_EQ(Crc32::Of(std::string("123456789")), 0xFC891918u);
  EXPECT_EQ(InstallerCrc("123456789"), 0xFC891918u) << "the tests' own bitwise reference";
  EXPECT_EQ(Crc32::Of(std::string()), 0u) << "an empty file with a CRC entry of 0 passes";
  EXPECT_NE(Crc32::Of(std::string("123456789")),
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("123456789"), 9)))
      << "not zlib's reflected CRC";
  std::string data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 131 + i / 7));
  Crc32 pieces;
  for (size_t at = 0; at < data.size(); at += 777)
    pieces.Update(data.data() + at, std::min<size_t>(777, data.size() - at));
  EXPECT_EQ(pieces.Value(), InstallerCrc(data))
      << "fed in pieces, as the copy feeds 256 KiB chunks";
  // Eight bytes at a time and the rest one by one: every length of the tail.
  for (size_t n = 0; n <= 40; ++n)
    EXPECT_EQ(Crc32::Of(data.data() + 3, n), InstallerCrc(data.substr(3, n))) << n << " bytes";
}

// Larger inputs take the processor's carry-less multiply where it has one:
// every length around its threshold and its 64- and 16-byte steps, at odd
// addresses, whole and fed in pieces that start and end anywhere.
TEST(Crc32, FoldedAndTabledPathsAgreeWithTheBitwiseReference) {
  const std::string data = Noise(1 << 20, 5);
  for (size_t n = 200; n <= 700; ++n)
    ASSERT_EQ(Crc32::Of(data.data() + 1, n), InstallerCrc(data.substr(1, n))) << n << " bytes";
  std::mt19937 random(9);
  for (int round = 0; round < 20; ++round) {
    const size_t n = random() % data.size();
    Crc32 pieces;
    for (size_t at = 0; at < n;) {
      const size_t piece = std::min<size_t>(random() % 3000, n - at);
      pieces.Update(data.data() + at, piece);
      at += piece;
    }
    ASSERT_EQ(pieces.Value(), InstallerCrc(data.substr(0, n))) << n << " bytes in pieces";
  }
  EXPECT_EQ(Crc32::Of(data), InstallerCrc(data)) << "a whole copy chunk and more";
  // All ones and all zeros: the register's start and the lanes' folding
  // must not cancel out.
  for (const char fill : {'\0', '\xFF'}) {
    const std::string same(4096 + 48, fill);
    EXPECT_EQ(Crc32::Of(same), InstallerCrc(same)) << int(static_cast<unsigned char>(fill));
  }
}

class CopyEngineTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    texts.texts["SETUP_STR_ERR_CREATE_FILE"] = "Cannot create file.\\n%1";
    texts.texts["SETUP_STR_ERR_FILE_WRITE"] = "Cannot write file.\\n%1";
    texts.texts["SETUP_STR_ERR_FILE_CRC"] = "CRC does not match.\\n%1";
    texts.texts["SETUP_STR_UNABLE_CREATE_PATH"] = "Cannot create directory.\\n%1";
    setup->Package().sourceDir = temp.Path() + kSep + "src" + kSep;
    setup->installDir = temp.Path() + kSep + "dest";
    // The package file has no trailer: no embedded volumes.
    fakes.system.modulePath = temp.Write("setup.exe", "MZ not a package");
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = "UnInstall.log";
    setup->logItems.push_back(std::move(log));
  }

  // Copies one item the way step 11 does and waits for the worker.
  bool Copy(const std::string& source, const std::string& destination, int volume = -1,
            std::optional<uint32_t> crc = std::nullopt) {
    CSetupFileItem item({"UnInstall.log"});
    item.source = source;
    item.volume = Volume(volume);
    const std::string target = setup->installDir + "\\" + destination;
    if (!setup->StartCopy(item.logNames, target, source, crc, &item)) return false;
    EXPECT_TRUE(WaitForIdle()) << "the worker did not end";
    return true;
  }
  std::string Error() {
    std::string text;
    setup->Copies().TakeError(text);
    return text;
  }
  std::string Dest(const std::string& relative) { return temp.Read("dest/" + relative); }
};

TEST_F(CopyEngineTest, LooseFilesPlainAndGzip) {
  const std::string data = Noise(600000, 1);
  temp.Write("src/plain.bin", data);
  temp.Write("src/packed.dat", GzipBytes(data));  // unpacked whatever its name
  ASSERT_TRUE(Copy("plain.bin", "Data\\plain.bin", -1, InstallerCrc(data)));
  EXPECT_EQ(Error(), "");
  ASSERT_TRUE(Copy("packed.dat", "Data\\packed.dat", -1, InstallerCrc(data)));
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(Dest("Data/plain.bin"), data);
  EXPECT_EQ(Dest("Data/packed.dat"), data);
  EXPECT_EQ(setup->Copies().BytesDone(), 2 * static_cast<int64_t>(data.size()));
  const auto& entries = setup->logItems[0]->Entries();
  const std::string dest = setup->installDir + "\\Data\\plain.bin";
  EXPECT_NE(std::find(entries.begin(), entries.end(), "F:" + dest), entries.end());
  EXPECT_NE(std::find(entries.begin(), entries.end(), "D:" + setup->installDir + "\\Data"),
            entries.end());
}

TEST_F(CopyEngineTest, LooseCrcMismatchIsReportedWithTheProgressTakenBack) {
  temp.Write("src/a.pak", "payload");
  temp.Write("src/ok.bin", "12345");
  ASSERT_TRUE(Copy("ok.bin", "ok.bin"));
  ASSERT_EQ(setup->Copies().BytesDone(), 5);
  ASSERT_TRUE(Copy("a.pak", "a.pak", -1, 0x12345678));
  EXPECT_EQ(Error(), "CRC does not match.\n" + setup->installDir + "\\a.pak");
  EXPECT_EQ(setup->Copies().BytesDone(), 5) << "restored to where it was before the first attempt";
}

TEST_F(CopyEngineTest, DamagedOrCutLooseGzipFails) {
  const std::string gz = GzipBytes(Noise(300000, 2));
  std::string flipped = gz;
  flipped[gz.size() / 2] ^= 0x55;
  const std::pair<const char*, std::string> cases[] = {
      {"a byte flipped in the middle", flipped},
      {"cut before its trailer", gz.substr(0, gz.size() - 8)},
      {"cut in the middle", gz.substr(0, gz.size() / 2)},
  };
  for (const auto& [name, bytes] : cases) {
    temp.Write("src/broken.gz", bytes);
    ASSERT_TRUE(Copy("broken.gz", "broken", -1)) << name;
    EXPECT_EQ(Error(), "File read error:\n" + setup->Package().sourceDir + "broken.gz") << name;
    EXPECT_FALSE(FileOps::PathExists(setup->installDir + "/broken"))
        << name << ": no partial file under the final name";
  }
}

TEST_F(CopyEngineTest, MissingSourceFallsBackToTheSupportFiles) {
  temp.Write(setup->Package().TempDirFor("").substr(temp.Path().size() + 1) + "/extra/setup.wav",
             "RIFF");
  ASSERT_TRUE(Copy("extra\\setup.wav", "setup.wav"));
  EXPECT_EQ(Dest("setup.wav"), "RIFF");

  EXPECT_FALSE(Copy("nowhere.bin", "nowhere.bin"));
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text,
            "File not found:\n" + setup->Package().TempDirFor("") + "\\nowhere.bin");
  EXPECT_EQ(setup->result, RESULT_INTERERR);
}

TEST_F(CopyEngineTest, PackedFromADataResource) {
  const std::string data = "resource payload";
  fakes.resources.Add("DATA\\A.TXT.GZ", GzipBytes(data));
  fakes.resources.Add("DATA\\B.BIN", data);
  ASSERT_TRUE(Copy("data\\a.txt.gz", "a.txt", 0, InstallerCrc(data)));
  EXPECT_EQ(Error(), "");
  ASSERT_TRUE(Copy("Data\\b.bin", "b.bin", 0));
  EXPECT_EQ(Dest("a.txt"), data);
  EXPECT_EQ(Dest("b.bin"), data);

  const int64_t before = setup->Copies().BytesDone();
  ASSERT_TRUE(Copy("Data\\b.bin", "c.bin", 0, 1));
  EXPECT_EQ(Error(), "CRC does not match.\n" + setup->installDir + "\\c.bin");
  EXPECT_EQ(setup->Copies().BytesDone(), before)
      << "a packed CRC failure takes the file's bytes back";

  ASSERT_TRUE(Copy("Data\\missing.bin", "m.bin", 0));
  EXPECT_EQ(Error(), "File read error:\n" + setup->Package().sourceDir + "Data\\missing.bin");
}

TEST_F(CopyEngineTest, DamagedPackedGzipFails) {
  std::string gz = GzipBytes(Noise(100000, 3));
  gz[gz.size() - 6] ^= 1;  // the CRC in the trailer
  fakes.resources.Add("BAD.GZ", gz);
  ASSERT_TRUE(Copy("bad.gz", "bad", 0));
  EXPECT_EQ(Error(), "File read error:\n" + setup->Package().sourceDir + "bad.gz");
}

// With a CRC of the package's own, the gzip member's CRC is not computed a
// second time over the same bytes: a wrong trailer CRC does not matter when
// the bytes are right, and changed bytes (a stored block inflates without
// complaint) are still caught by the package's CRC.
TEST_F(CopyEngineTest, PackedGzipWithACrcEntryIsCheckedOnceByThatCrc) {
  const std::string data = Noise(100000, 4);
  std::string trailer = GzipBytes(data);
  trailer[trailer.size() - 6] ^= 1;
  std::string body = GzipBytes(data);
  body[body.size() / 2] ^= 0x10;
  fakes.resources.Add("TRAILER.GZ", trailer);
  fakes.resources.Add("BODY.GZ", body);
  ASSERT_TRUE(Copy("trailer.gz", "trailer", 0, InstallerCrc(data)));
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(Dest("trailer"), data);
  ASSERT_TRUE(Copy("body.gz", "body", 0, InstallerCrc(data)));
  EXPECT_EQ(Error(), "CRC does not match.\n" + setup->installDir + "\\body");
  EXPECT_FALSE(FileOps::PathExists(setup->installDir + "/body"));
}

// A large file arrives as gzip members in a row (setup-pack packs its pieces
// on several threads; pieces of media as stored blocks): one file, whether
// the package's CRC or each member's checks it, and damage in a later
// member is still found.
TEST_F(CopyEngineTest, PackedGzipOfSeveralMembersInstallsAsOneFile) {
  const std::string a = Noise(200000, 5), b(150001, 'x'), c = Noise(70000, 6);
  const std::string data = a + b + c;
  const std::string members = GzipBytes(a) + GzipBytes(b) + GzipBytes("") + GzipBytes(c, 0);
  fakes.resources.Add("MEMBERS.GZ", members);
  ASSERT_TRUE(Copy("members.gz", "checked", 0, InstallerCrc(data)));
  EXPECT_EQ(Error(), "");
  EXPECT_TRUE(Dest("checked") == data);
  ASSERT_TRUE(Copy("members.gz", "by-members", 0));
  EXPECT_EQ(Error(), "");
  EXPECT_TRUE(Dest("by-members") == data);

  std::string damaged = members;
  damaged[GzipBytes(a).size() + GzipBytes(b).size() - 6] ^= 1;  // the second member's CRC
  fakes.resources.Add("DAMAGED.GZ", damaged);
  ASSERT_TRUE(Copy("damaged.gz", "damaged", 0));
  EXPECT_EQ(Error(), "File read error:\n" + setup->Package().sourceDir + "damaged.gz");
}

// A file that fails after the copy step last looked, when no file is left in
// hand: the next file must not start as if nothing had happened (its start
// used to clear the failure, and the run could end as a success without it).
TEST_F(CopyEngineTest, AFailureNotYetReportedIsReportedBeforeTheNextFileStarts) {
  temp.Write("src/a.bin", "aaa");
  temp.Write("src/b.bin", "bbb");
  temp.Write("dest/Blocked", "a file where a folder should be");
  CSetupFileItem first({"UnInstall.log"});
  ASSERT_TRUE(setup->StartCopy(first.logNames, setup->installDir + "\\Blocked\\a.bin", "a.bin",
                               std::nullopt, &first));
  ASSERT_TRUE(WaitForIdle());
  CSetupFileItem next({"UnInstall.log"});
  EXPECT_FALSE(
      setup->StartCopy(next.logNames, setup->installDir + "\\b.bin", "b.bin", std::nullopt, &next));
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Cannot create file.\n" + setup->installDir +
                                                   "\\Blocked\\a.bin"});
  EXPECT_FALSE(FileOps::PathExists(setup->installDir + "/b.bin"));
  // Reported, it is over: the next file starts.
  ASSERT_TRUE(Copy("b.bin", "b.bin"));
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(Dest("b.bin"), "bbb");
}

TEST_F(CopyEngineTest, StopWorkerJoinsARunningCopy) {
  temp.Write("src/big.bin", std::string(40 << 20, 'x'));
  CSetupFileItem item({"UnInstall.log"});
  ASSERT_TRUE(setup->StartCopy(item.logNames, setup->installDir + "\\big.bin", "big.bin",
                               std::nullopt, &item));
  setup->Copies().Stop();
  EXPECT_FALSE(setup->IsWorkerBusy());
  EXPECT_FALSE(setup->Copies().WorkersRunning()) << "joined, not left running";
  EXPECT_LE(setup->Copies().BytesDone(), 40 << 20);
}

// The engine alone, with a report that records what the worker would tell
// the shared fields.
struct RecordingReport : ICopyReport {
  int stopAfterAdvances = -1;  // -1: never asks to stop
  std::vector<int64_t> advances;
  std::vector<std::string> failures;
  bool Advance(int64_t n) override {
    advances.push_back(n);
    return stopAfterAdvances >= 0 && static_cast<int>(advances.size()) >= stopAfterAdvances;
  }
  bool StopRequested() override { return false; }
  void Fail(const std::string& text, const std::string& path) override {
    failures.push_back(text + path);
  }
};

TEST_F(CopyEngineTest, EngineStopsAfterTheChunkInWhichTheStopWasAsked) {
  const std::string data(3 * CopyEngine::kChunkSize + 10, 'y');
  CopyJob job;
  job.source = temp.Write("src/big.bin", data);
  job.destination = temp.File("dest-big.bin");
  RecordingReport report;
  report.stopAfterAdvances = 1;
  CopyEngine::Copy(job, nullptr, report);
  EXPECT_EQ(report.advances, std::vector<int64_t>{static_cast<int64_t>(CopyEngine::kChunkSize)});
  EXPECT_TRUE(report.failures.empty()) << "a stop is no failure";
  EXPECT_EQ(temp.Read("dest-big.bin").size(), CopyEngine::kChunkSize);
}

// A worker copies file after file: after the first, every block it reads,
// unpacks and writes through comes from its spare, whatever each file's
// size. Blocks taken from the heap in each file's own size broke the heap
// into pieces it could not use again: under Wine, 5,000 small gzip files
// grew the installer by 22 MiB.
TEST_F(CopyEngineTest, AWorkerTakesNoBlockFromTheHeapAfterItsFirstFile) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> contents;
  const size_t sizes[] = {900, 200000, 5000, 70000, 1, 33000, 150000, 12000, 260000, 3000};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    contents.push_back(Noise(sizes[i] / 2, static_cast<unsigned>(i)) +
                       std::string(sizes[i] - sizes[i] / 2, 'z'));
    const bool gzip = i % 3 != 2;  // stored files among them
    entries.push_back({"f" + std::to_string(i) + (gzip ? ".bin.gz" : ".bin"),
                       gzip ? GzipBytes(contents.back()) : contents.back()});
  }
  temp.Write("pkg/setup01.bin", BankBytes(entries));
  PackedFiles packed(temp.Write("pkg/package.exe", "MZ without a trailer"), {},
                     temp.Path() + kSep + "pkg" + kSep, nullptr);
  CopyEngine::WorkerScope worker;
  int takenAfterFirst = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].first);
    CopyJob job;
    job.sourceName = entries[i].first;
    job.source = job.sourceName;
    job.destination = temp.File("dest-" + std::to_string(i));
    job.volume = Volume(1);
    job.crc = InstallerCrc(contents[i]);
    RecordingReport report;
    CopyEngine::Copy(job, &packed, report);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_TRUE(temp.Read("dest-" + std::to_string(i)) == contents[i]);
    if (i == 0) takenAfterFirst = BlockSpare::HeapTakenCount();
  }
  EXPECT_GT(takenAfterFirst, 0) << "the first file takes its blocks from the heap";
  EXPECT_EQ(BlockSpare::HeapTakenCount(), takenAfterFirst);
}

TEST_F(CopyEngineTest, EngineReadsALooseFileTenTimesBeforeReportingAMismatch) {
  CopyJob job;
  job.source = temp.Write("src/a.pak", "payload");
  job.destination = temp.File("dest-a.pak");
  job.crc = InstallerCrc("payload") ^ 1;
  job.messages.fileCrc = "crc:";
  RecordingReport report;
  CopyEngine::Copy(job, nullptr, report);
  std::vector<int64_t> expected;
  for (int attempt = 0; attempt < CopyEngine::kLooseAttempts; ++attempt) {
    expected.push_back(7);
    expected.push_back(-7);
  }
  EXPECT_EQ(report.advances, expected) << "each attempt read whole and taken back";
  EXPECT_EQ(report.failures, std::vector<std::string>{"crc:" + job.destination});

  job.crc = InstallerCrc("payload");
  RecordingReport good;
  CopyEngine::Copy(job, nullptr, good);
  EXPECT_EQ(good.advances, std::vector<int64_t>{7});
  EXPECT_TRUE(good.failures.empty());
}

TEST_F(CopyEngineTest, DestinationFolders) {
  temp.Write("src/a.bin", "x");
  temp.Write("dest/blocker", "a file where a directory should be");
  ASSERT_FALSE(Copy("a.bin", "blocker\\sub\\a.bin"));
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text,
            "Cannot create directory.\n" + setup->installDir + "\\blocker\\sub\\a.bin");

  // A file of no log gets its folders too; no log records them.
  const size_t entries = setup->logItems[0]->EntryCount();
  CSetupFileItem item;
  ASSERT_TRUE(
      setup->StartCopy({}, setup->installDir + "\\nodir\\a.bin", "a.bin", std::nullopt, &item));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(temp.Read("dest/nodir/a.bin"), "x");
  EXPECT_EQ(setup->logItems[0]->EntryCount(), entries);
}

TEST_F(CopyEngineTest, CreatePathRecordsEveryLevelOnceInOrder) {
  const std::string base = temp.Path() + kSep + "Games";
  setup->Record().CreatePath("UnInstall.log", base + "\\Vantor\\Data\\a.pak", true);
  setup->Record().CreatePath("UnInstall.log", base + "\\Vantor\\Data\\b.pak", true);
  const auto& entries = setup->logItems[0]->Entries();
  ASSERT_GE(entries.size(), 3u);
  const StringList last(entries.end() - 3, entries.end());
  EXPECT_EQ(last,
            StringList({"D:" + base, "D:" + base + "\\Vantor", "D:" + base + "\\Vantor\\Data"}));
  EXPECT_TRUE(FileOps::DirectoryExists(base + "\\Vantor\\Data"));
  // The levels above (existing ones) are recorded too, each once.
  std::set<std::string> unique(entries.begin(), entries.end());
  EXPECT_EQ(unique.size(), entries.size());
}

TEST_F(CopyEngineTest, AMissingMessageTextStillReportsTheFailure) {
  // The installer's own English text stands in for the table's.
  texts.texts.erase("SETUP_STR_ERR_FILE_READ");
  ASSERT_TRUE(Copy("Data\\missing.bin", "m.bin", 0));
  EXPECT_EQ(Error(), "File read error:\n" + setup->Package().sourceDir + "Data\\missing.bin");
}

#ifndef _WIN32
// A link inside the destination, planted by a program with the player's
// rights, in each place the copy writes or enters: the copy refuses with a
// message naming it, and nothing outside the destination changes.
TEST_F(CopyEngineTest, ALinkInsideTheDestinationIsNeverWrittenThrough) {
  std::string dest;
  const std::string outside = temp.Path() + "/outside";
  auto plantLink = [&](const std::string& relative, const std::string& target) {
    const std::string at = relative.empty() ? dest : dest + "/" + relative;
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << relative;
  };
  const struct {
    const char* name;
    std::function<void()> plant;  // after Data\first.bin was copied
    const char* linkAt;           // relative to the destination
    bool folderWasThere = false;  // Data is an earlier installation's, not made by the run
  } cases[] = {
      {"a folder on the way",
       [&] {
         fs::rename(dest + "/Data", dest + "/Data.moved");  // made between two files
         plantLink("Data", outside);
       },
       "Data"},
      {"the file to be replaced", [&] { plantLink("Data/a.bin", outside + "/a.bin"); },
       "Data/a.bin"},
      {"a file whose target is missing", [&] { plantLink("Data/a.bin", outside + "/new.bin"); },
       "Data/a.bin"},
      {"the temporary name", [&] { plantLink("Data/a.bin.setup-new", outside + "/new.bin"); },
       "Data/a.bin.setup-new"},
      {"the file to be replaced, in a folder that was there",
       [&] { plantLink("Data/a.bin", outside + "/a.bin"); }, "Data/a.bin", true},
      {"the temporary name, in a folder that was there",
       [&] { plantLink("Data/a.bin.setup-new", outside + "/new.bin"); }, "Data/a.bin.setup-new",
       true},
      {"the installation folder",
       [&] {
         fs::rename(dest, dest + ".moved");
         plantLink("", outside);
       },
       ""},
  };
  texts.texts.erase("SETUP_STR_LINK_IN_DESTINATION");  // the built-in English text
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A destination of its own for each row: the run remembers the folders it saw.
    dest = temp.Path() + "/dest" + std::to_string(++row);
    setup->installDir = dest;
    fs::remove_all(outside);
    temp.Write("src/first.bin", "first");
    temp.Write("src/a.bin", "new bytes");
    temp.Write("outside/a.bin", "the player's own file");
    fakes.messageBoxes.shown.clear();
    if (c.folderWasThere) temp.Write("dest" + std::to_string(row) + "/Data/old.bin", "earlier");
    ASSERT_TRUE(Copy("first.bin", "Data\\first.bin"));
    ASSERT_EQ(Error(), "");
    c.plant();
    const bool started = Copy("a.bin", "Data\\a.bin");
    const std::string message =
        FileOps::NativePath(started ? Error() : (ShownTexts().empty() ? "" : ShownTexts()[0]));
    const std::string link = dest + (c.linkAt[0] ? "/" : "") + c.linkAt;
    EXPECT_EQ(message,
              "A link inside the installation folder leads elsewhere; Setup does not "
              "write through it:\n" +
                  link);
    EXPECT_EQ(temp.Read("outside/a.bin"), "the player's own file");
    std::vector<FileOps::DirEntry> entries;
    ASSERT_TRUE(FileOps::ListDirectory(outside, entries));
    EXPECT_EQ(entries.size(), 1u) << "nothing made outside";
    EXPECT_TRUE(FileOps::IsLink(link)) << "the link itself is left as it was";
  }
}
#endif
