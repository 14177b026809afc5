// PackageSource on its own: where support files come from, and finding the
// package's volumes once for the run.
#include <gtest/gtest.h>

#include "Os/FileOps.h"
#include "Package/PackageLayout.h"
#include "Setup/PackageSource.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/setup/PackageBytes.h"

namespace {

#ifdef _WIN32
// Every directory these tests build ends in this separator, so a file path is formed by appending
// a name.
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

class PackageSourceTest : public ::testing::Test {
 protected:
  // The fakes and the run are filled in before PackageSource is built from them. sourceDir is set
  // after it is built. The tmp directory must exist, because support folders are made under
  // tempPath, and writing pkg/.keep creates the pkg directory.
  void SetUp() override {
    fakes.system.currentDirectory = temp.Path();
    fakes.system.tempPath = temp.File("tmp") + kSep;
    FileOps::MakeDirectory(temp.File("tmp"));
    run.appName = "Vantor";
    source = std::make_unique<PackageSource>(fakes.Services(), run);
    source->sourceDir = temp.File("pkg") + kSep;
    temp.Write("pkg/.keep", "");
  }
  // A failed read gives "(unreadable)", so a missing file never matches an expected content, not
  // even an empty one.
  std::string Contents(const std::string& path) {
    std::string bytes;
    return FileOps::ReadWholeFile(path, bytes) ? bytes : "(unreadable)";
  }

  TempDir temp;
  FakeServices fakes;
  RunContext run;
  std::unique_ptr<PackageSource> source;
};

struct SupportCase {
  const char* name;
  bool carriesScript;  // the package brings its own script (a download)
  bool carriesFile;    // its support bank holds the file
  PackageSource::Beside beside;
  const char* expected;  // "package", "beside" or ""
};

// As the table has it, a carried copy in the support bank wins whenever it exists. Without one,
// Beside::Always takes the file beside the package. Beside::LooseDiscOnly takes it only when no
// script is carried, so for a download it gives "".
const SupportCase kSupportCases[] = {
    {"CarriedCopyFirstForAProgram", true, true, PackageSource::Beside::LooseDiscOnly, "package"},
    {"CarriedCopyFirstForASound", true, true, PackageSource::Beside::Always, "package"},
    {"CarriedCopyFirstOnALooseDisc", false, true, PackageSource::Beside::LooseDiscOnly, "package"},
    {"NoProgramBesideADownload", true, false, PackageSource::Beside::LooseDiscOnly, ""},
    {"ASoundBesideADownload", true, false, PackageSource::Beside::Always, "beside"},
    {"AProgramBesideALooseDisc", false, false, PackageSource::Beside::LooseDiscOnly, "beside"},
};

class SupportFileTest : public PackageSourceTest,
                        public ::testing::WithParamInterface<SupportCase> {};

TEST_P(SupportFileTest, PackageCopyFirstBesideOnlyWhereAllowed) {
  const SupportCase& c = GetParam();
  // Adding the script resource is what makes the package count as a download in these cases.
  if (c.carriesScript) fakes.resources.Add(PackageLayout::kScriptResource, "A:Vantor\n");
  // The bank keeps lower-case names; the caller asks in the script's case.
  if (c.carriesFile)
    fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA", BankBytes({{"tools\\runtime.exe", "carried"}}));
  // Always a file of that name beside the package: whether it is taken is the rule.
  temp.Write("pkg/Tools/Runtime.exe", "beside");

  const std::string path = source->SupportFile("Tools\\Runtime.exe", c.beside);
  const std::string expected = c.expected;
  if (expected.empty()) {
    EXPECT_EQ(path, "");
  } else if (expected == "beside") {
    EXPECT_EQ(path, source->sourceDir + "Tools\\Runtime.exe");
  } else {
    // A carried copy is recognised by lying under the run's support folder and holding the bank's
    // bytes, not the beside file's.
    EXPECT_EQ(path.substr(0, source->SupportFolder().size()), source->SupportFolder());
    EXPECT_EQ(Contents(path), "carried");
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, SupportFileTest, ::testing::ValuesIn(kSupportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageSourceTest, SupportFolderIsTheRunsOwnAndFollowsTheProductName) {
  const std::string first = source->SupportFolder();
  // With tempPath ".../tmp/" and app name Vantor, the folder is ".../tmp/Vantor - Installer."
  // followed by this object's token.
  EXPECT_EQ(first, fakes.system.tempPath + "Vantor - Installer." + source->RunToken());
  // The A line may name the product after the start: the folder follows it.
  run.appName = "Other";
  // The folder is worked out from run.appName on each call, not fixed when the source is built.
  EXPECT_EQ(source->SupportFolder(), source->TempDirFor("Other"));
  PackageSource another(fakes.Services(), run);
  EXPECT_NE(another.RunToken(), source->RunToken());
  // Each PackageSource has its own token, made of lower-case hex digits only.
  EXPECT_EQ(another.RunToken().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(PackageSourceTest, MissingVolumesFailTheFirstPackedFileOnly) {
  // A package with no trailer, a file list that names volumes, no volume
  // file anywhere.
  source->commandLineModule = temp.Write("pkg/package.exe", "MZ no trailer");
  int asked = 0;
  auto listsVolumes = [&] {
    ++asked;
    return true;
  };
  // The callback reports that the file list names volumes. With no trailer and no volume file, the
  // first request fails.
  EXPECT_FALSE(source->PrepareVolumes(Volume(1), listsVolumes));
  EXPECT_TRUE(source->volumeTable.read);
  // After the first search volumeTable.read is set, so the second call succeeds without searching
  // again or asking the callback.
  EXPECT_TRUE(source->PrepareVolumes(Volume(1), listsVolumes)) << "found once for the run";
  EXPECT_EQ(asked, 1);
}

TEST_F(PackageSourceTest, VolumeFilesBesideThePackageAreFound) {
  const std::string package = temp.Write("disc/package.exe", "MZ no trailer");
  source->commandLineModule = package;
  temp.Write("disc/setup01.bin", BankBytes({{"a.txt", "a"}}));
  EXPECT_TRUE(source->PrepareVolumes(Volume(2), [] { return true; }));
  // volumeDir is the package's own directory, trailing separator included, because the volume file
  // was found beside it.
  EXPECT_EQ(source->volumeDir,
            package.substr(0, package.size() - std::string("package.exe").size()));
}

TEST_F(PackageSourceTest, EmbeddedVolumesAreReadFromTheTrailer) {
  source->commandLineModule =
      temp.Write("pkg/package.exe", PackageBytes("MZ image", {"one", "two!"}));
  bool asked = false;
  EXPECT_TRUE(source->PrepareVolumes(Volume(2), [&] { return asked = true; }));
  EXPECT_FALSE(asked) << "volumes in the package need no volume file";
  ASSERT_EQ(source->volumeTable.extents.size(), 2u);
  // The embedded volumes are "one" (3 bytes) and "two!" (4 bytes). Asking for Volume(2) therefore
  // selects the extent of size 4.
  EXPECT_EQ(source->volumeTable.current.size, 4) << "the first file's volume is selected";
}

}  // namespace
