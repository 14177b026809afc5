// The string table's parser on arbitrary bytes: the field reader alone, then
// the whole table parse. Fields never exceed their cap, every field read makes
// progress, and every key the parse kept is found again.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Stringtable/Stringtable.h"

namespace {

const char* const kLanguages[] = {"English", "German", "", "czech"};

std::vector<std::string> Seeds() {
  return {
      std::string("\0", 1) +
          "junk\nLANGUAGE,English,German\nKEY1,a,b\nKEY2\ncomment,x\n\"Q,1\",\"a\"\"b\nc\"x,y\n"
          "key1,dup\r\nK3,  lead,trail  \rK4,\"open",
      std::string("\1", 1) + "language,German\n,empty\nCOMMENT,z\nLANGUAGE,again\n",
      std::string("\2", 1) + "LANGUAGE\nA,B\n" + std::string(5000, 'x') + ",after\n",
      std::string("\3", 1) + "\"LANGUAGE\" tail,\"Czech\"\nK,\"\"\"\"\n",
  };
}

}  // namespace

GS_FUZZ_INITIALIZE_WITH_SEEDS(Seeds())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  SetStringtableLanguage(kLanguages[data[0] % 4]);
  const uint8_t* text = data + 1;
  const uint32_t length = static_cast<uint32_t>(size - 1);

  QIStrStream fields(text, length);
  while (!fields.Eof()) {
    const uint32_t before = fields.TellG();
    SharedString field = ReadCsvField(fields);
    GS_FUZZ_CHECK(field.Length() <= kCsvFieldMax);
    // A field stops only at a line end it leaves in the stream.
    if (fields.TellG() == before && !fields.Eof()) fields.SkipLine();
  }

  QIStrStream in(text, length);
  AddStringtable("fuzz", in, 0.0f, true);
  GS_FUZZ_CHECK(StringtableList().size() == 1);
  const Stringtable& table = *StringtableList()[0];
  table.ForEachEntry([](const Stringtable::Entry& entry) {
    GS_FUZZ_CHECK(!entry.key.Empty());
    GS_FUZZ_CHECK(entry.key.Length() <= kCsvFieldMax && entry.value.Length() <= kCsvFieldMax);
    SharedString found;
    GS_FUZZ_CHECK(TryFindLocalizedString(entry.key.Text(), found));
  });
  ClearStringtables();
  return 0;
}
