#pragma once
// File buffers: reference-counted, read-only views of a whole file's bytes,
// read page by page from an open file, held in memory, lent from memory that
// is already loaded, or a byte range of another buffer.

#include <cstdint>
#include <cstdlib>

#include "QStream/FileServer.h"
#include "QStream/QStream.h"
#include "Strings/SharedString.h"

class IFileBuffer : public RefCount {
 public:
  // The buffer could not be set up (file missing or unreadable).
  virtual bool IsError() = 0;
  // All bytes in memory, when the buffer holds them so; null otherwise.
  virtual const char* GetData() = 0;
  virtual uint32_t GetSize() = 0;
  // A window that holds pos, under the contract of QIStream::FetchWindow.
  // This one copies at most 4096 bytes out of GetData.
  virtual void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos);
  // Copies up to n bytes from pos; the number copied.
  virtual uint32_t Read(void* dst, uint32_t pos, uint32_t n);
  // Whether the byte at pos is still being loaded in the background; no
  // buffer here loads in the background.
  virtual bool IsPending(uint32_t pos) = 0;
  // The open file behind the buffer, if any.
  virtual FileHandle GetHandle() { return kNullFileHandle; }
  // Whether the buffer can be read without waiting.
  virtual bool IsReady() = 0;
};

// A block of n elements owned by the object (malloc'd: a failed allocation
// leaves it empty instead of throwing).
template <class T>
class Buffer : public RefCount {
 public:
  Buffer() = default;
  explicit Buffer(uint32_t n) { Init(n); }
  ~Buffer() override { std::free(data); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Frees the old block and allocates n elements.
  void Init(uint32_t n) {
    std::free(data);
    data = nullptr;
    size = 0;
    if (n == 0) return;
    data = static_cast<T*>(std::malloc(static_cast<size_t>(n) * sizeof(T)));
    if (data) size = n;
  }
  double MemoryUsed() const override { return size; }

  uint32_t size = 0;
  T* data = nullptr;
};

// A file read page by page through the file server; the file stays open for
// the buffer's lifetime. A missing file shows as IsError and size 0.
class FileBufferLoading : public IFileBuffer {
 public:
  explicit FileBufferLoading(const char* path);
  ~FileBufferLoading() override;

  bool IsError() override;
  // Writes "Cannot return data" to the diagnostic log: the bytes are not in memory.
  const char* GetData() override;
  uint32_t GetSize() override { return size; }
  // One page aligned to the page size, read with its own seek and read.
  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  bool IsPending(uint32_t pos) override {
    (void)pos;
    return false;
  }
  FileHandle GetHandle() override { return handle; }
  bool IsReady() override { return true; }

  const SharedString& Name() const { return name; }

 private:
  SharedString name;
  FileHandle handle = kNullFileHandle;
  uint32_t size = 0;
  // The server that opened the handle gets every later call for it.
  QIFileServerFunctions* server;
};

// The byte range [offset, offset + size) of another buffer.
class FileBufferSub : public IFileBuffer {
 public:
  // Offset and size are cut to the source's size.
  FileBufferSub(RefPtr<IFileBuffer> source, uint32_t offset, uint32_t size);

  bool IsError() override { return source->IsError(); }
  const char* GetData() override;
  uint32_t GetSize() override { return size; }
  // The source's window with its start moved back by the offset (negative
  // when the source's page begins before the range), cut at the range's end.
  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  bool IsPending(uint32_t pos) override;
  bool IsReady() override { return true; }

  uint32_t Offset() const { return offset; }

 private:
  RefPtr<IFileBuffer> source;
  uint32_t offset;
  uint32_t size;
};

// Stands in for a file that could not be opened: no bytes.
class FileBufferError : public IFileBuffer {
 public:
  bool IsError() override { return true; }
  const char* GetData() override { return nullptr; }
  uint32_t GetSize() override { return 0; }
  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  bool IsPending(uint32_t) override { return false; }
  bool IsReady() override { return true; }
};

// Memory that belongs to someone else (the installer's data resources); the
// owner keeps it alive and unchanged.
class FileBufferFromMemory : public IFileBuffer {
 public:
  FileBufferFromMemory(const void* data, uint32_t size)
      : data(static_cast<const char*>(data)), size(size) {}

  bool IsError() override { return false; }
  const char* GetData() override { return data; }
  uint32_t GetSize() override { return size; }
  bool IsPending(uint32_t) override { return false; }
  bool IsReady() override { return true; }

 private:
  const char* data;
  uint32_t size;
};

// Memory the buffer owns, filled by its maker before it is handed out.
class FileBufferMemory : public IFileBuffer {
 public:
  FileBufferMemory() = default;
  explicit FileBufferMemory(uint32_t n) { memory.Init(n); }

  bool IsError() override { return false; }
  const char* GetData() override { return memory.data; }
  uint32_t GetSize() override { return memory.size; }
  bool IsPending(uint32_t) override { return false; }
  bool IsReady() override { return true; }

  // For the maker to fill.
  char* Data() { return memory.data; }

 protected:
  Buffer<char> memory;
};

// A file range read whole into memory at construction; empty when the file
// cannot be opened or read ("File '%s' read error %x" on a short read).
class FileBufferLoaded : public FileBufferMemory {
 public:
  FileBufferLoaded(const char* path, uint32_t offset, uint32_t size);
};

// A block of one file page: the file server's page size, malloc'd (null and
// size 0 when that fails); size is the number of bytes it stands for.
class QIStreamBufferPage : public QIStreamBuffer {
 public:
  explicit QIStreamBufferPage(uint32_t n);
};
