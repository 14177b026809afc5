// The preprocessor on arbitrary bytes, read from memory as the file "main"
// beside a small file it may include, and its output through the string
// table's parser: the way every table file travels. Runaway input must end
// with an error, and the output stays within what the input and the expansion
// limit allow.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PreprocC/Preproc.h"
#include "Stringtable/Stringtable.h"

namespace {

constexpr size_t kExpansionLimit = 1 << 20;

class MemoryFiles : public IEntrySource {
 public:
  std::map<std::string, std::string> files;
  bool EntryExists(const char* name) override { return files.count(name) > 0; }
  std::unique_ptr<QIStream> OpenEntry(const char* name) override {
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return std::make_unique<QIStrStream>(it->second.data(),
                                         static_cast<uint32_t>(it->second.size()));
  }
};

const char kIncluded[] = "#define NAME Game\n#define Q(a) #a\n#ifndef X\n#define X 1\n#endif\n";

std::string Utf16Le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  bytes += "\x3D\xD8\x00\xDE";  // a surrogate pair
  return bytes;
}

std::vector<std::string> Seeds() {
  const std::string table =
      "// table\n#include \"inc\"\nLANGUAGE,English\nK1,NAME Setup\nK2,\"http://x\",Q(hi)\n"
      "/* block\ncomment */K3,__LINE__ __FILE__\n#ifdef X\nK4,x\n#else\nK4,y\n#endif\n"
      "#define F(a,b) a##b\nK5,F(1,2) F(1) F\nK6,a\\\nb\n#undef X\n";
  return {
      table,
      "\xEF\xBB\xBF" + table,
      Utf16Le("LANGUAGE,English\r\nK,v\r\n"),
      "\xFE\xFF\0L\0A",
      "#define A B B\n#define B C C\n#define C A\nA\n#include <inc>\n#ifdef\n",
      "#ifndef A\n#ifdef B\n#else\n#else\n",
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InstallSilentSink();
  fuzz::WriteSeedsIfAsked(Seeds());
  SetStringtableLanguage("English");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFiles files;
  files.files["main"] = std::string(reinterpret_cast<const char*>(data), size);
  files.files["inc"] = kIncluded;
  // Lets the input include itself, to reach the nesting limit.
  files.files["self"] = files.files["main"];

  QOStrStream out;
  BankPreprocessor preproc(files);
  preproc.SetExpansionLimit(kExpansionLimit);
  const bool ok = preproc.Process(out, "main");
  if (!ok) {
    const int32_t e = preproc.Error();
    GS_FUZZ_CHECK(e == 0 || e == 1 || e == 2 || e == 4 || e == 6 || e == 7 || e == 11 || e == 12 ||
                  e == 13);
  }
  // Text read from the files (UTF-16 grows by half at most, and a file may
  // be included up to the nesting limit), the line feeds that stand in for
  // comments and continuations, and what the macros made.
  const size_t readable = (2 * size + sizeof kIncluded) * (Preproc::kMaxDepth + 1);
  GS_FUZZ_CHECK(out.Length() <= readable + kExpansionLimit);

  QIStrStream in;
  in.SetFrom(out);
  AddStringtable("fuzz", in, 0.0f, true);
  ClearStringtables();
  return 0;
}
