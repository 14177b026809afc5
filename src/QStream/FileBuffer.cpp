/*
 * Implements the buffer kinds over two shared operations: FetchWindow returns a window holding a
 * position, and Read loops over FetchWindow, copying window after window. In-memory kinds use the
 * default FetchWindow, which copies chunks out of GetData. The loading kind reads aligned pages
 * through the file server it captured. The sub-range kind asks its source at offset + pos, then
 * shifts and cuts the result.
 */
#include "QStream/FileBuffer.h"

#include <algorithm>
#include <cstring>

#include "Common/AppFrame.h"

namespace {

// Memory-held buffers hand out copies of at most this many bytes per window,
// so that a stream never points into memory the buffer owns.
constexpr uint32_t kMemoryWindow = 4096;
// Read-ahead requests go out in chunks of at least this many bytes.

StreamWindow EmptyWindow(int64_t start) {
  return StreamWindow(RefPtr<QIStreamBuffer>(new QIStreamBuffer()), start, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// IFileBuffer

void IFileBuffer::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) {
  current.Reset();
  const char* data = GetData();
  const uint32_t size = GetSize();
  if (pos < size && data) {
    // Example: size 10000 and pos 8192 give n = 1808.
    const uint32_t n = std::min(size - pos, kMemoryWindow);
    RefPtr<QIStreamBuffer> copy(new QIStreamBuffer(n));
    if (copy->data) {
      std::memcpy(copy->data, data + pos, n);
      result = StreamWindow(copy, pos, n);
      return;
    }
  }
  // Past the end, or after a failed copy allocation, the result is an empty window, which makes
  // Read stop.
  result = EmptyWindow(pos);
}

uint32_t IFileBuffer::Read(void* dst, uint32_t pos, uint32_t n) {
  char* out = static_cast<char*>(dst);
  uint32_t got = 0;
  StreamWindow w;
  while (n > 0) {
    // The spent window's buffer goes in as current, so FetchWindow can drop it before making the
    // next one.
    RefPtr<QIStreamBuffer> current = std::move(w.buffer);
    FetchWindow(w, current, pos);
    if (!w.Contains(pos)) break;
    // Example: window [4096, 8192), pos 5000 and n 10000 give k = 3192.
    const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(n, w.start + w.size - pos));
    std::memcpy(out, w.buffer->data + (pos - w.start), k);
    got += k;
    out += k;
    pos += k;
    n -= k;
  }
  return got;
}

// ---------------------------------------------------------------------------
// FileBufferLoading

FileBufferLoading::FileBufferLoading(const char* path) : name(path), server(GFileServer()) {
  handle = server->OpenForRead(path);
  if (server->IsValid(handle)) {
    size = server->GetSize(handle);
  } else {
    // Normalized so that IsError and the destructor both see no file.
    handle = kNullFileHandle;
    size = 0;
  }
}

FileBufferLoading::~FileBufferLoading() {
  if (server->IsValid(handle)) server->Close(name.Text(), handle);
}

bool FileBufferLoading::IsError() { return !server->IsValid(handle); }

const char* FileBufferLoading::GetData() {
  GAppFrame()->ErrorAt("QStream/qstream", 329, "Cannot return data");
  return nullptr;
}

void FileBufferLoading::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current,
                                    uint32_t pos) {
  // The previous page goes before the next one is read.
  current.Reset();
  const uint32_t pageSize = server->GetPageSize();
  // Example: page size 8192 and pos 20000 give p = 16384; a pos past the end takes the page that
  // holds size.
  const uint32_t p = std::min(pos, size) & ~(pageSize - 1);
  if (pos < size) {
    // The last page is short: with size 20000 it reads 3616 bytes from 16384.
    server->ReadPage(result, handle, p, std::min(size - p, pageSize));
  } else {
    result = EmptyWindow(p);
  }
}

// ---------------------------------------------------------------------------
// FileBufferSub

FileBufferSub::FileBufferSub(RefPtr<IFileBuffer> source, uint32_t offset, uint32_t size)
    : source(std::move(source)) {
  const uint32_t sourceSize = this->source->GetSize();
  this->offset = std::min(offset, sourceSize);
  // Offset is cut first, so the subtraction cannot wrap: source size 100 and offset 150 give
  // offset 100 and size 0.
  this->size = std::min(size, sourceSize - this->offset);
}

const char* FileBufferSub::GetData() {
  const char* data = source->GetData();
  return data ? data + offset : nullptr;
}

void FileBufferSub::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current,
                                uint32_t pos) {
  StreamWindow w;
  source->FetchWindow(w, current, offset + std::min(pos, size));
  const int64_t rangeEnd = static_cast<int64_t>(offset) + size;
  // Example: offset 1000, size 500 and source window [0, 8192) give start -1000 and 1500 bytes,
  // ending at the range's end; the count is 0 when the source window starts past that end.
  const int64_t inRange = std::max<int64_t>(0, std::min<int64_t>(w.size, rangeEnd - w.start));
  result = StreamWindow(std::move(w.buffer), w.start - offset, static_cast<uint32_t>(inRange));
}

bool FileBufferSub::IsPending(uint32_t pos) {
  return source->IsPending(offset + std::min(pos, size));
}

// ---------------------------------------------------------------------------
// The other kinds

void FileBufferError::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current,
                                  uint32_t pos) {
  (void)pos;
  current.Reset();
  result = EmptyWindow(0);
}

FileBufferLoaded::FileBufferLoaded(const char* path, uint32_t offset, uint32_t size) {
  QIFileServerFunctions* server = GFileServer();
  const FileHandle handle = server->OpenForRead(path);
  if (!server->IsValid(handle)) return;
  const uint32_t fileSize = server->GetSize(handle);
  if (fileSize != 0 && fileSize != kInvalidFileSize) {
    // An offset at or past the end leaves n = 0 and the memory empty.
    const uint32_t n = offset < fileSize ? std::min(size, fileSize - offset) : 0;
    memory.Init(n);
    // A short read discards the memory, so the buffer ends up empty.
    if (memory.size == n && n > 0 && server->ReadAt(handle, offset, memory.data, n) < n) {
      memory.Init(0);
      GAppFrame()->ErrorF("File '%s' read error %x", path, server->LastError());
    }
  }
  server->Close(path, handle);
}

QIStreamBufferPage::QIStreamBufferPage(uint32_t n) {
  const uint32_t pageSize = GFileServer()->GetPageSize();
  data = static_cast<char*>(std::malloc(pageSize));
  if (data) size = std::min(n, pageSize);
}
