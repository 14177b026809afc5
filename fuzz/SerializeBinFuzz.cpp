// The binary serialization reader on arbitrary bytes: a package trailer, an
// install file list and an int array in a row. Counts the input cannot back
// must not allocate, and whatever was read must write back and read again
// unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"

namespace {

struct Contents {
  PackageTrailerRecord trailer;
  std::vector<FileListRecord> files;
  std::vector<int32_t> ints;
};

void TransferAll(SerializeBinStream& s, Contents& c) {
  c.trailer.Transfer(s);
  s.TransferArray(c.files);
  s.TransferIntArray(c.ints);
}

bool Same(const Contents& a, const Contents& b) {
  if (a.trailer.magic != b.trailer.magic || a.trailer.sizes != b.trailer.sizes) return false;
  if (a.files.size() != b.files.size() || a.ints != b.ints) return false;
  for (size_t i = 0; i < a.files.size(); ++i) {
    if (a.files[i].name != b.files[i].name || a.files[i].size != b.files[i].size ||
        a.files[i].volume != b.files[i].volume) {
      return false;
    }
  }
  return true;
}

std::string Write(Contents& c) {
  QOStrStream out;
  SerializeBinStream s(out);
  TransferAll(s, c);
  return std::string(out.Data(), out.Length());
}

std::vector<std::string> Seeds() {
  Contents c;
  c.trailer.magic = "BANK";
  c.trailer.sizes = {830765486, 4096};
  c.files = {{"Levels\\units.pak.gz", 123456, 1}, {"readme.txt", 10, -1}, {"", 0, 0}};
  c.ints = {1, -1, 0x7FFFFFFF};
  Contents empty;
  return {Write(c), Write(empty), std::string("BANK\0\xFF\xFF\xFF\x7F", 9)};
}

}  // namespace

GS_FUZZ_INITIALIZE_WITH_SEEDS(Seeds())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QIStrStream in(data, static_cast<uint32_t>(size));
  SerializeBinStream reader(in);
  Contents read;
  TransferAll(reader, read);
  // Every element read stood on at least its smallest encoding in the input.
  GS_FUZZ_CHECK(read.trailer.sizes.size() * 4 <= size);
  GS_FUZZ_CHECK(read.files.size() * FileListRecord::kMinSerializedSize <= size);
  GS_FUZZ_CHECK(read.ints.size() * 4 <= size);

  const std::string written = Write(read);
  QIStrStream again(written.data(), static_cast<uint32_t>(written.size()));
  SerializeBinStream reader2(again);
  Contents reread;
  TransferAll(reader2, reread);
  GS_FUZZ_CHECK(!reader2.Fail());
  GS_FUZZ_CHECK(Same(read, reread));
  return 0;
}
