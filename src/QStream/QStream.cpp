/*
 * Implements the stream library: error texts, reference-counted byte blocks, window-based reading,
 * buffered writing and the memory streams. An input stream holds a window (a buffer, the stream
 * position of its first byte and its size) and readPos within it. Once readPos reaches the
 * window's size, FetchWindow is asked for the window at start + readPos, and readPos is then
 * measured again from the new start. An output stream writes at bufPos into buffer, where start is
 * the stream position of buffer[0], used counts the bytes holding data and total is the furthest
 * position written. Grow is the derived class's hook for making room.
 */
#include "QStream/QStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Common/AppFrame.h"
#include "QStream/BlockSpare.h"

namespace {

constexpr uint32_t kOutputBufferSize = 65536;
constexpr int32_t kCopyChunk = 4096;

// The index is the error code. The null entry at 11 sends that code to the fallback in
// LSErrorText.
const char* const kErrorTexts[] = {
    "No error",
    "No such file",
    "Bad file (CRC, ...)",
    "Bad file structure",
    "Unsupported format",
    "Version is too new",
    "Version is too old",
    "No such file",  // LSDiskFull has always shown this text
    "Access denied",
    "Disk error",
    "No entry",
    nullptr,  // 11 is not a code
    "Unknown error",
};

}  // namespace

const char* LSErrorText(int32_t code) {
  constexpr int32_t kCount = sizeof(kErrorTexts) / sizeof(kErrorTexts[0]);
  // A negative code, a code past the table, or 11 takes the fallback, which also reports a
  // diagnostic through the application frame.
  if (code >= 0 && code < kCount && kErrorTexts[code]) return kErrorTexts[code];
  GAppFrame()->ErrorAt("QStream/qstream", 68, "LSError");
  return "Unknown error";
}

// ---------------------------------------------------------------------------
// QIStreamBuffer

RefPtr<QIStreamBuffer> ReuseOrNewBlock(RefPtr<QIStreamBuffer>& current, uint32_t size) {
  // The old block is returned only when the caller holds its sole reference and it already has the
  // requested size. Moving it out leaves current empty. A block still shared, for example by a
  // copied stream, is left to its other holders.
  if (current && current->RefCountValue() == 1 && current->size == size) return std::move(current);
  current.Reset();
  return QIStreamBuffer::ToFill(size);
}

QIStreamBuffer::QIStreamBuffer(uint32_t n) {
  if (n == 0) return;
  // On a failed calloc, size stays 0, so the buffer is empty rather than broken.
  data = static_cast<char*>(std::calloc(n, 1));
  if (data) size = n;
}

RefPtr<QIStreamBuffer> QIStreamBuffer::ToFill(uint32_t n) {
  RefPtr<QIStreamBuffer> block(new QIStreamBuffer());
  // A size of 0 gives an empty block that is not null. Only a failed Take gives null.
  if (n == 0) return block;
  block->data = static_cast<char*>(BlockSpare::Take(n));
  if (!block->data) return RefPtr<QIStreamBuffer>();
  block->size = n;
  block->fromSpare_ = true;
  return block;
}

QIStreamBuffer::~QIStreamBuffer() { ReleaseData(); }

void QIStreamBuffer::ReleaseData() {
  // Each block goes back to the allocator it came from: the spare pool or the heap.
  if (fromSpare_) {
    BlockSpare::Give(data, size);
  } else {
    std::free(data);
  }
  fromSpare_ = false;
}

void QIStreamBuffer::Resize(uint32_t newSize, uint32_t keep) {
  if (newSize == size) return;
  char* block = nullptr;
  if (newSize > 0) {
    block = static_cast<char*>(std::calloc(newSize, 1));
    // A failed allocation returns before ReleaseData, so the old block and its size are kept.
    if (!block) return;
    // With keep 500, size 300 and newSize 200, the copy is 200 bytes. A newSize of 0 leaves data
    // null.
    keep = std::min({keep, size, newSize});
    if (keep > 0) std::memcpy(block, data, keep);
  }
  ReleaseData();
  data = block;
  size = newSize;
}

// ---------------------------------------------------------------------------
// QIStream

void QIStream::FetchAtCurrent() {
  // The position is 64-bit because window.start can be negative. For example, start 4096 and
  // readPos 100 give position 4196; a new window starting at 4000 then gets readPos 196.
  const int64_t pos = window.start + readPos;
  StreamWindow result;
  FetchWindow(result, window.buffer, static_cast<uint32_t>(pos));
  window = std::move(result);
  readPos = static_cast<uint32_t>(pos - window.start);
}

bool QIStream::Refill() {
  FetchAtCurrent();
  // A window that does not reach readPos marks the end of the stream.
  if (readPos < window.size) return true;
  eof = true;
  return false;
}

int32_t QIStream::Read(void* dst, int32_t n) {
  if (n <= 0) return 0;
  char* out = static_cast<char*>(dst);
  int32_t got = 0;
  for (;;) {
    int64_t avail = static_cast<int64_t>(window.size) - readPos;
    if (avail <= 0) {
      FetchAtCurrent();
      avail = static_cast<int64_t>(window.size) - readPos;
      // Fetching gave nothing at the current position, so the stream has ended.
      if (avail <= 0) break;
    }
    const int32_t k = static_cast<int32_t>(std::min<int64_t>(avail, n));
    std::memcpy(out, window.buffer->data + readPos, static_cast<size_t>(k));
    readPos += static_cast<uint32_t>(k);
    got += k;
    // A read that delivers all n bytes returns without touching eof or fail.
    if (k == n) return got;
    out += k;
    n -= k;
  }
  eof = true;
  // Asking for 10 bytes with 4 left returns 4 and sets both flags. Finding nothing at all sets
  // only eof.
  if (got > 0) fail = true;
  return got;
}

void QIStream::SeekG(uint32_t pos) {
  // The position is clamped to the total size, so a seek past the end lands on the end.
  pos = std::min(pos, GetTotalSize());
  const int64_t p = pos;
  // The end of the window (p equal to start + size) also counts as inside; the next read there
  // fetches a new window.
  if (window.start <= p && p <= window.start + window.size) {
    readPos = static_cast<uint32_t>(p - window.start);
    return;
  }
  // The buffer stays until the next fetch, which receives it as current.
  window.start = p;
  // An empty window at p keeps TellG equal to p. The flags are cleared only on this path.
  window.size = 0;
  readPos = 0;
  fail = false;
  eof = false;
}

void QIStream::SeekG(int32_t offset, int origin) {
  uint32_t base = 0;
  if (origin == 1) {
    base = TellG();
  } else if (origin == 2) {
    base = GetTotalSize();
  }
  // The offset is added as an unsigned value, so a negative one subtracts. With origin 2, offset
  // -4 on 100 bytes, the seek goes to position 96.
  SeekG(base + static_cast<uint32_t>(offset));
}

bool QIStream::SkipLine() {
  for (;;) {
    const int32_t c = Get();
    if (c < 0) return false;
    if (c == '\n') return true;
    if (c == '\r') {
      // CR LF is one terminator; a byte other than LF starts the next line.
      const int32_t next = Get();
      if (next >= 0 && next != '\n') Unget();
      return true;
    }
  }
}

bool QIStream::ReadLine(char* buf, int32_t max) {
  // room counts the characters that still fit. With max 4, three characters are stored; a fourth
  // that is not a terminator makes the rest of the line be skipped.
  int32_t room = max - 1;
  for (;;) {
    const int32_t c = Get();
    if (c < 0) {
      *buf = 0;
      return false;
    }
    if (c == '\r') {
      const int32_t next = Get();
      if (next >= 0 && next != '\n') Unget();
      *buf = 0;
      return true;
    }
    if (c == '\n') {
      *buf = 0;
      return true;
    }
    if (max > 0 && room <= 0) {
      *buf = 0;
      // The line was cut off, so the result depends on whether its remainder reaches a terminator
      // before the end.
      return SkipLine();
    }
    *buf++ = static_cast<char>(c);
    --room;
  }
}

void QIStream::CopyTo(QOStream& out) {
  char chunk[kCopyChunk];
  do {
    const int32_t got = Read(chunk, kCopyChunk);
    if (got > 0) out.Write(chunk, got);
  } while (!eof && !fail);
}

// ---------------------------------------------------------------------------
// QOStream

QOStream::QOStream() : buffer(new QIStreamBuffer(kOutputBufferSize)) {}

uint32_t QOStream::Write(const void* data, int32_t n) {
  const char* src = static_cast<const char*>(data);
  while (n > 0) {
    uint32_t capacity = Capacity();
    const uint64_t needed = static_cast<uint64_t>(bufPos) + static_cast<uint64_t>(n);
    if (needed > capacity) {
      // Capacity doubles until the bytes fit. With capacity 65536, bufPos 65000 and n 1000, 66000
      // bytes are needed and 131072 are asked for. QOFStream's Grow flushes instead, which resets
      // bufPos to 0, so the loop goes on in the same buffer.
      uint64_t newCapacity = capacity ? 2ull * capacity : 1;
      while (newCapacity < needed) newCapacity *= 2;
      // The request is clamped to UINT32_MAX so it fits in the 32-bit argument.
      Grow(static_cast<uint32_t>(std::min<uint64_t>(newCapacity, UINT32_MAX)));
      capacity = Capacity();
    }
    // A Grow that could not make room (no memory) drops the rest rather than
    // writing past the buffer.
    if (capacity <= bufPos) break;
    const uint32_t k = std::min(static_cast<uint32_t>(n), capacity - bufPos);
    std::memcpy(buffer->data + bufPos, src, k);
    bufPos += k;
    used = std::max(used, bufPos);
    src += k;
    n -= static_cast<int32_t>(k);
  }
  // total keeps the furthest end reached, so a SeekP back followed by a short write does not
  // shrink it.
  total = std::max(total, start + bufPos);
  return start + bufPos;
}

uint32_t QOStream::Put(char byte) {
  // A full buffer (or a position past it after SeekP) takes the growth path of
  // Write, which doubles the capacity until the byte fits.
  if (bufPos >= Capacity()) return Write(&byte, 1);
  buffer->data[bufPos++] = byte;
  used = std::max(used, bufPos);
  total = std::max(total, start + bufPos);
  return start + bufPos;
}

void QOStream::WriteText(const char* text) {
  if (text) Write(text, static_cast<int32_t>(std::strlen(text)));
}

void QOStream::SeekP(int32_t offset, int origin) {
  uint32_t base = 0;
  if (origin == 2) {
    // Seeking from the end counts from total, the furthest byte written.
    base = total;
  } else if (origin == 1) {
    base = start + bufPos;
  }
  SeekP(base + static_cast<uint32_t>(offset));
}

// ---------------------------------------------------------------------------
// Memory streams

void QIStrStream::SetData(const void* data, uint32_t length) {
  // The temporary buffer borrows the caller's memory; the stream never frees or copies it.
  window = StreamWindow(RefPtr<QIStreamBuffer>(new QIStreamBufferTemp(data, length)), 0, length);
  readPos = 0;
}

void QIStrStream::SetFrom(const QOStrStream& out) {
  window = out.Window();
  readPos = 0;
}

void QIStrStream::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) {
  (void)current;
  (void)pos;
  // Every request gets the same window back, so once readPos reaches its size the stream has
  // ended.
  result = window;
}

// The total bytes written are carried over into the larger block, and the new bytes after them are
// zero.
void QOStrStream::Grow(uint32_t wanted) { buffer->Resize(wanted, total); }

// This class never moves start, so bufPos is the stream position itself.
void QOStrStream::SeekP(uint32_t pos) { bufPos = pos - start; }
