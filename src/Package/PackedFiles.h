#pragma once
// Opening a file that a package carries, by its volume number and name:
// volume 0 is a data resource of the package executable, 1 to n a volume
// embedded behind its image, and above n a volume file "setupNN.bin".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/SpannedFile.h"

class QIStream;
class QFBank;

class PackedFiles {
 public:
  // Finds a data resource by its upper-case name.
  using ResourceLookup =
      std::function<bool(const std::string& name, const unsigned char*& data, uint32_t& size)>;

  // packagePath: the package executable; volumes: the extents its trailer
  // gives; volumeDirectory: where volume files lie (ending in a separator).
  PackedFiles(std::string packagePath, std::vector<VolumeExtent> volumes,
              std::string volumeDirectory, ResourceLookup resources);
  ~PackedFiles();
  PackedFiles(const PackedFiles&) = delete;
  PackedFiles& operator=(const PackedFiles&) = delete;

  // The stored bytes of a packed file (a ".gz" entry still compressed);
  // nullptr when the resource or the volume cannot be opened or the volume
  // does not hold the name. The stream is read before the next call, except
  // for a file stored in pieces, whose stream reads the volumes itself.
  std::unique_ptr<QIStream> OpenPackedFile(Volume volume, const std::string& name);

  // Where a packed file's bytes lie in the package executable or in its
  // volume file, for a file stored as it is (not compressed, not
  // enciphered, no loose file standing in for it) whose bytes the volume
  // holds whole: its offset from the file's first byte and its size.
  // False for any other file: OpenPackedFile reads those.
  bool FindStoredRange(Volume volume, const std::string& name, uint32_t& offset, uint32_t& size);

  enum class Spanned { No, Yes, Broken };
  // For a file stored in pieces over several volumes (SpannedFile.h): where
  // each piece lies, in order. Broken, with the reason in problem, when the
  // piece list cannot be read or a piece is missing or does not fit it.
  Spanned FindPieces(Volume volume, const std::string& name, std::vector<StoredRange>& pieces,
                     std::string& problem);

  // Where a volume's bytes come from: the package, or the volume file.
  std::string VolumePath(Volume volume) const;
  // Volume files are looked for here from now on.
  void SetVolumeDirectory(const std::string& directory);

 private:
  std::string packagePath_;
  std::vector<VolumeExtent> volumes_;
  std::string volumeDirectory_;
  ResourceLookup resources_;
  std::string VolumePath(int volume) const;
  bool IsEmbedded(int volume) const;
  // Where the stored entry of a bank that opened lies in its file.
  bool StoredRangeIn(int volume, QFBank& bank, const std::string& name, StoredRange& range);
  // The volume's bank with its header read, kept for the next file; null
  // when it cannot be opened.
  QFBank* BankOf(int volume);

  // The bank the last file came from. Files of one volume follow each other,
  // so its header is read once for them, not once per file (a bank of
  // thousands of entries would make the copy quadratic).
  int cachedVolume_ = -1;
  std::unique_ptr<QFBank> cachedBank_;
};
