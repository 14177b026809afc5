/*
 * Opens a package executable through its data resources, requires the setup script among them, and
 * reads the trailer that lists the volumes so that packed files can later be opened by name. CrcOf
 * needs a successful Open first, because Open builds the PackedFiles reader it uses; Resource and
 * CrcListText need only the opened resources.
 */
#include "Tools/setup-check/PackageContents.h"

#include <vector>

#include "Common/AppFrame.h"
#include "Package/Crc32.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/PackedFiles.h"
#include "QStream/FileBuffer.h"
#include "QStream/GzStream.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"

namespace SetupCheck {

PackageContents::PackageContents() = default;
PackageContents::~PackageContents() = default;

bool PackageContents::Open(const std::string& path, std::string& problem) {
  path_ = path;
  if (!resources_.Open(path)) {
    problem = path + " is no package: " + resources_.Error();
    return false;
  }
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!resources_.Find(PackageLayout::kScriptResource, data, size)) {
    problem = path + " is no package: it carries no setup script";
    return false;
  }
  // A package that cannot be opened as a stream keeps an empty volume list; only a trailer read as
  // damaged makes Open fail.
  std::vector<VolumeExtent> volumes;
  {
    QIFStream in;
    in.Open(path.c_str());
    if (!in.Fail()) {
      const PackageTrailer::Contents trailer = PackageTrailer::Read(in, in.GetTotalSize());
      if (trailer.status == PackageTrailer::Status::Damaged) {
        problem = path + ": " + trailer.problem;
        return false;
      }
      volumes = trailer.volumes;
    }
  }
  // Volume files lie beside the package, where the installer looks for them.
  const size_t slash = path.find_last_of("/\\");
  // For "C:\out\pack.exe" the last separator is at index 6 and dir is "C:\out\"; a bare "pack.exe"
  // gives "./".
  const std::string dir =
      slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  // The lookup closure captures this, so files_ reads through resources_, which lives exactly as
  // long as it does.
  files_ = std::make_unique<PackedFiles>(
      path, volumes, dir,
      [this](const std::string& name, const unsigned char*& bytes, uint32_t& n) {
        return resources_.Find(name, bytes, n);
      });
  return true;
}

bool PackageContents::Resource(const char* name, std::string& bytes) {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!resources_.Find(name, data, size)) return false;
  bytes.assign(reinterpret_cast<const char*>(data), size);
  return true;
}

bool PackageContents::CrcListText(std::string& text) {
  std::string support;
  if (!Resource(PackageLayout::kSupportResource, support)) return false;
  // The support resource is read as an in-memory bank over the support string, which stays alive
  // until the function returns.
  QFBank bank;
  LastDiagnostic diagnostics;
  if (!bank.OpenFromBuffer(RefPtr<IFileBuffer>(
          new FileBufferFromMemory(support.data(), static_cast<uint32_t>(support.size())))) ||
      !bank.LoadHeader())
    return false;
  QIFStreamB in;
  if (!in.Open(bank, PackageLayout::kCrcListName)) return false;
  // Text is appended in 4096-byte chunks, so anything already in the caller's string stays in
  // front.
  char buffer[4096];
  for (int32_t n; (n = in.Read(buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  return true;
}

bool PackageContents::CrcOf(const FileListEntry& entry, uint32_t& crc, std::string& problem) {
  LastDiagnostic diagnostics;
  std::unique_ptr<QIStream> stream = files_->OpenPackedFile(entry.volume, entry.name);
  if (!stream) {
    problem = entry.name + " cannot be read from the package (volume " +
              std::to_string(entry.volume.Number()) + ")";
    return false;
  }
  // A .gz name is read through a gzip stream that takes over the raw stream, so the CRC covers the
  // unpacked bytes, not the stored ones.
  QIGzStream* gz = nullptr;
  if (PackageLayout::HasGzExtension(entry.name)) {
    gz = new QIGzStream(std::move(stream));
    stream.reset(gz);
  }
  Crc32 sum;
  std::vector<char> buffer(1 << 18);
  for (int32_t n; (n = stream->Read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;)
    sum.Update(buffer.data(), static_cast<size_t>(n));
  // Damage shows only once the whole stream has been read, so the check follows the loop and a
  // damaged file yields no CRC.
  if (gz && gz->IsDamaged()) {
    problem = entry.name + ": damaged gzip data";
    return false;
  }
  crc = sum.Value();
  return true;
}

}  // namespace SetupCheck
