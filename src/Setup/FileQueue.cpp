/*
 * Holds the queue as slots of two kinds: owned slots carry a whole item, and listed slots carry
 * only a line number and a file-list entry. The directory line holds the shared list, the
 * destination folder, the logs and the disc. Whole rebuilds a fresh item from either kind on every
 * read. lines_ must outlive every listed slot, so listed_ counts those slots and TakeFront frees
 * the lines when the last one leaves.
 */
#include "Setup/FileQueue.h"

#include "Package/PackageLayout.h"

void FileQueue::clear() {
  slots_.clear();
  lines_.clear();
  listed_ = 0;
}

// Suppose a line has sourceLength 4 (source "Maps") and destinationDir "C:\Game\Data", and the
// entry is named "Maps\Lev\a.pak.gz". This gives "C:\Game\Data\Lev\a.pak". min keeps substr in
// range for a name shorter than the line's source.
std::unique_ptr<CSetupFileItem> FileQueue::Whole(const Slot& slot) const {
  if (slot.line == kOwned) return std::make_unique<CSetupFileItem>(*slot.owned);
  const Line& line = lines_[slot.line];
  const PackageFileList& list = *line.list;
  const std::string name = list.Name(slot.entry);
  auto item = std::make_unique<CSetupFileItem>(line.logNames);
  item->source = name;
  item->destination = PackageLayout::StripGzExtension(
      line.destinationDir + name.substr(std::min(line.sourceLength, name.size())));
  item->cd = line.cd;
  item->volume = list.VolumeOf(slot.entry);
  item->storedSize = list.StoredSize(slot.entry);
  // A listed entry has a CRC only if SetExpectedCrc stored one in the slot; otherwise the item is
  // left unchecked.
  if (slot.hasCrc) item->expectedCrc = slot.crc;
  return item;
}

std::unique_ptr<const CSetupFileItem> FileQueue::At(size_t i) const { return Whole(slots_.at(i)); }

std::unique_ptr<CSetupFileItem> FileQueue::CopyAt(size_t i) const { return Whole(slots_.at(i)); }

std::unique_ptr<CSetupFileItem> FileQueue::TakeFront() {
  Slot& slot = slots_.front();
  const bool listed = slot.line != kOwned;
  // An owned item is moved out, not copied, since its slot is discarded next.
  std::unique_ptr<CSetupFileItem> item = listed ? Whole(slot) : std::move(slot.owned);
  slots_.pop_front();
  // The lines and their lists go with the last listed file.
  if (listed && --listed_ == 0) std::vector<Line>().swap(lines_);
  return item;
}

void FileQueue::push_back(std::unique_ptr<CSetupFileItem> item) {
  insert(slots_.size(), std::move(item));
}

void FileQueue::push_front(std::unique_ptr<CSetupFileItem> item) { insert(0, std::move(item)); }

void FileQueue::insert(size_t position, std::unique_ptr<CSetupFileItem> item) {
  Slot slot;
  slot.owned = std::move(item);
  slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(position), std::move(slot));
}

size_t FileQueue::AddLine(Line line) {
  lines_.push_back(std::move(line));
  return lines_.size() - 1;
}

// line must be a number AddLine returned. Inserting shifts every later slot, so callers advance
// their position after each insert.
void FileQueue::InsertListed(size_t position, size_t line, uint32_t entry) {
  Slot slot;
  slot.line = static_cast<uint32_t>(line);
  slot.entry = entry;
  slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(position), std::move(slot));
  ++listed_;
}

bool FileQueue::IsDirectory(size_t i) const {
  const Slot& slot = slots_.at(i);
  // Listed slots come only from file lists of files, so they are never directories.
  return slot.line == kOwned && slot.owned->isDirectory;
}

std::string FileQueue::SourceOf(size_t i) const {
  const Slot& slot = slots_.at(i);
  if (slot.line == kOwned) return slot.owned->source;
  return lines_[slot.line].list->Name(slot.entry);
}

void FileQueue::SetExpectedCrc(size_t i, uint32_t crc) {
  Slot& slot = slots_.at(i);
  if (slot.line == kOwned) {
    slot.owned->expectedCrc = crc;
    return;
  }
  // A listed slot has no item to hold the CRC, so it is kept in the slot and applied by Whole.
  slot.crc = crc;
  slot.hasCrc = true;
}
