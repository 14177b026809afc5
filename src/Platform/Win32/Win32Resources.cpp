#include "Os/Win32/WidePath.h"
#include "Platform/Win32/Win32Services.h"

#include "Common/AppFrame.h"
#include "PeFile/PeImage.h"

namespace {

// The module's file, read at offsets (a path in any language).
class Win32FileSource : public PeByteSource {
 public:
  explicit Win32FileSource(const std::wstring &path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size;
    if (file_ != INVALID_HANDLE_VALUE && GetFileSizeEx(file_, &size))
      size_ = static_cast<uint64_t>(size.QuadPart);
  }
  ~Win32FileSource() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  Win32FileSource(const Win32FileSource &) = delete;
  Win32FileSource &operator=(const Win32FileSource &) = delete;
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void *dst, size_t n) override {
    if (file_ == INVALID_HANDLE_VALUE || offset > size_ || n > size_ - offset) return false;
    auto *out = static_cast<char *>(dst);
    while (n > 0) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      const DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
      DWORD got = 0;
      if (!ReadFile(file_, out, want, &got, &at) || got == 0) return false;
      out += got;
      offset += got;
      n -= got;
    }
    return true;
  }

 private:
  HANDLE file_;
  uint64_t size_ = 0;
};

}  // namespace

Win32Resources::~Win32Resources() {
  if (loaded_) FreeLibrary(loaded_);
}

void Win32Resources::SelectModule(const std::string &path) {
  if (path == path_) return;
  if (loaded_) FreeLibrary(loaded_);
  loaded_ = nullptr;
  opened_ = false;
  path_ = path;
}

HMODULE Win32Resources::Module() {
  if (path_.empty()) return GetModuleHandleA(nullptr);
  if (!opened_) {
    // Opened once, on the first lookup. A bare name would otherwise be looked
    // for along the library search path; the user means a file here.
    opened_ = true;
    const std::wstring given = WidePath::FromUtf8(path_);
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH * 4, full, nullptr);
    const wchar_t *file = (length > 0 && length < MAX_PATH * 4) ? full : given.c_str();
    // As a data file: its resources are mapped, none of its code runs.
    loaded_ = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!loaded_)
      GAppFrame()->WarningF("Package module '%s' cannot be opened (%lu)", path_.c_str(),
                            GetLastError());
  }
  return loaded_;
}

bool Win32Resources::Find(const std::string &name, const unsigned char *&data, uint32_t &size) {
  data = nullptr;
  size = 0;
  HMODULE module = Module();
  if (!module) return false;
  HRSRC info = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!info) return false;
  HGLOBAL loaded = LoadResource(module, info);
  if (!loaded) return false;
  const void *bytes = LockResource(loaded);
  if (!bytes) return false;
  data = static_cast<const unsigned char *>(bytes);
  size = SizeofResource(module, info);
  return true;
}

bool Win32Resources::ReadFromFile(const std::string &name, std::string &bytes) {
  bytes.clear();
  // The module the resources come from: the running program, or the file
  // selected (as Module() opens it).
  std::wstring path;
  wchar_t buffer[MAX_PATH * 4];
  if (path_.empty()) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return false;
    path.assign(buffer, length);
  } else {
    const std::wstring given = WidePath::FromUtf8(path_);
    const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH * 4, buffer, nullptr);
    path = (length > 0 && length < MAX_PATH * 4) ? std::wstring(buffer, length) : given;
  }
  Win32FileSource file(path);
  PeResourceReader reader(file);
  PeResourceEntry entry;
  return reader.Open() && reader.FindRcData(name, entry) && reader.ReadData(entry, bytes);
}
