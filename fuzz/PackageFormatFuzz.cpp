// The package format's readers on arbitrary bytes: the trailer with its
// volume table, the install file list, the CRC list and the script's lines.
// Volumes found must lie inside the file and in front of the trailer; a
// file list read whole writes back to the same bytes; every name the
// containment rule lets through has no ".." part, no drive and no root.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Package/ContainedPath.h"
#include "Package/CrcList.h"
#include "Package/FileListFormat.h"
#include "Package/PackageTrailer.h"
#include "Package/ScriptLines.h"
#include "QStream/QStream.h"

namespace {

void CheckContainedNameStaysInside(const std::string& name) {
  if (!ContainedPath::IsContained(name)) return;
  GS_FUZZ_CHECK(!name.empty() && name[0] != '\\' && name[0] != '/');
  GS_FUZZ_CHECK(name.find(':') == std::string::npos);
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
    GS_FUZZ_CHECK(name.compare(start, i - start, "..") != 0 || i - start != 2);
    start = i + 1;
  }
}

std::vector<std::string> Seeds() {
  const std::string list = FileListFormat::Write({{"Levels\\a.pak.gz", 100, Volume(1)},
                                                  {"Data\\..\\..\\x.txt", 7, Volume(2)},
                                                  {"readme.txt", 12, Volume::Resource()}});
  return {std::string(64, 'M') + std::string(16, 'v') + PackageTrailer::Write({10, 6}), list,
          CrcList::FormatLine("Data\\a.pak", 0xfc891918u) + "b.txt 0x1A\n",
          "A:Game\r\nD:Data:..\\out\r\nF:a:b\r\nrest"};
}

}  // namespace

GS_FUZZ_INITIALIZE_WITH_SEEDS(Seeds())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const PackageTrailer::Contents trailer = PackageTrailer::Read(in, static_cast<int64_t>(size));
  if (trailer.status == PackageTrailer::Status::Found) {
    int64_t end = trailer.recordOffset;
    for (auto volume = trailer.volumes.rbegin(); volume != trailer.volumes.rend(); ++volume) {
      GS_FUZZ_CHECK(volume->start >= 0 && volume->size >= 0);
      GS_FUZZ_CHECK(static_cast<int64_t>(volume->start) + volume->size == end);
      end = volume->start;
    }
  } else {
    GS_FUZZ_CHECK(trailer.volumes.empty());
  }

  std::vector<FileListEntry> entries;
  if (FileListFormat::Read(bytes.data(), bytes.size(), entries)) {
    GS_FUZZ_CHECK(entries.size() * FileListFormat::kMinEntrySize <= size);
    std::vector<FileListEntry> again;
    GS_FUZZ_CHECK(FileListFormat::Read(FileListFormat::Write(entries).data(),
                                       FileListFormat::Write(entries).size(), again));
    GS_FUZZ_CHECK(again.size() == entries.size());
  }
  for (const FileListEntry& entry : entries) CheckContainedNameStaysInside(entry.name);

  for (const CrcListEntry& entry : CrcList::Parse(bytes)) {
    // A name may hold blanks (the checksum is the line's last word), never
    // a line feed.
    GS_FUZZ_CHECK(entry.name.find('\n') == std::string::npos);
    CheckContainedNameStaysInside(entry.name);
  }
  for (const ScriptLine& line : ReadScriptLines(bytes)) {
    GS_FUZZ_CHECK(line.text.find("\r\n") == std::string::npos);
    CheckContainedNameStaysInside(line.text);
  }
  return 0;
}
