/*
 * Tests reference counting, the windowed input stream, the growable memory output stream and the
 * error texts. An input stream reads through a current window, a shared buffer with a start
 * position and size, and calls FetchWindow for a new one only when a read leaves that window.
 * ChunkedStream drives this with small windows, so reads, seeks and line handling cross window
 * edges. The output stream writes into a buffer that doubles as needed and keeps its put position
 * apart from its length, and an input made from an output shares its buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "QStream/QStream.h"

namespace {

// A counted object that reports its destruction.
class Tracked : public RefCount {
 public:
  // destroyed points at a counter owned by the test, which must outlive the object.
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  // Called on the last release; counting here lets the tests see the object destroyed exactly
  // once.
  void Destroy() override {
    ++*destroyed_;
    delete this;
  }
  int Count() const { return RefCountValue(); }

 private:
  int* destroyed_;
};

TEST(RefPtrTest, CountsReferencesAndDestroysOnLastRelease) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  // A new object starts at count 0, and only holders add to it.
  EXPECT_EQ(object->Count(), 0);
  {
    RefPtr<Tracked> a(object);
    EXPECT_EQ(object->Count(), 1);
    RefPtr<Tracked> b = a;
    EXPECT_EQ(object->Count(), 2);
    a = a;  // self-assignment must not destroy the object
    b = b.Get();
    // Both self-assignments leave the count at 2, so the new reference is taken before the old one
    // is dropped.
    EXPECT_EQ(object->Count(), 2);
    a.Reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Count(), 1);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefPtrTest, AssignmentTakesTheNewObjectBeforeReleasingTheOld) {
  int destroyedA = 0;
  int destroyedB = 0;
  RefPtr<Tracked> p(new Tracked(&destroyedA));
  // Assigning a new raw pointer releases the old object, destroying A at once.
  p = new Tracked(&destroyedB);
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(destroyedB, 0);
  RefPtr<Tracked> q = std::move(p);
  // Moving leaves p empty and hands its reference over, so the count stays 1.
  EXPECT_FALSE(p);
  EXPECT_EQ(q->Count(), 1);
}

TEST(QIStreamBufferTest, ResizeKeepsTheFirstBytesAndZeroesTheRest) {
  RefPtr<QIStreamBuffer> b(new QIStreamBuffer(4));
  std::memcpy(b->data, "wxyz", 4);
  // With Resize(8, 3), the first 3 bytes survive and bytes 3 to 7 are zero, so the original 'z' is
  // lost too.
  b->Resize(8, 3);
  ASSERT_EQ(b->size, 8u);
  EXPECT_EQ(std::string(b->data, 8), std::string("wxy\0\0\0\0\0", 8));
  const char* before = b->data;
  b->Resize(8, 0);  // same size: nothing happens
  EXPECT_EQ(b->data, before);
  b->Resize(2, 8);  // keep is bounded by the new size
  EXPECT_EQ(std::string(b->data, 2), "wx");
}

// An input stream that hands out windows of `chunk` bytes aligned to multiples
// of chunk, and records what it is asked.
class ChunkedStream : public QIStream {
 public:
  ChunkedStream(std::string bytes, uint32_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}

  // Each window starts at pos rounded down to a multiple of chunk and holds up to chunk bytes: pos
  // 10 with chunk 7 gives [7, 14). At or past the end it returns an empty window at pos itself.
  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override {
    ++fetches;
    // Records whether the caller passed its previous buffer, then drops it, so tests can check
    // what the stream hands over.
    currentHeld.push_back(current.Get() != nullptr);
    current.Reset();
    const uint32_t size = static_cast<uint32_t>(bytes_.size());
    if (pos >= size) {
      result = StreamWindow(RefPtr<QIStreamBuffer>(new QIStreamBuffer()), pos, 0);
      return;
    }
    const uint32_t s = pos / chunk_ * chunk_;
    const uint32_t n = std::min(chunk_, size - s);
    RefPtr<QIStreamBuffer> b(new QIStreamBuffer(n));
    std::memcpy(b->data, bytes_.data() + s, n);
    result = StreamWindow(b, s, n);
  }
  uint32_t GetTotalSize() override { return static_cast<uint32_t>(bytes_.size()); }

  int fetches = 0;
  std::vector<bool> currentHeld;

 private:
  std::string bytes_;
  uint32_t chunk_;
};

// Reading an empty memory stream sets eof but not fail, and Read returns 0.
TEST(QIStreamTest, EmptyMemoryStreamMeetsTheEndWithoutFailing) {
  QIStrStream s;
  EXPECT_EQ(s.Get(), -1);
  EXPECT_TRUE(s.Eof());
  EXPECT_FALSE(s.Fail());
  EXPECT_EQ(s.GetTotalSize(), 0u);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_FALSE(s.Fail());
}

TEST(QIStreamTest, ShortReadSetsBothFlagsAndAnEmptyReadOnlyEof) {
  const char data[] = "abcd";
  char buf[16] = {};
  {
    QIStrStream s(data, 4);
    EXPECT_EQ(s.Read(buf, 10), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_TRUE(s.Eof());
    EXPECT_TRUE(s.Fail());
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_TRUE(s.Fail());
  }
  {
    QIStrStream s(data, 4);
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_FALSE(s.Eof());
    EXPECT_FALSE(s.Fail());
    // Get at the end returns -1 and sets eof only, unlike a short Read.
    EXPECT_EQ(s.Get(), -1);
    EXPECT_TRUE(s.Eof());
    EXPECT_FALSE(s.Fail());
  }
  {
    // Nothing at all left: only eof.
    QIStrStream s(data, 4);
    s.SeekG(4u);
    EXPECT_EQ(s.Read(buf, 3), 0);
    EXPECT_TRUE(s.Eof());
    EXPECT_FALSE(s.Fail());
  }
}

TEST(QIStreamTest, ReadAndGetCrossWindowsAndFetchOncePerWindow) {
  std::string bytes;
  for (int i = 0; i < 25; ++i) bytes += static_cast<char>('A' + i);
  ChunkedStream s(bytes, 7);
  EXPECT_EQ(s.Get(), 'A');
  char buf[32] = {};
  // Reading positions 1 to 20 needs the windows at 0, 7 and 14, each fetched once.
  EXPECT_EQ(s.Read(buf, 20), 20);
  EXPECT_EQ(std::string(buf, 20), bytes.substr(1, 20));
  EXPECT_EQ(s.TellG(), 21u);
  EXPECT_EQ(s.fetches, 3);  // windows at 0, 7 and 14
  // Position 21 needs the window [21, 25), whose four bytes end the data, so this Read is short
  // and sets both flags.
  EXPECT_EQ(s.Read(buf, 20), 4);
  EXPECT_EQ(std::string(buf, 4), "VWXY");
  EXPECT_TRUE(s.Eof());
  EXPECT_TRUE(s.Fail());
  // The old window's buffer is handed to every fetch after the first.
  EXPECT_FALSE(s.currentHeld[0]);
  EXPECT_TRUE(s.currentHeld[1]);
}

TEST(QIStreamTest, UngetStaysInsideTheWindow) {
  ChunkedStream s("abcdef", 3);
  EXPECT_EQ(s.Get(), 'a');
  s.Unget();
  EXPECT_EQ(s.Get(), 'a');
  s.Get();
  s.Get();
  // 'd' is at 3, the start of the second window, so the read position inside that window becomes
  // 1.
  EXPECT_EQ(s.Get(), 'd');  // new window [3, 6)
  s.Unget();
  s.Unget();  // readPos is 0: nothing
  EXPECT_EQ(s.Get(), 'd');
}

TEST(QIStreamTest, SeekGClampsToTheEnd) {
  const char data[] = "0123456789";
  QIStrStream s(data, 10);
  // Positions past the end are clamped to the size, 10.
  s.SeekG(100u);
  EXPECT_EQ(s.TellG(), 10u);
  EXPECT_EQ(s.Get(), -1);
  // The second argument picks the base: 2 the end, 1 the current position, 0 the start. After
  // reading '7' the position is 8, so -4 lands on '4'.
  s.SeekG(-3, 2);
  EXPECT_EQ(s.TellG(), 7u);
  EXPECT_EQ(s.Get(), '7');
  s.SeekG(-4, 1);
  EXPECT_EQ(s.Get(), '4');
  s.SeekG(2, 0);
  EXPECT_EQ(s.Get(), '2');
}

TEST(QIStreamTest, SeekGInsideTheWindowKeepsTheFlags) {
  const char data[] = "0123456789";
  QIStrStream s(data, 10);
  // Seeking within the current window moves the position but leaves eof as it was.
  s.SeekG(10u);
  EXPECT_EQ(s.Get(), -1);
  ASSERT_TRUE(s.Eof());
  s.SeekG(0u);  // inside the memory stream's one window
  EXPECT_TRUE(s.Eof());
  EXPECT_EQ(s.Get(), '0');
  s.SeekG(10u);  // the end of the window counts as inside
  EXPECT_EQ(s.TellG(), 10u);
  EXPECT_TRUE(s.Eof());
}

TEST(QIStreamTest, SeekGOutsideTheWindowClearsTheFlagsAndRefetches) {
  ChunkedStream s("abcdefghij", 4);
  char buf[16];
  EXPECT_EQ(s.Read(buf, 16), 10);
  ASSERT_TRUE(s.Eof() && s.Fail());
  s.SeekG(1u);  // the stream now holds the empty window at 10
  EXPECT_FALSE(s.Eof());
  EXPECT_FALSE(s.Fail());
  EXPECT_EQ(s.TellG(), 1u);
  const int before = s.fetches;
  // The refetch happens on the next Get rather than at the seek.
  EXPECT_EQ(s.Get(), 'b');
  EXPECT_EQ(s.fetches, before + 1);
  // The empty window's buffer survives the seek and reaches the fetch.
  EXPECT_TRUE(s.currentHeld.back());
  s.SeekG(3u);  // end of the window [0, 4) counts as inside
  EXPECT_EQ(s.fetches, before + 1);
  EXPECT_EQ(s.Get(), 'd');
}

struct LineCase {
  const char* name;
  std::string input;
  uint32_t chunk;
  bool result;
  int next;  // Get after the call
};

// Each case checks what SkipLine consumes. CR followed by LF takes both, even across a window
// edge. LF followed by CR takes only the LF, and with no terminator it returns false at the end.
TEST(QIStreamTest, SkipLineTerminators) {
  const LineCase cases[] = {
      {"crlf", "a\r\nb", 16, true, 'b'},      {"crlf split over windows", "a\r\nb", 2, true, 'b'},
      {"lone cr", "a\rb", 16, true, 'b'},     {"lone cr at a window end", "a\rb", 2, true, 'b'},
      {"lf", "a\nb", 1, true, 'b'},           {"lf cr", "a\n\rb", 16, true, '\r'},
      {"cr at the end", "a\r", 16, true, -1}, {"no terminator", "abc", 16, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedStream s(c.input, c.chunk);
    EXPECT_EQ(s.SkipLine(), c.result);
    EXPECT_EQ(s.Get(), c.next);
  }
}

// ReadLine keeps at most max - 1 characters plus a terminating zero and discards the rest of the
// line with its terminator. A max of 0 sets no limit, and a line ended by the input returns false
// yet is still stored. Each case runs with windows of 1, 3 and 64 bytes.
TEST(QIStreamTest, ReadLineTerminatorsAndTruncation) {
  struct Case {
    const char* name;
    std::string input;
    int32_t max;
    bool result;
    std::string line;
    int next;
  };
  const Case cases[] = {
      {"truncated at max", "abcdef\nxy", 4, true, "abc", 'x'},
      {"exactly max - 1", "abc\nxy", 4, true, "abc", 'x'},
      {"truncated, crlf", "abcdef\r\nxy", 4, true, "abc", 'x'},
      {"crlf", "ab\r\ncd", 100, true, "ab", 'c'},
      {"lone cr", "ab\rcd", 100, true, "ab", 'c'},
      {"empty line", "\nz", 100, true, "", 'z'},
      {"last line unterminated", "last", 100, false, "last", -1},
      {"truncated last line", "abcdef", 4, false, "abc", -1},
      {"no limit", std::string(300, 'q') + "\n!", 0, true, std::string(300, 'q'), '!'},
  };
  for (const auto& c : cases) {
    for (uint32_t chunk : {1u, 3u, 64u}) {
      SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk));
      ChunkedStream s(c.input, chunk);
      // buf is prefilled with '#' so a missing terminating zero would show in the compared string.
      std::vector<char> buf(400, '#');
      EXPECT_EQ(s.ReadLine(buf.data(), c.max), c.result);
      EXPECT_EQ(std::string(buf.data()), c.line);
      EXPECT_EQ(s.Get(), c.next);
    }
  }
}

TEST(QIStreamTest, ReadLineReadsSuccessiveLines) {
  const std::string text = "one\r\ntwo\rthree\nfour";
  QIStrStream s(text.data(), static_cast<uint32_t>(text.size()));
  char buf[16];
  std::vector<std::string> lines;
  while (s.ReadLine(buf, sizeof buf)) lines.push_back(buf);
  // The last line comes back with false, so it is added after the loop.
  lines.push_back(buf);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(QIStreamTest, CopyToMovesTheRestOfTheStream) {
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
  ChunkedStream in(bytes, 1000);
  in.SeekG(5u);
  QOStrStream out;
  // CopyTo writes from the current position to the end, across all ten 1000-byte windows.
  in.CopyTo(out);
  ASSERT_EQ(out.Length(), 9995u);
  EXPECT_EQ(std::string(out.Data(), out.Length()), bytes.substr(5));
}

TEST(QOStreamTest, WriteGrowsByDoubling) {
  QOStrStream out;
  // Capacity starts at 65536, so 70000 bytes need one doubling, to 131072.
  EXPECT_EQ(out.Capacity(), 65536u);
  std::string bytes(70000, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  EXPECT_EQ(out.Write(bytes.data(), 70000), 70000u);
  EXPECT_EQ(out.Capacity(), 131072u);
  EXPECT_EQ(out.Length(), 70000u);
  EXPECT_EQ(std::string(out.Data(), out.Length()), bytes);
  // A write far beyond the capacity doubles as often as needed.
  std::string big(300000, 'z');
  out.Write(big.data(), static_cast<int32_t>(big.size()));
  // 370000 bytes need two more doublings: 262144, then 524288.
  EXPECT_EQ(out.Capacity(), 524288u);
  EXPECT_EQ(out.Length(), 370000u);
  EXPECT_EQ(std::string(out.Data(), 70000), bytes);
}

TEST(QOStreamTest, PutOnAFullBufferDoublesOnce) {
  QOStrStream out;
  std::string fill(65536, 'f');
  out.Write(fill.data(), 65536);
  EXPECT_EQ(out.Capacity(), 65536u);
  // Put returns 65537, and the first byte past a full buffer doubles its capacity.
  EXPECT_EQ(out.Put('!'), 65537u);
  EXPECT_EQ(out.Capacity(), 131072u);
  EXPECT_EQ(out.Data()[65536], '!');
  EXPECT_EQ(out.Data()[65535], 'f');
}

TEST(QOStreamTest, SeekPBackPatchesWithoutChangingTheLength) {
  QOStrStream out;
  out.WriteText("0123456789");
  out.SeekP(0u);
  // Writing inside the written bytes overwrites them; the length stays the larger of its old value
  // and the put position.
  EXPECT_EQ(out.Write("abc", 3), 3u);
  EXPECT_EQ(out.Length(), 10u);
  EXPECT_EQ(out.TellP(), 3u);
  EXPECT_EQ(std::string(out.Data(), out.Length()), "abc3456789");
  // From the end, 10 - 2 = 8 gets 'Y' and moves to 9; from there, 9 - 5 = 4 gets 'X'.
  out.SeekP(-2, 2);
  out.Put('Y');
  out.SeekP(-5, 1);
  out.Put('X');
  EXPECT_EQ(std::string(out.Data(), out.Length()), "abc3X567Y9");
}

TEST(QOStreamTest, SeekPPastTheEndLeavesZeroBytesInTheGap) {
  QOStrStream out;
  out.WriteText("ab");
  out.SeekP(100000u);  // beyond the capacity: the next write grows the buffer
  out.Put('z');
  ASSERT_EQ(out.Length(), 100001u);
  EXPECT_EQ(out.Data()[100000], 'z');
  EXPECT_EQ(out.Data()[0], 'a');
  // Bytes between the old length 2 and the new write read as zero.
  EXPECT_EQ(std::string(out.Data() + 2, 5), std::string(5, '\0'));
}

TEST(QIStrStreamTest, SetFromSharesTheOutputBufferBeyondItsLifetime) {
  QIStrStream in;
  {
    QOStrStream out;
    out.WriteText("hello\nworld");
    in.SetFrom(out);
    // The window holds a third reference to the same buffer.
    StreamWindow w = out.Window();
    EXPECT_EQ(w.buffer->RefCountValue(),
              3);  // out, in and w: shared, not copied
  }
  // After out is gone, in still reads its 11 bytes.
  EXPECT_EQ(in.GetTotalSize(), 11u);
  char buf[16];
  EXPECT_TRUE(in.ReadLine(buf, sizeof buf));
  EXPECT_STREQ(buf, "hello");
  // The unterminated "world" returns false but is still stored.
  EXPECT_FALSE(in.ReadLine(buf, sizeof buf));
  EXPECT_STREQ(buf, "world");
}

TEST(LSErrorTextTest, TextsAndTheDiagnosticForValuesWithoutText) {
  EXPECT_STREQ(LSErrorText(LSNoError), "No error");
  EXPECT_STREQ(LSErrorText(LSBadFile), "Bad file (CRC, ...)");
  EXPECT_STREQ(LSErrorText(LSDiskFull), "No such file");
  EXPECT_STREQ(LSErrorText(LSNoEntry), "No entry");
  EXPECT_STREQ(LSErrorText(LSUnknownError), "Unknown error");
  CapturingAppFrame capture;
  // Codes 11, 99 and -1 have no text: each returns "Unknown error" and writes one diagnostic, and
  // Clear resets the capture before each code.
  for (int32_t code : {11, 99, -1}) {
    capture.Clear();
    EXPECT_STREQ(LSErrorText(code), "Unknown error");
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"QStream/qstream(68) : LSError"}));
  }
  capture.Clear();
  // LSAccessDenied has its own text, so no diagnostic is written.
  LSErrorText(LSAccessDenied);
  EXPECT_TRUE(capture.lines.empty());
}

}  // namespace
