#pragma once
// The files and disc folders to copy, in order.
//
// A product may carry tens of thousands of files, nearly all of them named
// by the package's file list. Such a file is kept as its place in that list
// and its directory line (24 bytes), not as an item with its own strings
// (about 330 bytes with its source and destination): the queue is built
// before the copy and would otherwise outweigh everything else the
// installer holds. An item is made whole when it is read, so what At and
// the iteration give is a copy: a change goes through SetExpectedCrc.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"

using StringList = std::vector<std::string>;

// One disc of a multi-disc product.
struct CCdRom {
  std::string label;       // volume label the disc must carry (case ignored)
  std::string checkFile;   // file relative to the drive root that identifies the disc
  std::string packageDir;  // package directory on the disc, empty or ending in "\"
};

// One file or disc directory to copy, or one shortcut (name in source, target
// in destination).
class CSetupFileItem {
 public:
  CSetupFileItem() = default;
  // logNames: the installation logs that record the item's undo entries (none
  // for X lines).
  explicit CSetupFileItem(const StringList& logNames) : logNames(logNames) {}
  virtual ~CSetupFileItem() = default;

  std::string source;
  std::string destination;
  std::optional<uint32_t> expectedCrc;  // none: copied unchecked
  StringList logNames;
  const CCdRom* cd = nullptr;
  bool isDirectory = false;
  Volume volume;  // loose: not in the install file list
  uint32_t storedSize = 0;
};

using FileListPointer = std::shared_ptr<const PackageFileList>;

class FileQueue {
 public:
  // A directory line whose files come from the file list: a listed file's
  // destination is destinationDir followed by its name past the line's
  // source folder (sourceLength characters), ".gz" removed.
  struct Line {
    FileListPointer list;
    size_t sourceLength = 0;
    std::string destinationDir;
    StringList logNames;
    const CCdRom* cd = nullptr;
  };

  size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  void clear();

  // A copy of the item at i, made whole.
  std::unique_ptr<const CSetupFileItem> At(size_t i) const;
  std::unique_ptr<const CSetupFileItem> Front() const { return At(0); }
  // The first item, taken off the queue.
  std::unique_ptr<CSetupFileItem> TakeFront();
  // A copy of the item at i that the caller may change (the files a repair
  // copies again are queued anew).
  std::unique_ptr<CSetupFileItem> CopyAt(size_t i) const;

  void push_back(std::unique_ptr<CSetupFileItem> item);
  void push_front(std::unique_ptr<CSetupFileItem> item);
  void insert(size_t position, std::unique_ptr<CSetupFileItem> item);
  // A line listed files refer to; the answer is its number.
  size_t AddLine(Line line);
  // The entry of the line's file list at position in the queue.
  void InsertListed(size_t position, size_t line, uint32_t entry);

  // What the CRC list is matched with, without making the item whole.
  bool IsDirectory(size_t i) const;
  std::string SourceOf(size_t i) const;
  void SetExpectedCrc(size_t i, uint32_t crc);

  // Read-only iteration: each step gives a copy, as At does.
  class Iterator {
   public:
    Iterator(const FileQueue& queue, size_t at) : queue_(&queue), at_(at) {}
    std::unique_ptr<const CSetupFileItem> operator*() const { return queue_->At(at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const FileQueue* queue_;
    size_t at_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, slots_.size()); }

 private:
  static constexpr uint32_t kOwned = UINT32_MAX;
  struct Slot {
    std::unique_ptr<CSetupFileItem> owned;  // kept whole: line is kOwned
    uint32_t line = kOwned;
    uint32_t entry = 0;
    uint32_t crc = 0;
    bool hasCrc = false;
  };
  std::unique_ptr<CSetupFileItem> Whole(const Slot& slot) const;

  std::deque<Slot> slots_;
  std::vector<Line> lines_;
  size_t listed_ = 0;
};
