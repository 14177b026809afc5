#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QStream/QStream.h"
#include "Stringtable/Stringtable.h"

namespace {

// Hands out its bytes in windows of a fixed size, so that fields and their
// terminators fall across window boundaries.
class ChunkedStream : public QIStream {
 public:
  ChunkedStream(const std::string& bytes, uint32_t chunk) : bytes_(bytes), chunk_(chunk) {}
  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override {
    current.Reset();
    if (pos >= bytes_.size()) {
      result = StreamWindow();
      return;
    }
    uint32_t start = pos - pos % chunk_;
    uint32_t size = std::min<uint32_t>(chunk_, static_cast<uint32_t>(bytes_.size()) - start);
    result = StreamWindow(new QIStreamBufferTemp(bytes_.data() + start, size), start, size);
  }
  uint32_t GetTotalSize() override { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::string bytes_;
  uint32_t chunk_;
};

std::string Rest(QIStream& in) {
  std::string rest;
  for (int c = in.Get(); c >= 0; c = in.Get()) rest += static_cast<char>(c);
  return rest;
}

TEST(ReadCsvField, FollowsTheFieldRules) {
  const std::string longText(5000, 'x');
  const std::string cut(kCsvFieldMax, 'x');
  struct Case {
    std::string input;
    std::vector<std::string> fields;
    std::string rest;  // what is left in the stream after the fields
  } cases[] = {
      {"abc,def\n", {"abc", "def", "", ""}, "\n"},
      {"  lead,trail  \n", {"lead", "trail  "}, "\n"},
      {" \t\v\fx,", {"x"}, ""},
      {"a\r\nb", {"a", ""}, "\r\nb"},
      {",,", {"", ""}, ""},
      {"  \n", {""}, "\n"},
      {"", {"", ""}, ""},
      {"a\"b,c", {"a\"b", "c"}, ""},
      // Quoted: commas, line breaks and doubled quotes belong to the text.
      {"\"a,b\"\"c\nd\",x\n", {"a,b\"c\nd", "x"}, "\n"},
      {"\"a\r\nb\"", {"a\r\nb"}, ""},
      {"\"abc\"xyz,next", {"abc", "next"}, ""},
      {"\"abc\" junk\r\nz", {"abc", ""}, "\r\nz"},
      {"\"\",x", {"", "x"}, ""},
      {"  \"q\",", {"q"}, ""},
      {"\"open to the end", {"open to the end", ""}, ""},
      {"\"\"\"\"", {"\""}, ""},
      // A field keeps its first 4095 bytes; the next one is read whole.
      {longText + ",next\n", {cut, "next"}, "\n"},
      {"\"" + longText + "\",next", {cut, "next"}, ""},
  };
  for (const Case& c : cases) {
    for (uint32_t chunk : {1u, 3u, 4096u}) {
      ChunkedStream in(c.input, chunk);
      for (const std::string& field : c.fields)
        EXPECT_EQ(field, ReadCsvField(in).Str()) << "input: " << c.input << " chunk " << chunk;
      EXPECT_EQ(c.rest, Rest(in)) << "input: " << c.input << " chunk " << chunk;
    }
  }
}

}  // namespace
