/*
 * Checks the gzip reading stream QIGzStream over in-memory input. It must unpack what zlib,
 * gzwrite, GNU gzip and Python produce, and follow the member framing: header flags, several
 * members and trailing bytes. Non-gzip input must pass through unchanged, and damage must show as
 * LSBadFile with fail and IsDamaged set. Members are also built here field by field from raw
 * deflate data, so each header flag, cut and corruption lands exactly where wanted. ReadAll pulls
 * bytes one Get at a time and records the end state, which ExpectClean and ExpectDamaged compare
 * with the two possible outcomes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "QStream/GzStream.h"
#include "support/TempDir.h"

namespace {

// --- producers ---------------------------------------------------------------

std::string Payload(size_t n, uint32_t seed) {
  // Repeated words compress well and runs of 64 random bytes do not, so both kinds of deflate
  // block appear.
  static const char* const words[] = {"copy ", "the ",   "files ", "of ",
                                      "the ",  "game\n", "log ",   "undo "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    // About one round in four adds a random run.
    if (rng() % 4 == 0) {
      for (int i = 0; i < 64; ++i) s.push_back(static_cast<char>(rng()));
    } else {
      s += words[rng() % 8];
    }
  }
  // The last word may overshoot, so the string is cut to exactly n.
  s.resize(n);
  return s;
}

// zlib's own gzip wrapper (window bits 15 + 16).
std::string ZlibGzip(const std::string& data, int level, int strategy) {
  z_stream zs{};
  // Window bits 15 + 16 ask zlib for its gzip header and trailer; the output is sized by
  // deflateBound plus a margin so one Z_FINISH call ends the stream.
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, strategy), Z_OK);
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  // Negative window bits give bare deflate data without header or trailer, which Member frames
  // itself.
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void PutLong(std::string& s, uint32_t v) {
  // Little-endian, the byte order of the gzip time field and trailer.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Flag bits of a member's fourth header byte.
enum : int { kHcrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10 };

// A member written field by field, so that every header flag can be set.
std::string Member(const std::string& data, int flags = 0, int method = 8) {
  // Magic, method and flags; method 9 and a reserved flag bit are both treated as damage.
  std::string m = {'\x1F', '\x8B', static_cast<char>(method), static_cast<char>(flags)};
  PutLong(m, 0x5F000000);  // time
  m += '\x00';             // extra flags
  m += '\x03';             // operating system
  if (flags & kExtra) {
    // The extra field holds the two magic bytes, so the reader must skip it by its length, written
    // in two bytes low first, rather than look for a header inside it.
    const std::string extra = std::string("AB\x04\x00", 4) + std::string("\x00\x1F\x8B\xFF", 4);
    m += static_cast<char>(extra.size());
    m += '\x00';
    m += extra;
  }
  if (flags & kName) m += std::string("payload.bin") + '\0';
  if (flags & kComment) m += std::string("made for the test, \xFF included") + '\0';
  // The header CRC is the low 16 bits of the CRC of every header byte before it, low byte first.
  if (flags & kHcrc) {
    const uint32_t crc = Crc(m);
    m += static_cast<char>(crc);
    m += static_cast<char>(crc >> 8);
  }
  m += RawDeflate(data);
  // Trailer: the CRC of the unpacked data, then its length.
  PutLong(m, Crc(data));
  PutLong(m, static_cast<uint32_t>(data.size()));
  return m;
}

// --- reading -----------------------------------------------------------------

struct Outcome {
  std::string data;
  bool eof = false;
  bool fail = false;
  LSError error = LSNoError;
  bool damaged = false;
};

// Byte by byte to the end, so that the flags at the end are the stream's own
// (a short Read sets fail by itself).
Outcome ReadAll(const std::string& packed) {
  QIGzStream gz(new QIStrStream(packed.data(), static_cast<uint32_t>(packed.size())));
  Outcome o;
  // Negative values end the loop; bytes come as 0..255.
  for (int32_t c = gz.Get(); c >= 0; c = gz.Get()) o.data.push_back(static_cast<char>(c));
  EXPECT_EQ(gz.Get(), -1) << "the end stays the end";
  o.eof = gz.Eof();
  o.fail = gz.Fail();
  o.error = gz.GetError();
  o.damaged = gz.IsDamaged();
  return o;
}

void ExpectClean(const Outcome& o, const std::string& expected) {
  // Comparing with EXPECT_TRUE and printing only the sizes keeps whole payloads out of a failure
  // message.
  EXPECT_TRUE(o.data == expected) << "got " << o.data.size() << " bytes, want " << expected.size();
  EXPECT_TRUE(o.eof);
  EXPECT_FALSE(o.fail);
  EXPECT_EQ(o.error, LSNoError);
  EXPECT_FALSE(o.damaged);
}

void ExpectDamaged(const Outcome& o, const std::string& expected) {
  EXPECT_TRUE(o.data == expected) << "got " << o.data.size() << " bytes, want " << expected.size();
  EXPECT_TRUE(o.eof);
  EXPECT_TRUE(o.fail);
  EXPECT_EQ(o.error, LSBadFile);
  EXPECT_TRUE(o.damaged);
}

// --- tests -------------------------------------------------------------------

TEST(GzStreamTest, UnpacksWhatZlibMakesAtEveryLevelAndStrategy) {
  const std::string data = Payload(300000, 1);
  struct Setting {
    int level;
    int strategy;
  };
  // Level 0 stores blocks, Z_HUFFMAN_ONLY and Z_RLE limit matching, and Z_FIXED forces fixed
  // codes, so every block type is met.
  const Setting settings[] = {{0, Z_DEFAULT_STRATEGY},
                              {1, Z_DEFAULT_STRATEGY},
                              {6, Z_DEFAULT_STRATEGY},
                              {9, Z_DEFAULT_STRATEGY},
                              {6, Z_FILTERED},
                              {6, Z_HUFFMAN_ONLY},
                              {6, Z_RLE},
                              {6, Z_FIXED}};
  for (const Setting& s : settings) {
    SCOPED_TRACE("level " + std::to_string(s.level) + " strategy " + std::to_string(s.strategy));
    ExpectClean(ReadAll(ZlibGzip(data, s.level, s.strategy)), data);
  }
}

TEST(GzStreamTest, UnpacksAFileWrittenWithGzwrite) {
  TempDir dir;
  const std::string path = dir.File("written.gz");
  const std::string data = Payload(100000, 2);
  gzFile f = gzopen(path.c_str(), "wb9");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(gzwrite(f, data.data(), static_cast<unsigned>(data.size())),
            static_cast<int>(data.size()));
  // gzclose must succeed so that the trailer is in the file before it is read.
  ASSERT_EQ(gzclose(f), Z_OK);
  ExpectClean(ReadAll(dir.Read("written.gz")), data);
}

struct FramingCase {
  const char* name;
  std::string input;
  std::string expected;
  bool damaged;
};

// Non-gzip input passes through unchanged, including input whose first byte matches the magic but
// whose second does not. Bytes after a complete member that do not start a header are also
// delivered as they are.
std::vector<FramingCase> FramingCases() {
  const std::string a = Payload(70000, 3);
  const std::string b = Payload(1000, 4);
  const std::string ma = Member(a);
  const std::string mb = Member(b);
  std::string badCrc = ma;
  // The trailer is the last 8 bytes, so size - 8 is the low byte of the stored CRC; flipping one
  // bit makes the check fail.
  badCrc[badCrc.size() - 8] ^= 0x01;
  std::string reserved = Member(b);
  // 0x20 is a reserved flag bit.
  reserved[3] = 0x20;
  std::string flipped = ma;
  for (size_t i = 100; i < 140; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  std::string cutAll = mb;
  // Dropping 4 bytes removes the length field, leaving the data and its CRC whole.
  cutAll.resize(cutAll.size() - 4);
  // Cuts: 7 bytes end inside the 10-byte fixed header, 14 end inside the name before its
  // terminator, size - 6 keeps 2 of the 4 CRC bytes, and 10 bytes of a second member are a header
  // with no data. A lone magic byte is damage, while data of members before the damage is still
  // delivered.
  return {
      {"Empty", "", "", false},
      {"NotGzip", "plain bytes, stored under a .gz name", "plain bytes, stored under a .gz name",
       false},
      {"OneByteNotGzip", "A", "A", false},
      {"MagicThenOther",
       "\x1F"
       "A rest",
       "\x1F"
       "A rest",
       false},
      {"TwoMembers", ma + mb, a + b, false},
      {"MemberThenGarbage", mb + "not a header", b + "not a header", false},
      {"ExtraField", Member(b, kExtra), b, false},
      {"Name", Member(b, kName), b, false},
      {"Comment", Member(b, kComment), b, false},
      {"HeaderCrc", Member(b, kHcrc), b, false},
      {"NameAndHeaderCrc", Member(b, kName | kHcrc), b, false},
      {"AllFlags", Member(b, kExtra | kName | kComment | kHcrc), b, false},
      {"EmptyMember", Member(""), "", false},
      {"MembersAroundEmpty", mb + Member("") + mb, b + b, false},
      // Damage: the bytes unpacked before it are delivered, nothing after it.
      {"BadCrc", badCrc + mb, a, true},
      {"Method9", Member(b, 0, 9), "", true},
      {"ReservedFlag", reserved, "", true},
      {"HeaderCut", ma.substr(0, 7), "", true},
      {"NameCut", Member(b, kName).substr(0, 14), "", true},
      {"LoneMagicByte", "\x1F", "", true},
      {"CrcCut", ma.substr(0, ma.size() - 6), a, true},
      {"LengthCut", cutAll, b, true},
      {"SecondMemberHeaderOnly", mb + Member(b).substr(0, 10), b, true},
  };
}

TEST(GzStreamTest, FollowsTheGzipFramingAndShowsDamage) {
  for (const FramingCase& c : FramingCases()) {
    SCOPED_TRACE(c.name);
    const Outcome o = ReadAll(c.input);
    if (c.damaged) {
      ExpectDamaged(o, c.expected);
    } else {
      ExpectClean(o, c.expected);
    }
  }
}

TEST(GzStreamTest, CutOrBrokenDeflateDataShowsDamage) {
  const std::string data = Payload(200000, 5);
  const std::string packed = Member(data);
  std::string flipped = packed;
  // 64 bytes in the middle of the member are XORed with 0x5A; the other input keeps only the first
  // half of the member.
  for (size_t i = packed.size() / 2; i < packed.size() / 2 + 64; ++i) {
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  }
  const std::string inputs[] = {packed.substr(0, packed.size() / 2), flipped};
  for (const std::string& input : inputs) {
    const Outcome o = ReadAll(input);
    EXPECT_NE(o.data, data);
    EXPECT_TRUE(o.eof);
    EXPECT_TRUE(o.fail);
    EXPECT_EQ(o.error, LSBadFile);
    EXPECT_TRUE(o.damaged);
  }
  // Cut data gives exactly what could be unpacked before the cut.
  const std::string cut = ReadAll(inputs[0]).data;
  EXPECT_GT(cut.size(), 0u);
  EXPECT_TRUE(data.compare(0, cut.size(), cut) == 0);
}

TEST(GzStreamTest, DamageIsKnownAsSoonAsItIsFound) {
  // Byte 2 is the method, 9 here; it is found while the stream is built, before any read.
  QIGzStream gz(new QIStrStream("\x1F\x8B\x09\x00", 4));
  EXPECT_TRUE(gz.IsDamaged());  // method 9, found by the first header check
  const std::string plain = "text";
  QIGzStream clear(new QIStrStream(plain.data(), 4));
  EXPECT_FALSE(clear.IsDamaged());
  // Input that is not gzip is passed through as is, which IsTransparent reports.
  EXPECT_TRUE(clear.IsTransparent());
}

// An inner stream whose source breaks after its first bytes.
class BreakingStream : public QIStrStream {
 public:
  using QIStrStream::QIStrStream;
  // Marks the inner stream as failed on each fetch while still delivering the bytes, so the gzip
  // stream sees data and an error together.
  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override {
    error = LSDiskError;
    QIStrStream::FetchWindow(result, current, pos);
  }
};

TEST(GzStreamTest, FailedInnerReadIsDamage) {
  const std::string data = Payload(100000, 6);
  const std::string packed = Member(data);
  // Even input that would pass through as plain text counts as damage once the inner stream
  // reports a failure.
  for (const std::string& input : {packed.substr(0, 5000), std::string("not gzip at all")}) {
    QIGzStream gz(new BreakingStream(input.data(), static_cast<uint32_t>(input.size())));
    while (gz.Get() >= 0) {
    }
    EXPECT_TRUE(gz.IsDamaged());
    EXPECT_TRUE(gz.Fail());
    EXPECT_EQ(gz.GetError(), LSBadFile);
  }
}

TEST(GzStreamTest, LargeReadsAcrossBlocksMatchByteReads) {
  const std::string data = Payload(3u << 20, 7);
  // 3 MiB in one member, then a second small member.
  const std::string packed = ZlibGzip(data, 6, Z_DEFAULT_STRATEGY) + ZlibGzip("tail", 1, 0);
  QIGzStream gz(new QIStrStream(packed.data(), static_cast<uint32_t>(packed.size())));
  std::string out(data.size() + 4 + 100, '\0');
  size_t got = 0;
  // Odd sizes so that reads straddle blocks and the member boundary.
  const int32_t sizes[] = {1, 70001, 262144, 3, 65536, 1000000};
  for (int i = 0;; ++i) {
    // out has 100 spare bytes, so a correct stream ends with a short read before n can reach 0; a
    // zero n would mean more output than both members hold.
    const int32_t n = std::min<int32_t>(sizes[i % 6], static_cast<int32_t>(out.size() - got));
    ASSERT_GT(n, 0) << "more data than expected";
    const int32_t k = gz.Read(&out[got], n);
    got += static_cast<size_t>(k);
    // A short read marks the end.
    if (k < n) break;
  }
  out.resize(got);
  EXPECT_TRUE(out == data + "tail");
  // TellG counts the unpacked bytes of both members.
  EXPECT_EQ(gz.TellG(), data.size() + 4);
  EXPECT_EQ(gz.GetError(), LSNoError);
  EXPECT_FALSE(gz.IsDamaged());
  // The unpacked size is not known ahead, so the total size is 0.
  EXPECT_EQ(gz.GetTotalSize(), 0u);
}

// --- producers outside this program, where the machine has them ----------------

// Only natively: a Windows build (run under Wine) has neither tool.
bool HaveTool(const char* name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  // command -v exits with 0 only when the shell finds the tool; its output is discarded.
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

TEST(GzStreamTest, UnpacksWhatGnuGzipMakes) {
  if (!HaveTool("gzip")) GTEST_SKIP() << "gzip is not installed";
  TempDir dir;
  const std::string data = Payload(500000, 8);
  const std::string in = dir.Write("payload.bin", data);
  for (int level : {1, 6, 9}) {
    SCOPED_TRACE(level);
    const std::string out = dir.File("payload" + std::to_string(level) + ".gz");
    // -c keeps the original name in the header (FNAME).
    const std::string cmd = "gzip -" + std::to_string(level) + " -c '" + in + "' > '" + out + "'";
    // The shell must exit with 0; the paths are single-quoted.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ExpectClean(ReadAll(dir.Read("payload" + std::to_string(level) + ".gz")), data);
  }
}

TEST(GzStreamTest, UnpacksWhatPythonMakes) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const std::string data = Payload(200000, 9);
  const std::string in = dir.Write("payload.bin", data);
  const std::string out = dir.File("py.gz");
  // Two members, the first with a file name.
  const std::string script =
      "import gzip,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "f=open(sys.argv[2],'wb')\n"
      "g=gzip.GzipFile(filename='payload.bin',mode='wb',fileobj=f,compresslevel=9)\n"
      "g.write(d);g.close()\n"
      "f.write(gzip.compress(d[:1000],1));f.close()\n";
  const std::string scriptPath = dir.Write("make.py", script);
  const std::string cmd = "python3 '" + scriptPath + "' '" + in + "' '" + out + "'";
  // A failing script, such as one without the gzip module, skips the test rather than failing it.
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "python3 has no gzip module";
  // The file holds a named member with all the data and a second member with its first 1000 bytes.
  ExpectClean(ReadAll(dir.Read("py.gz")), data + data.substr(0, 1000));
}

}  // namespace

// Found by fuzzing: input on which inflate took bytes without giving any
// output once the whole input was in, so a read ended the data early and the
// next read went on with more.
TEST(GzStreamTest, EndOfDataIsFinal) {
  const unsigned char bytes[] = {0x1f, 0x8b, 0x08, 0x1e, 0x00, 0x41, 0x00, 0x00, 0x80, 0x03, 0x04,
                                 0x00, 0x5b, 0x00, 0x00, 0x1e, 0x00, 0x41, 0x00, 0x00, 0x80, 0x03,
                                 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6d, 0x51, 0x00, 0x00};
  std::string byRead;
  {
    QIGzStream gz(new QIStrStream(bytes, sizeof bytes));
    char buffer[64];
    // Reading 3 bytes at a time must stop only at the true end: once a read returns nothing, Eof
    // is set and no later Get yields more.
    for (int32_t got; (got = gz.Read(buffer, 3)) > 0;)
      byRead.append(buffer, static_cast<size_t>(got));
    EXPECT_TRUE(gz.Eof());
    EXPECT_EQ(gz.Get(), -1) << "nothing follows the end";
  }
  std::string byGet;
  QIGzStream gz(new QIStrStream(bytes, sizeof bytes));
  for (int c; (c = gz.Get()) >= 0;) byGet += static_cast<char>(c);
  // Small reads and single Gets must deliver the same bytes, so neither way ends early.
  EXPECT_EQ(byRead, byGet);
}
