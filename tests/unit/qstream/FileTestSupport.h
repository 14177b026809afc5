#pragma once
// Fixtures of the file buffer and file stream tests: position-dependent file
// bytes, and a file server that records what it is asked and can fail writes.

#include <cstdint>
#include <string>
#include <vector>

#include "QStream/FileServer.h"

// Bytes whose value depends on the position in a way that does not repeat
// every 256 bytes, so that an offset error shows.
inline std::string PatternBytes(size_t n, uint32_t seed = 1) {
  std::string bytes(n, 0);
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 23);
  }
  return bytes;
}

// Installs itself for its lifetime; forwards everything to the default
// behaviour and records the calls.
class RecordingFileServer : public QIFileServerFunctions {
 public:
  RecordingFileServer() : previous_(SetFileServer(this)) {}
  ~RecordingFileServer() override { SetFileServer(previous_); }

  struct Range {
    uint32_t pos;
    uint32_t length;
    int32_t hint;
    bool operator==(const Range& o) const {
      return pos == o.pos && length == o.length && hint == o.hint;
    }
  };

  FileHandle OpenForWrite(const char* path) override {
    openedForWrite.push_back(path);
    return QIFileServerFunctions::OpenForWrite(path);
  }
  bool ReleaseFile(const char* path) override {
    released.push_back(path);
    return true;
  }
  void ReadPage(StreamWindow& result, FileHandle handle, uint32_t pos, uint32_t length) override {
    pages.push_back({pos, length, 0});
    QIFileServerFunctions::ReadPage(result, handle, pos, length);
  }
  uint32_t ReadAt(FileHandle handle, uint32_t pos, void* dst, uint32_t n) override {
    const uint32_t got = QIFileServerFunctions::ReadAt(handle, pos, dst, n);
    return shortReads ? got / 2 : got;
  }
  uint32_t Write(FileHandle handle, const void* data, uint32_t n) override {
    writes.push_back(n);
    if (failWrites) return n / 2;
    return QIFileServerFunctions::Write(handle, data, n);
  }
  bool SetPosition(FileHandle handle, uint32_t pos) override {
    positions.push_back(pos);
    return QIFileServerFunctions::SetPosition(handle, pos);
  }
  uint32_t LastError() override {
    return fakeError ? fakeError : QIFileServerFunctions::LastError();
  }

  std::vector<std::string> openedForWrite;
  std::vector<std::string> released;
  std::vector<Range> pages;
  std::vector<uint32_t> writes;
  std::vector<uint32_t> positions;
  bool shortReads = false;
  bool failWrites = false;
  uint32_t fakeError = 0;

 private:
  QIFileServerFunctions* previous_;
};
