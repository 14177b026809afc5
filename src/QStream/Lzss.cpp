#include "QStream/Lzss.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/AppFrame.h"

namespace {

// The decoder's diagnostics keep the source positions packagers know them by.
constexpr const char* kSourceFile = "QStream/ssCompress";
constexpr int kLineFlagRead = 118;
constexpr int kLineLiteralRead = 126;
constexpr int kLineMatchRead = 143;
constexpr int kLineOverflow = 156;
constexpr int kLineEndOfStream = 176;
constexpr int kLineChecksum = 181;

constexpr uint32_t kMask = LzssCoder::kWindowSize - 1;

bool Report(int line, const char* message) {
  GAppFrame()->ErrorAt(kSourceFile, line, message);
  return false;
}

// Where decoded bytes go.
struct MemorySink {
  static constexpr bool kCheckOverflow = true;
  unsigned char* p;
  void Byte(unsigned char c) { *p++ = c; }
};

struct StreamSink {
  static constexpr bool kCheckOverflow = true;
  QOStream& out;
  void Byte(unsigned char c) { out.Put(static_cast<char>(c)); }
};

// Skipping writes nothing, so a match running past the length does no harm
// and is not checked.
struct NullSink {
  static constexpr bool kCheckOverflow = false;
  void Byte(unsigned char) {}
};

}  // namespace

LzssCoder::LzssCoder() = default;
LzssCoder::~LzssCoder() = default;

template <class Sink>
bool LzssCoder::DecodeWith(Sink& sink, int32_t length, QIStream& in) {
  if (length < 1) return true;
  std::memset(window_, kInitialByte, kStartPos);
  // A valid stream never reads these before writing them; zero keeps a
  // damaged one deterministic.
  std::memset(window_ + kStartPos, 0, kWindowSize - kStartPos);
  uint32_t r = kStartPos;
  uint32_t flags = 0;
  uint32_t sum = 0;
  int64_t remaining = length;  // Skip may run below zero
  do {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      // The high byte counts the items left in the group.
      flags = (static_cast<uint32_t>(in.Get()) & 0xFF) | 0xFF00;
    }
    if (in.Fail() || in.Eof()) return Report(kLineFlagRead, "LZW: stream read failed");
    if (flags & 1) {
      const int32_t c = in.Get();
      if (in.Fail() || in.Eof()) return Report(kLineLiteralRead, "LZW: stream read failed");
      const auto byte = static_cast<unsigned char>(c);
      sink.Byte(byte);
      window_[r] = byte;
      r = (r + 1) & kMask;
      sum += byte;
      --remaining;
    } else {
      const int32_t b0 = in.Get();
      const int32_t b1 = in.Get();
      if (in.Fail() || in.Eof()) return Report(kLineMatchRead, "LZW: stream read failed");
      const uint32_t n = (static_cast<uint32_t>(b1) & 0x0F) + kMinMatch;
      if (Sink::kCheckOverflow && remaining < static_cast<int64_t>(n)) {
        return Report(kLineOverflow, "LZW overflow");
      }
      uint32_t i = r - (static_cast<uint32_t>(b0) | ((static_cast<uint32_t>(b1) >> 4) << 8));
      remaining -= n;
      // Byte by byte: a match may overlap the bytes it produces.
      for (uint32_t k = 0; k < n; ++k) {
        const unsigned char byte = window_[i & kMask];
        ++i;
        sink.Byte(byte);
        window_[r] = byte;
        r = (r + 1) & kMask;
        sum += byte;
      }
    }
  } while (remaining > 0);

  unsigned char stored[4] = {0, 0, 0, 0};
  in.Read(stored, 4);
  if (in.Fail() || in.Eof()) return Report(kLineEndOfStream, "LZW: end of stream");
  const uint32_t value = static_cast<uint32_t>(stored[0]) | static_cast<uint32_t>(stored[1]) << 8 |
                         static_cast<uint32_t>(stored[2]) << 16 |
                         static_cast<uint32_t>(stored[3]) << 24;
  if (value != sum) return Report(kLineChecksum, "Checksum");
  return true;
}

bool LzssCoder::Decode(void* dst, int32_t length, QIStream& in) {
  MemorySink sink{static_cast<unsigned char*>(dst)};
  return DecodeWith(sink, length, in);
}

bool LzssCoder::DecodeToStream(QOStream& out, int32_t length, QIStream& in) {
  StreamSink sink{out};
  return DecodeWith(sink, length, in);
}

bool LzssCoder::Skip(int32_t length, QIStream& in) {
  NullSink sink;
  return DecodeWith(sink, length, in);
}

// ---------------------------------------------------------------------------
// Encoder
//
// The encoder sees the data as one line: the 4078 initial spaces followed by
// the input, so that line position p lies at window position p mod 4096. A
// match source q is usable while p - q < 4096: the decoder has not yet
// overwritten it. Candidates come from hash chains over three-byte prefixes;
// the chain links live in a window-sized ring, so an entry is valid exactly
// as long as its position can still be referred to.

struct LzssCoder::EncoderState {
  static constexpr uint32_t kHashBits = 15;
  static constexpr uint32_t kHashSize = 1u << kHashBits;
  static constexpr uint32_t kBufferSize = 1u << 17;  // history + input read ahead
  static constexpr int kMaxChain = 256;
  static constexpr int64_t kNone = -1;

  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferSize);
  std::vector<int64_t> head = std::vector<int64_t>(kHashSize);
  std::vector<int64_t> prev = std::vector<int64_t>(kWindowSize);
  int64_t base = 0;     // line position of buffer[0]
  uint32_t length = 0;  // bytes held in buffer
  bool inputDone = false;

  static uint32_t Hash(const unsigned char* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  const unsigned char* At(int64_t pos) const { return buffer.data() + (pos - base); }
  int64_t End() const { return base + length; }

  void Insert(int64_t pos) {
    const uint32_t h = Hash(At(pos));
    prev[static_cast<uint32_t>(pos) & kMask] = head[h];
    head[h] = pos;
  }

  void Fill(QIStream& in) {
    while (!inputDone && length < kBufferSize) {
      const int32_t want = static_cast<int32_t>(kBufferSize - length);
      const int32_t got = in.Read(buffer.data() + length, want);
      if (got > 0) length += static_cast<uint32_t>(got);
      if (got < want) inputDone = true;
    }
  }

  // Keeps a window's worth of history before cur and reads more input.
  void Slide(int64_t cur, QIStream& in) {
    const int64_t keepFrom = cur - static_cast<int64_t>(kWindowSize);
    if (keepFrom > base) {
      const auto drop = static_cast<uint32_t>(keepFrom - base);
      std::memmove(buffer.data(), buffer.data() + drop, length - drop);
      length -= drop;
      base = keepFrom;
    }
    Fill(in);
  }
};

namespace {

// Collects items into groups of eight behind their flag byte and the groups
// into larger writes.
class GroupWriter {
 public:
  explicit GroupWriter(QOStream& out) : out_(out) {}
  void Literal(unsigned char c) {
    group_[0] |= static_cast<unsigned char>(1u << items_);
    group_[size_++] = c;
    Next();
  }
  void Match(uint32_t distance, uint32_t length) {
    group_[size_++] = static_cast<unsigned char>(distance & 0xFF);
    group_[size_++] =
        static_cast<unsigned char>(((distance >> 4) & 0xF0) | (length - LzssCoder::kMinMatch));
    Next();
  }
  void Finish(uint32_t sum) {
    if (items_ > 0) EndGroup();
    for (int i = 0; i < 4; ++i)
      pending_[pendingSize_++] = static_cast<unsigned char>(sum >> (8 * i));
    Flush();
  }

 private:
  void Next() {
    if (++items_ == 8) EndGroup();
  }
  void EndGroup() {
    if (pendingSize_ + size_ > sizeof(pending_) - 4) Flush();
    std::memcpy(pending_ + pendingSize_, group_, size_);
    pendingSize_ += size_;
    group_[0] = 0;
    size_ = 1;
    items_ = 0;
  }
  void Flush() {
    if (pendingSize_ > 0) out_.Write(pending_, static_cast<int32_t>(pendingSize_));
    pendingSize_ = 0;
  }

  QOStream& out_;
  unsigned char group_[1 + 8 * 2] = {0};
  uint32_t size_ = 1;
  uint32_t items_ = 0;
  unsigned char pending_[8192];
  uint32_t pendingSize_ = 0;
};

}  // namespace

void LzssCoder::Encode(QOStream& out, QIStream& in) {
  if (!encoder_) encoder_ = std::make_unique<EncoderState>();
  EncoderState& e = *encoder_;
  std::fill(e.head.begin(), e.head.end(), EncoderState::kNone);
  std::memset(e.buffer.data(), kInitialByte, kStartPos);
  e.base = 0;
  e.length = kStartPos;
  e.inputDone = false;
  e.Fill(in);
  if (e.length == kStartPos) return;  // no input, no output

  GroupWriter writer(out);
  uint32_t sum = 0;
  int64_t cur = kStartPos;
  int64_t inserted = 0;  // next line position to enter into the chains
  for (;;) {
    // Keep a full match and a hash's worth of look-ahead while input remains.
    if (!e.inputDone && cur + kMaxMatch + 2 > e.End()) e.Slide(cur, in);
    const int64_t end = e.End();
    if (cur >= end) break;
    while (inserted < cur && inserted + 2 < end) e.Insert(inserted++);

    const auto maxLen = static_cast<uint32_t>(std::min<int64_t>(kMaxMatch, end - cur));
    const unsigned char* p = e.At(cur);
    uint32_t bestLen = 0;
    int64_t bestPos = 0;
    if (maxLen >= kMinMatch) {
      int64_t cand = e.head[EncoderState::Hash(p)];
      int chain = EncoderState::kMaxChain;
      while (cand != EncoderState::kNone && cur - cand < static_cast<int64_t>(kWindowSize) &&
             chain-- > 0) {
        const unsigned char* q = e.At(cand);
        if (q[bestLen] == p[bestLen]) {
          uint32_t len = 0;
          while (len < maxLen && q[len] == p[len]) ++len;
          if (len > bestLen) {
            bestLen = len;
            bestPos = cand;
            if (len == maxLen) break;
          }
        }
        cand = e.prev[static_cast<uint32_t>(cand) & kMask];
      }
    }
    if (bestLen >= kMinMatch) {
      writer.Match(static_cast<uint32_t>(cur - bestPos) & kMask, bestLen);
      for (uint32_t k = 0; k < bestLen; ++k) sum += p[k];
      cur += bestLen;
    } else {
      writer.Literal(p[0]);
      sum += p[0];
      cur += 1;
    }
  }
  writer.Finish(sum);
}

// ---------------------------------------------------------------------------

FileBufferUncompressed::FileBufferUncompressed(uint32_t length, QIStream& in)
    : FileBufferMemory(length) {
  if (length == 0) return;
  LzssCoder coder;
  // A length the decoder's signed count cannot take is damage as well.
  if (memory.size != length || length > static_cast<uint32_t>(INT32_MAX) ||
      !coder.Decode(memory.data, static_cast<int32_t>(length), in)) {
    memory.Init(0);
  }
}
