// The bank reader on arbitrary bytes: header extension, properties, the
// entry table (plain or enciphered) and every entry's data. The bank lies in
// memory, or in a byte range of it when the last byte is odd, so that the
// sub-range buffer is exercised too. An encryption "fuzz" is registered so
// that enciphered tables and entries are decoded.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QStream/BankWriter.h"
#include "QStream/QBank.h"

namespace {

// Adds 1 to every byte.
class ShiftDecoder : public IBankDecoder {
 public:
  // Reads plainLength bytes one at a time and fails as soon as Get reports the source ran out;
  // each byte comes out one higher.
  bool Decode(void* dst, uint32_t plainLength, QIStream& source) override {
    auto* out = static_cast<unsigned char*>(dst);
    for (uint32_t i = 0; i < plainLength; ++i) {
      const int32_t c = source.Get();
      if (c < 0) return false;
      out[i] = static_cast<unsigned char>(c + 1);
    }
    return true;
  }
};

// The factory registered under the name "fuzz" when the target starts.
RefPtr<IBankDecoder> MakeShift() { return new ShiftDecoder(); }

// Appends v as four bytes, least significant first.
void Le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Three entries, one of them empty, in the chosen packing; with properties the bank also gets a
// prefix and a title.
std::string Written(bool lzss, bool properties) {
  BankWriter writer;
  if (properties) {
    writer.SetPrefix("data");
    writer.SetProperty("title", "game");
  }
  const auto packing = lzss ? BankWriter::Packing::Lzss : BankWriter::Packing::Stored;
  writer.AddData("Levels\\units.pak", fuzz::SampleText(700), packing, 5);
  writer.AddData("readme.txt", "hello", packing, 6);
  writer.AddData("empty", "", packing, 7);
  std::string bytes;
  writer.WriteToMemory(bytes);
  return bytes;
}

// Builds an entry table and then stores each byte one lower, so that ShiftDecoder adding one gives
// the table back; the four data bytes are lowered the same way.
std::string Enciphered() {
  std::string table;
  table += std::string("secret", 7);
  Le32(table, BankPacking::kEnciphered);
  Le32(table, 4);
  Le32(table, 0);
  Le32(table, 0);
  Le32(table, 4);
  table += std::string(21, '\0');
  std::string bytes(1, '\0');
  Le32(bytes, BankPacking::kExtension);
  bytes += std::string(16, '\0');
  // A property naming the "fuzz" scheme, so that the reader asks the registered decoder for the
  // table and entries.
  bytes += std::string("encryption\0fuzz\0\0", 17);
  Le32(bytes, static_cast<uint32_t>(table.size()));
  Le32(bytes, static_cast<uint32_t>(table.size()));
  for (char c : table) bytes.push_back(static_cast<char>(c - 1));
  for (char c : std::string("abcd")) bytes.push_back(static_cast<char>(c - 1));
  return bytes;
}

std::vector<std::string> Seeds() {
  // The all-zero seed is a short input that should fail to load.
  return {Written(false, false), Written(true, false), Written(true, true), Enciphered(),
          std::string(21, '\0')};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InstallSilentSink();
  // Registered before seeds are written, because WriteSeedsIfAsked ends the process when a seed
  // folder is set.
  RegisterEncryption("fuzz", MakeShift);
  fuzz::WriteSeedsIfAsked(Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 0xFFFFFF bytes are skipped, so the cast to uint32_t below never truncates.
  if (size > 0xFFFFFF) return 0;
  RefPtr<IFileBuffer> buffer(new FileBufferFromMemory(data, static_cast<uint32_t>(size)));
  // The low bit of the last byte picks the buffer kind, so the fuzzer reaches both from the same
  // bytes by changing one bit.
  if (size > 0 && (data[size - 1] & 1)) {
    // The same bytes seen through a range that starts 1 byte in.
    buffer = new FileBufferSub(buffer, 1, static_cast<uint32_t>(size));
  }
  QFBank bank;
  if (!bank.OpenFromBuffer(buffer) || !bank.LoadHeader()) {
    // A bank that fails to open or load must report no entries.
    GS_FUZZ_CHECK(bank.EntryCount() == 0);
    return 0;
  }
  std::vector<BankEntry> entries;
  bank.ForEachEntry([&](const BankEntry& entry) { entries.push_back(entry); });
  // Visiting every entry must give exactly EntryCount of them.
  GS_FUZZ_CHECK(static_cast<int>(entries.size()) == bank.EntryCount());
  std::vector<char> bytes;
  for (const BankEntry& entry : entries) {
    GS_FUZZ_CHECK(entry.name.Length() <= static_cast<int>(kBankMaxNameLength));
    const BankEntry found = bank.FindEntry(entry.name.Text());
    // Looking an entry up by its own name must give back the same offset and stored size.
    GS_FUZZ_CHECK(found.offset == entry.offset && found.storedSize == entry.storedSize);

    RefPtr<IFileBuffer> unpacked = bank.OpenEntryBuffer(entry.name.Text());
    // Entries whose data cannot be opened are skipped, not treated as failures.
    if (!unpacked) continue;
    const uint32_t n = unpacked->GetSize();
    // Unpacked size never exceeds the entry's size; for packed entries it must equal the recorded
    // unpacked size exactly.
    GS_FUZZ_CHECK(n <= entry.Size());
    if (entry.packing != BankPacking::kStored) GS_FUZZ_CHECK(n == entry.unpackedSize);
    bytes.resize(n);
    GS_FUZZ_CHECK(unpacked->Read(bytes.data(), 0, n) == n);

    QIFStreamB in;
    // Opens a window of the entry from byte 1, at most 7 bytes long.
    GS_FUZZ_CHECK(in.Open(bank, entry.name.Text(), 1, 7));
    char part[8];
    const int32_t got = in.Read(part, 8);
    // Asking for 8 returns min(n - 1, 7): a 5-byte entry gives 4, and an entry of 0 or 1 byte
    // gives 0.
    GS_FUZZ_CHECK(got == static_cast<int32_t>(n > 1 ? std::min<uint32_t>(n - 1, 7) : 0));
    // The window must match the whole-entry read from offset 1 on.
    GS_FUZZ_CHECK(got == 0 || std::memcmp(part, bytes.data() + 1, static_cast<size_t>(got)) == 0);
  }
  return 0;
}
