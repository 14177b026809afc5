#include "Setup/Verification.h"

#include <cstdio>
#include <memory>
#include <set>

#include "Os/FileOps.h"
#include "Package/Crc32.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
// Large enough that a 60 GiB file is read at the disk's pace, small enough
// for the installer's memory aim.
constexpr size_t kReadBlock = 1 << 20;

// The file's checksum; false when it cannot be read to its end.
bool FileCrc(const std::string& path, std::vector<char>& buffer, uint32_t& crc) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(FileOps::OpenFile(path, "rb"), &std::fclose);
  if (!file) return false;
  Crc32 sum;
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    sum.Update(buffer.data(), n);
    if (n < buffer.size()) break;
  }
  if (std::ferror(file.get())) return false;
  crc = sum.Value();
  return true;
}
}  // namespace

std::string VerifyReport::Lines(size_t limit) const {
  std::string text;
  size_t shown = 0;
  for (const VerifyFinding& finding : findings) {
    if (limit != 0 && shown == limit) {
      text += "... and " + std::to_string(findings.size() - shown) + " more\n";
      break;
    }
    text += (finding.kind == VerifyFinding::Kind::Damaged ? "damaged: " : "missing: ") +
            finding.path + "\n";
    ++shown;
  }
  return text;
}

VerifyReport VerifyInstalledFiles(const SetupModel& model, const std::string& installDir) {
  VerifyReport report;
  std::vector<char> buffer(kReadBlock);
  // A destination named by two lines is read once.
  std::set<std::string> seen;
  for (size_t i = 0; i < model.fileQueue.size(); ++i) {
    const std::unique_ptr<const CSetupFileItem> whole = model.fileQueue.At(i);
    const CSetupFileItem& item = *whole;
    // A disc's folder is listed only from the disc.
    if (item.isDirectory) {
      ++report.unchecked;
      continue;
    }
    const std::string path = SetWithTrailingSlash(installDir) + item.destination;
    if (!seen.insert(WindowsPath::CompareKey(path)).second) continue;
    // A link in a file's place is not the product's file, nor followed.
    if (FileOps::IsLink(path)) {
      report.findings.push_back({VerifyFinding::Kind::Damaged, path, i});
      continue;
    }
    if (!FileOps::FileExists(path)) {
      report.findings.push_back({VerifyFinding::Kind::Missing, path, i});
      continue;
    }
    if (!item.expectedCrc) {
      ++report.unchecked;
      continue;
    }
    uint32_t crc = 0;
    ++report.checked;
    if (!FileCrc(path, buffer, crc) || crc != *item.expectedCrc)
      report.findings.push_back({VerifyFinding::Kind::Damaged, path, i});
  }
  return report;
}
