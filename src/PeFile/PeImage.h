#pragma once
// Reading Windows executables (PE32 and PE32+) without Windows: the headers,
// the section table and the resource tree. Everything is read through a
// byte source with bounds checks, so a damaged file is refused instead of
// read out of range, and only the few bytes asked for are ever read: a
// package may carry gigabytes of volumes behind its image.
//
// This module depends on nothing but the C++ library, so the platform layer
// can use it to find a package's data resources on a system without a
// resource loader.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Where the bytes of an executable come from.
class PeByteSource {
 public:
  virtual ~PeByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads n bytes at offset; false when any of them lies outside the source
  // or cannot be read.
  virtual bool ReadAt(uint64_t offset, void* dst, size_t n) = 0;
};

class PeMemorySource : public PeByteSource {
 public:
  PeMemorySource(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  explicit PeMemorySource(const std::string& bytes) : PeMemorySource(bytes.data(), bytes.size()) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  const unsigned char* data_;
  size_t size_;
};

class PeFileSource : public PeByteSource {
 public:
  PeFileSource() = default;
  ~PeFileSource() override;
  PeFileSource(const PeFileSource&) = delete;
  PeFileSource& operator=(const PeFileSource&) = delete;
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

struct PeSection {
  std::string name;  // up to 8 bytes as stored ("/4" for long names)
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawPointer = 0;
  uint32_t characteristics = 0;
};

// Data directory slots used here.
constexpr uint32_t kPeDirResource = 2;
constexpr uint32_t kPeDirSecurity = 4;
constexpr uint32_t kPeDirBaseReloc = 5;
constexpr uint32_t kPeSectionHeaderSize = 40;
constexpr uint16_t kPeResourceTypeIcon = 3;
constexpr uint16_t kPeResourceTypeRcData = 10;
constexpr uint16_t kPeResourceTypeGroupIcon = 14;
constexpr uint16_t kPeResourceTypeVersion = 16;

struct PeHeaders {
  bool is64 = false;
  uint32_t peOffset = 0;  // of the "PE\0\0" signature
  uint16_t machine = 0;
  uint16_t sectionCount = 0;
  uint32_t timeDateStamp = 0;
  uint32_t symbolTablePointer = 0;
  uint32_t symbolCount = 0;
  uint32_t optionalOffset = 0;  // file offset of the optional header
  uint16_t optionalSize = 0;
  uint32_t sectionTableOffset = 0;
  uint32_t sectionAlignment = 0;
  uint32_t fileAlignment = 0;
  uint32_t sizeOfImage = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t checkSum = 0;
  uint32_t dataDirectoryCount = 0;
  uint32_t dataDirectoryOffset = 0;  // file offset of data directory 0
  uint32_t resourceRva = 0;
  uint32_t resourceSize = 0;
  // The certificate table a signature appends (a file offset; 0 when unsigned).
  uint32_t securityOffset = 0;
  uint32_t securitySize = 0;
  std::vector<PeSection> sections;

  uint32_t CheckSumOffset() const { return optionalOffset + 64; }
  uint32_t SizeOfImageOffset() const { return optionalOffset + 56; }
  uint32_t SizeOfInitializedDataOffset() const { return optionalOffset + 8; }
  uint32_t DataDirectoryEntryOffset(uint32_t index) const {
    return dataDirectoryOffset + 8 * index;
  }
  // The section whose virtual range holds rva, or -1.
  int SectionOf(uint32_t rva) const;
  // The file offset of [rva, rva + size): false unless the whole range lies in
  // the raw data of one section.
  bool RvaToOffset(uint32_t rva, uint32_t size, uint64_t& offset) const;
};

// Parses the DOS header, the PE signature, the file and optional headers
// and the section table. False, with a reason in error, when the bytes are
// not an executable of this kind or its headers lie outside the source.
bool ReadPeHeaders(PeByteSource& source, PeHeaders& headers, std::string& error);

// A resource type, name or language: a number or a UTF-16 name.
struct PeResourceId {
  bool isName = false;
  uint16_t id = 0;
  std::u16string name;

  static PeResourceId Number(uint16_t value);
  // An 8-bit name, upper-cased as the resource compilers store names.
  static PeResourceId Name(const std::string& text);
  // The name for listings: the number, or the name with every character
  // outside ASCII as "?".
  std::string Text() const;
  // Same id; names compare without regard to ASCII case.
  bool Matches(const PeResourceId& other) const;
};

// One resource of the tree: where its bytes lie in the file.
struct PeResourceEntry {
  PeResourceId type;
  PeResourceId name;
  PeResourceId language;
  uint32_t codePage = 0;
  uint32_t size = 0;
  uint64_t offset = 0;  // in the file
};

// The resource tree of an executable. Lookups walk the three levels of the
// tree (type, name, language) reading each directory as it goes; damaged
// parts (a directory outside the resource section, a loop, a data entry
// outside the sections) are passed over or refused, never followed.
class PeResourceReader {
 public:
  explicit PeResourceReader(PeByteSource& source) : source_(source) {}

  // Reads the headers; false (see Error) when the source is no executable.
  // An executable without resources opens and has none.
  bool Open();
  const PeHeaders& Headers() const { return headers_; }
  const std::string& Error() const { return error_; }
  bool HasResources() const { return areaSize_ != 0; }

  // The RCDATA resource named name (compared without regard to ASCII case),
  // in its first language.
  bool FindRcData(const std::string& name, PeResourceEntry& entry);
  // Every resource, in the order of the tree. False when the tree is damaged
  // (what could be read is kept in entries).
  bool List(std::vector<PeResourceEntry>& entries);
  // The bytes of an entry found by FindRcData or List.
  bool ReadData(const PeResourceEntry& entry, std::string& bytes);

 private:
  struct DirEntry {
    PeResourceId id;
    bool isDirectory = false;
    uint32_t offset = 0;  // in the resource area
  };
  // Reads the directory at offset; false when it does not fit the area.
  bool ReadDirectory(uint32_t offset, std::vector<DirEntry>& entries);
  bool ReadName(uint32_t offset, std::u16string& name);
  bool ReadLeaf(uint32_t offset, PeResourceEntry& entry);
  bool ReadArea(uint32_t offset, void* dst, size_t n);

  PeByteSource& source_;
  PeHeaders headers_;
  std::string error_;
  uint64_t areaOffset_ = 0;  // file offset of the resource directory
  uint32_t areaSize_ = 0;    // bytes from there to the end of its section's raw data
};

// The data resources of a module file, found by name and kept in memory
// until this object goes: what the platform layer hands out as a module's
// resources where no resource loader exists.
class PeModuleResources {
 public:
  // Opens the file; false (see Error) when it is no readable executable.
  bool Open(const std::string& path);
  // The RCDATA resource of that name; the bytes stay valid as long as this
  // object lives.
  bool Find(const std::string& name, const unsigned char*& data, uint32_t& size);
  // The same resource's bytes, read afresh into bytes and not kept.
  bool Copy(const std::string& name, std::string& bytes);
  const std::string& Error() const { return error_; }

 private:
  static std::string Key(const std::string& name);  // names compare in upper case

  PeFileSource file_;
  std::unique_ptr<PeResourceReader> reader_;
  std::map<std::string, std::unique_ptr<std::string>> found_;
  std::string error_;
};

// The PE checksum: the file's 16-bit little-endian words summed with
// end-around carry, the checksum field itself counted as zero, plus the
// file's length. Fed in pieces, in file order, so that a package can be
// summed as it is written; two sums of consecutive parts add up.
class PeChecksum {
 public:
  // Sums bytes from file offset start on.
  explicit PeChecksum(uint32_t checkSumOffset, uint64_t start = 0)
      : field_(checkSumOffset), start_(start), end_(start) {}
  void Update(const void* data, size_t n);
  // Adds the sum of the bytes that follow this one's; false (and nothing
  // added) unless next starts where this one ends.
  bool Append(const PeChecksum& next);
  // n bytes already summed at offset change from before to after (a header
  // written again once its sizes are known).
  void Replace(uint64_t offset, const void* before, const void* after, size_t n);
  // The offset after the last byte summed: the file's length.
  uint64_t End() const { return end_; }
  // The value for the header, for a file that ends at End().
  uint32_t Value() const;

 private:
  void Add(const unsigned char* p, size_t n);

  uint64_t field_;
  uint64_t start_;
  uint64_t end_;
  uint64_t sum_ = 0;  // of 16-bit words, not yet folded
};

// The PE checksum of a whole image.
uint32_t ComputePeChecksum(const std::string& image, uint32_t checkSumOffset);

// Computed in 64 bits: a header's sizes rounded up may pass 4 GiB, and the
// caller must see that rather than a wrapped-round small value.
uint64_t PeAlignUp(uint64_t value, uint32_t alignment);
