#pragma once
// Packing files on every processor. A file packed with gzip is cut into
// pieces of kMemberBytes, each compressed as a gzip member of its own on
// whichever thread is free and written in order behind the one before it:
// the installer reads members in a row as one stream. The pieces are fixed
// by the file's size alone, so the same file gives the same bytes on any
// number of threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SetupPack {

// Source bytes per member. Large enough that a member's fresh start (its
// empty window, header and trailer) costs next to nothing (under 0.1% on
// text), small enough that a thread's buffers stay small and a 50 MB file
// already keeps two or three threads busy.
constexpr uint64_t kMemberBytes = 16u << 20;

// The members a file of size bytes is cut into: at least one (an empty file
// is one empty member).
uint64_t MemberCount(uint64_t size, uint64_t memberBytes = kMemberBytes);

// One gzip member of n bytes at data, compressed at level, with the header
// fixed (time mtime, no name, unknown system) so that it depends on the
// bytes alone. Appends it to out; false when the deflater refuses or n
// passes 1 GiB.
// done, when given, grows by the bytes taken as they are taken.
bool DeflateMember(const void* data, size_t n, uint32_t mtime, int level, std::string& out,
                   std::atomic<uint64_t>* done = nullptr);

// Whether n bytes at data look like they would not shrink (media, archives):
// a few samples are deflated. Depends on the bytes alone.
bool LooksIncompressible(const void* data, size_t n);

// The project's CRC-32 (Package/Crc32.h) of a followed by b, from the CRC of
// each and b's length.
uint32_t CombineCrc(uint32_t a, uint32_t b, uint64_t lengthOfB);

struct PackJob {
  std::string source;
  uint64_t size = 0;
  uint32_t mtime = 0;
  // Gzip: packed into target as members. Otherwise the runner's other
  // function is called for the job (on a thread of the pool).
  bool gzip = false;
  std::string target;
  // Filled in: the CRC of the source's bytes (gzip jobs), the bytes written
  // to target, or why the job failed.
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  std::string error;
};

struct PackProgress {
  std::atomic<uint64_t> bytes{0};  // source bytes done
  std::atomic<size_t> files{0};    // jobs done
};

// Runs every job on threads threads (at least one), largest job first.
// memberBytes is kMemberBytes but in tests. A member that shrinks by less
// than a few percent is stored instead when its file is cut in several
// (a file of one member is deflated as it always was).
void RunPackJobs(std::vector<PackJob>& jobs, int level, unsigned threads,
                 const std::function<void(PackJob&)>& other, PackProgress& progress,
                 uint64_t memberBytes = kMemberBytes);

}  // namespace SetupPack
