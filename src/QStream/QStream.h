#pragma once
// Input and output streams. An input stream reads through windows: shared
// blocks of bytes handed over by the derived class, so that memory the source
// already has (a memory block, a file page, an unpacked block) is read in
// place. An output stream writes into one buffer that the derived class grows
// or writes out.

#include <cstdint>

#include "QStream/RefCount.h"
#include "Strings/SharedString.h"

// Error codes of the stream library.
enum LSError : int32_t {
  LSNoError = 0,
  LSNoSuchFile = 1,
  LSBadFile = 2,
  LSBadStructure = 3,
  LSUnsupportedFormat = 4,
  LSVersionTooNew = 5,
  LSVersionTooOld = 6,
  LSDiskFull = 7,
  LSAccessDenied = 8,
  LSDiskError = 9,
  LSNoEntry = 10,
  LSUnknownError = 12,
};

// The text of a code; "Unknown error" (and a diagnostic line) for a value
// without a text.
const char* LSErrorText(int32_t code);

// A block of bytes owned by the buffer (allocated with malloc, so that a
// failed allocation leaves an empty buffer instead of throwing).
class QIStreamBuffer : public RefCount {
 public:
  QIStreamBuffer() = default;
  // n bytes, all zero.
  explicit QIStreamBuffer(uint32_t n);
  ~QIStreamBuffer() override;

  // n bytes the caller fills before anyone reads them: not zeroed, and taken
  // from the thread's spare blocks. Null when memory is short.
  static RefPtr<QIStreamBuffer> ToFill(uint32_t n);
  QIStreamBuffer(const QIStreamBuffer&) = delete;
  QIStreamBuffer& operator=(const QIStreamBuffer&) = delete;

  // Replaces the block by one of newSize bytes keeping the first keep bytes;
  // bytes past them read as zero. On a failed allocation the old block stays.
  void Resize(uint32_t newSize, uint32_t keep);
  double MemoryUsed() const override { return size; }

  char* data = nullptr;
  uint32_t size = 0;

 private:
  void ReleaseData();       // to the spare or the heap, whichever gave it
  bool fromSpare_ = false;  // data is a spare block of size bytes
};

// A block of `size` bytes for the next window of a stream that fills its own
// blocks: the one just used up when no one else holds it, else a new one.
// Null when a new block cannot be allocated.
RefPtr<QIStreamBuffer> ReuseOrNewBlock(RefPtr<QIStreamBuffer>& current, uint32_t size);

// Lends someone else's memory to a stream: the block is never freed here, and
// such a buffer is never resized.
class QIStreamBufferTemp : public QIStreamBuffer {
 public:
  QIStreamBufferTemp(const void* block, uint32_t length) {
    data = const_cast<char*>(static_cast<const char*>(block));
    size = length;
  }
  ~QIStreamBufferTemp() override {
    data = nullptr;
    size = 0;
  }
};

// A window of stream positions [start, start + size) backed by a buffer.
// start may lie before position 0: a sub-range passes on a page of its source
// that begins before the range; those bytes are never read.
struct StreamWindow {
  RefPtr<QIStreamBuffer> buffer;
  int64_t start = 0;
  uint32_t size = 0;

  StreamWindow() = default;
  StreamWindow(RefPtr<QIStreamBuffer> b, int64_t s, uint32_t n)
      : buffer(std::move(b)), start(s), size(n) {}
  bool Contains(int64_t pos) const { return start <= pos && pos < start + size; }
};

class QOStream;

class QIStream {
 public:
  QIStream() = default;
  virtual ~QIStream() = default;

  // Delivers a window that holds pos. current is the buffer of the window the
  // stream holds now; an implementation may let go of it first. A result
  // that does not contain pos means the end of the stream.
  virtual void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) = 0;
  virtual uint32_t GetTotalSize() = 0;

  // The next byte as 0 ... 255, or -1 at the end of the stream.
  int32_t Get() {
    if (readPos >= window.size && !Refill()) return -1;
    return static_cast<unsigned char>(window.buffer->data[readPos++]);
  }
  void Unget() {
    if (readPos > 0) --readPos;
  }
  // Copies up to n bytes; a read that stops at the end after delivering some
  // bytes sets both eof and fail, one that finds nothing sets only eof.
  int32_t Read(void* dst, int32_t n);
  void SeekG(uint32_t pos);
  // origin 0: from the beginning, 1: from the current position, 2: from the
  // end.
  void SeekG(int32_t offset, int origin);
  uint32_t TellG() const { return static_cast<uint32_t>(window.start + readPos); }
  bool Eof() const { return eof; }
  bool Fail() const { return fail; }
  LSError GetError() const { return error; }
  // Consumes the rest of the line and its terminator (LF, CR LF or a lone CR);
  // false when the stream ended first.
  bool SkipLine();
  // One line into buf (at most max - 1 characters and a zero; max <= 0 means no
  // limit); the rest of a longer line is skipped. False at the end, with buf
  // holding what was read of a last unterminated line.
  bool ReadLine(char* buf, int32_t max);
  // Copies the rest of the stream to out.
  void CopyTo(QOStream& out);

  // Fetches the window at the current position once the one at hand is used
  // up; false (and eof) at the end. The inline readers call it.
  bool Refill();

 protected:
  QIStream(const QIStream&) = default;
  QIStream& operator=(const QIStream&) = default;

  // Fetches the window for the current position without touching the flags.
  void FetchAtCurrent();
  // Forgets the window: size 0, its buffer let go.
  void DropWindow() {
    window.buffer.Reset();
    window.size = 0;
  }

  StreamWindow window;
  uint32_t readPos = 0;
  bool fail = false;
  bool eof = false;
  LSError error = LSNoError;
};

class QOStream {
 public:
  QOStream();
  // Virtual so that a derived stream deleted through this class still flushes.
  virtual ~QOStream() = default;
  QOStream(const QOStream&) = delete;
  QOStream& operator=(const QOStream&) = delete;

  virtual void Close() {}
  virtual bool Fail() { return false; }
  // Called when the buffer is full; must leave room for writing.
  virtual void Grow(uint32_t wanted) = 0;
  virtual void SeekP(uint32_t pos) = 0;

  // Writes at the current position; returns the new current position.
  uint32_t Write(const void* data, int32_t n);
  uint32_t Put(char byte);
  void WriteText(const char* text);
  uint32_t TellP() const { return start + bufPos; }
  // origin 0: from the beginning, 1: from the current position, 2: from the
  // end.
  void SeekP(int32_t offset, int origin);
  uint32_t Capacity() const { return buffer ? buffer->size : 0; }

 protected:
  RefPtr<QIStreamBuffer> buffer;
  uint32_t bufPos = 0;
  uint32_t used = 0;  // bytes at the front of the buffer that hold written data
  uint32_t start = 0;
  uint32_t total = 0;
};

class QOStrStream;

// Reads bytes that already lie in memory, in place.
class QIStrStream : public QIStream {
 public:
  QIStrStream() = default;
  QIStrStream(const void* data, uint32_t length) { SetData(data, length); }

  // The caller keeps the bytes alive and unchanged while the stream reads them.
  void SetData(const void* data, uint32_t length);
  // Reads what out has written, sharing its buffer.
  void SetFrom(const QOStrStream& out);

  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  uint32_t GetTotalSize() override { return window.size; }
};

// Collects written bytes in a buffer that grows by doubling.
class QOStrStream : public QOStream {
 public:
  void Grow(uint32_t wanted) override;
  void SeekP(uint32_t pos) override;
  using QOStream::SeekP;

  const char* Data() const { return buffer->data; }
  uint32_t Length() const { return total; }
  StreamWindow Window() const { return StreamWindow(buffer, 0, total); }
};
