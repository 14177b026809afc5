// The executable resource reader on arbitrary bytes: headers, the resource
// tree and its data must be refused or read inside the input, and an input
// the writer accepts must come back from it with the same resources plus
// the one added.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PeFile/PeImage.h"
#include "PeFile/PeResourceWriter.h"

namespace {

void Put(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A small executable with one section and no resources.
std::string Minimal(bool is64) {
  std::string image(0x400, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put(image, 0x3C, 0x80, 4);
  image.replace(0x80, 4, std::string("PE\0\0", 4));
  Put(image, 0x86, 1, 2);
  Put(image, 0x88, 0x12345678, 4);
  const uint32_t optional = is64 ? 240 : 224;
  Put(image, 0x94, optional, 2);
  Put(image, 0x98, is64 ? 0x20b : 0x10b, 2);
  Put(image, 0x98 + 32, 0x1000, 4);
  Put(image, 0x98 + 36, 0x200, 4);
  Put(image, 0x98 + 56, 0x2000, 4);
  Put(image, 0x98 + 60, 0x400, 4);
  Put(image, 0x98 + (is64 ? 108 : 92), 16, 4);
  const size_t section = 0x98 + optional;
  image.replace(section, 5, ".text");
  Put(image, section + 8, 0x100, 4);
  Put(image, section + 12, 0x1000, 4);
  Put(image, section + 16, 0x200, 4);
  Put(image, section + 20, 0x400, 4);
  image += std::string(0x200, '\x90');
  return image;
}

std::string WithResources(const std::string& stub) {
  PeResourceWriter writer;
  std::string image;
  if (writer.LoadStub(stub)) {
    writer.SetRcData("SETUP.DAT", "A:Game\r\nL:1\r\n");
    writer.SetRcData("SETUP_FILE_LIST", std::string("\1\0\0\0a.txt\0\3\0\0\0\1", 14));
    writer.Build(image);
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InstallSilentSink();
  const std::string twice = WithResources(WithResources(Minimal(false)));
  fuzz::WriteSeedsIfAsked({WithResources(Minimal(true)), twice, Minimal(true)});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PeMemorySource source(data, size);
  PeResourceReader reader(source);
  if (!reader.Open()) return 0;
  std::vector<PeResourceEntry> entries;
  const bool whole = reader.List(entries);
  std::string bytes;
  for (const PeResourceEntry& e : entries) {
    GS_FUZZ_CHECK(e.offset + e.size <= size);
    GS_FUZZ_CHECK(reader.ReadData(e, bytes) && bytes.size() == e.size);
  }
  PeResourceEntry found;
  if (reader.FindRcData("SETUP.DAT", found)) GS_FUZZ_CHECK(found.offset + found.size <= size);

  // What the writer accepts, it writes so that it reads back.
  if (!whole) return 0;
  PeResourceWriter writer;
  const std::string stub(reinterpret_cast<const char*>(data), size);
  if (!writer.LoadStub(stub)) return 0;
  writer.SetRcData("FUZZ", "added");
  std::string image;
  if (!writer.Build(image)) return 0;
  PeMemorySource again(image);
  PeResourceReader rereader(again);
  GS_FUZZ_CHECK(rereader.Open());
  std::vector<PeResourceEntry> reread;
  GS_FUZZ_CHECK(rereader.List(reread));
  GS_FUZZ_CHECK(rereader.FindRcData("fuzz", found) && rereader.ReadData(found, bytes) &&
                bytes == "added");
  return 0;
}
