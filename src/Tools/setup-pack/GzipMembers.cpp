#include "Tools/setup-pack/GzipMembers.h"

#include <zlib.h>
#ifdef GS_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Os/LargeFile.h"
#include "Package/Crc32.h"

namespace SetupPack {

namespace {

uint32_t Reverse32(uint32_t x) {
  x = (x >> 1 & 0x55555555u) | (x & 0x55555555u) << 1;
  x = (x >> 2 & 0x33333333u) | (x & 0x33333333u) << 2;
  x = (x >> 4 & 0x0F0F0F0Fu) | (x & 0x0F0F0F0Fu) << 4;
  x = (x >> 8 & 0x00FF00FFu) | (x & 0x00FF00FFu) << 8;
  return x >> 16 | x << 16;
}

// zlib takes its lengths as uInt and uLong, 32 bits on Windows.
constexpr size_t kMaxMember = 1u << 30;

// The size of n bytes deflated raw at level 1 (a fast estimate).
size_t DeflatedSize(const unsigned char* data, size_t n) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return n;
  std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(n)));
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  const size_t size = ok ? static_cast<size_t>(z.total_out) : n;
  deflateEnd(&z);
  return size;
}

struct Member {
  std::string bytes;
  uint32_t crc = 0;
  uint64_t length = 0;
};

struct JobState {
  std::mutex lock;
  uint64_t members = 1;
  uint64_t nextToWrite = 0;
  std::map<uint64_t, Member> waiting;  // done, behind one not yet done
  std::FILE* out = nullptr;
  bool failed = false;
};

struct Unit {
  size_t job;
  uint64_t member;
};

class Runner {
 public:
  Runner(std::vector<PackJob>& jobs, int level, unsigned threads,
         const std::function<void(PackJob&)>& other, PackProgress& progress, uint64_t memberBytes)
      : jobs_(jobs),
        level_(level),
        other_(other),
        progress_(progress),
        memberBytes_(memberBytes),
        states_(jobs.size()),
        // Members compressed and not yet written stay few: each thread's
        // one in hand and a couple behind a slow one.
        maxHeld_(2 * size_t{threads} + 2) {
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Largest first, so that the threads finish together.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return jobs[a].size > jobs[b].size; });
    for (size_t j : order) {
      if (jobs[j].gzip) states_[j].members = MemberCount(jobs[j].size, memberBytes_);
      for (uint64_t k = 0; k < states_[j].members; ++k) units_.push_back({j, k});
    }
  }

  void Work() {
    std::vector<unsigned char> input;
    for (;;) {
      {
        std::unique_lock<std::mutex> guard(heldLock_);
        heldChanged_.wait(guard, [&] { return held_ < maxHeld_; });
        ++held_;
      }
      const size_t u = next_.fetch_add(1);
      if (u >= units_.size()) {
        Release(1);
        return;
      }
      const Unit unit = units_[u];
      PackJob& job = jobs_[unit.job];
      if (!job.gzip) {
        other_(job);
        progress_.bytes += job.size;
        ++progress_.files;
        Release(1);
        continue;
      }
      Member member;
      std::string error;
      if (Compress(job, unit.member, states_[unit.job].members > 1, input, member, error))
        Deliver(unit.job, unit.member, std::move(member));
      else
        Fail(unit.job, error, 1);
    }
  }

 private:
  bool Compress(const PackJob& job, uint64_t index, bool cut, std::vector<unsigned char>& input,
                Member& member, std::string& error) const {
    const uint64_t offset = index * memberBytes_;
    const size_t n = static_cast<size_t>(std::min(memberBytes_, job.size - offset));
    input.resize(n);
    std::FILE* in = std::fopen(job.source.c_str(), "rb");
    bool ok = in && LargeFile::SeekTo(in, offset) && std::fread(input.data(), 1, n, in) == n;
    // Bytes past the listed size: the file changed while it was packed.
    if (ok && offset + n == job.size) ok = std::fgetc(in) == EOF && !std::ferror(in);
    if (in) std::fclose(in);
    if (!ok) {
      error = "cannot read " + job.source + (in ? " (did it change while it was packed?)" : "");
      return false;
    }
    member.crc = Crc32::Of(input.data(), n);
    member.length = n;
    // Already packed data only costs time to deflate, and grows.
    const int level = cut && LooksIncompressible(input.data(), n) ? 0 : level_;
    if (!DeflateMember(input.data(), n, job.mtime, level, member.bytes, &progress_.bytes)) {
      error = "cannot compress " + job.source;
      return false;
    }
    return true;
  }

  // Writes the member, and those waiting behind it, once all before it are written.
  void Deliver(size_t j, uint64_t index, Member member) {
    JobState& state = states_[j];
    PackJob& job = jobs_[j];
    size_t written = 0;
    std::unique_lock<std::mutex> guard(state.lock);
    if (state.failed) {
      guard.unlock();
      Release(1);
      return;
    }
    state.waiting.emplace(index, std::move(member));
    while (!state.waiting.empty() && state.waiting.begin()->first == state.nextToWrite) {
      const Member& m = state.waiting.begin()->second;
      if (!state.out) state.out = std::fopen(job.target.c_str(), "wb");
      if (!state.out || std::fwrite(m.bytes.data(), 1, m.bytes.size(), state.out) != m.bytes.size())
        return FailLocked(guard, j, "cannot write " + job.target + ": " + std::strerror(errno),
                          written);
      job.crc = state.nextToWrite == 0 ? m.crc : CombineCrc(job.crc, m.crc, m.length);
      job.packedSize += m.bytes.size();
      state.waiting.erase(state.waiting.begin());
      ++state.nextToWrite;
      ++written;
    }
    if (state.nextToWrite == state.members) {
      const bool closed = std::fclose(state.out) == 0;
      state.out = nullptr;
      if (!closed) return FailLocked(guard, j, "cannot write " + job.target, written);
      ++progress_.files;
    }
    guard.unlock();
    Release(written);
  }

  void Fail(size_t j, const std::string& error, size_t units) {
    std::unique_lock<std::mutex> guard(states_[j].lock);
    FailLocked(guard, j, error, units);
  }

  // Drops the job's waiting members; ended is how many of the held members
  // that are not among them end here too.
  void FailLocked(std::unique_lock<std::mutex>& guard, size_t j, const std::string& error,
                  size_t ended) {
    JobState& state = states_[j];
    if (!state.failed) jobs_[j].error = error;
    state.failed = true;
    if (state.out) std::fclose(state.out);
    state.out = nullptr;
    ended += state.waiting.size();
    state.waiting.clear();
    guard.unlock();
    Release(ended);
  }

  void Release(size_t n) {
    if (n == 0) return;
    {
      std::lock_guard<std::mutex> guard(heldLock_);
      held_ -= n;
    }
    heldChanged_.notify_all();
  }

  std::vector<PackJob>& jobs_;
  const int level_;
  const std::function<void(PackJob&)>& other_;
  PackProgress& progress_;
  const uint64_t memberBytes_;
  std::vector<JobState> states_;
  std::vector<Unit> units_;
  std::atomic<size_t> next_{0};
  std::mutex heldLock_;
  std::condition_variable heldChanged_;
  size_t held_ = 0;
  const size_t maxHeld_;
};

}  // namespace

uint64_t MemberCount(uint64_t size, uint64_t memberBytes) {
  return size == 0 ? 1 : (size - 1) / memberBytes + 1;
}

#ifdef GS_HAVE_LIBDEFLATE
namespace {
// One compressor per thread and level, made once: its tables are larger
// than most files.
libdeflate_compressor* CompressorFor(int level) {
  struct Kept {
    ~Kept() {
      for (libdeflate_compressor* c : byLevel)
        if (c) libdeflate_free_compressor(c);
    }
    libdeflate_compressor* byLevel[10] = {};
  };
  thread_local Kept kept;
  if (level < 0 || level > 9) return nullptr;
  if (!kept.byLevel[level]) kept.byLevel[level] = libdeflate_alloc_compressor(level);
  return kept.byLevel[level];
}

void PutLittle32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
}  // namespace

bool DeflateMember(const void* data, size_t n, uint32_t mtime, int level, std::string& out,
                   std::atomic<uint64_t>* done) {
  if (n > kMaxMember) return false;
  libdeflate_compressor* compressor = CompressorFor(level);
  if (!compressor) return false;
  // The header zlib writes for the same fields: no name, no extra field,
  // the level's hint byte, unknown system.
  constexpr size_t kHeader = 10, kTrailer = 8;
  const unsigned char hint = level == 9 ? 2 : level < 2 ? 4 : 0;
  const size_t start = out.size();
  const size_t bound = libdeflate_deflate_compress_bound(compressor, n);
  out.resize(start + kHeader + bound + kTrailer);
  auto* member = reinterpret_cast<unsigned char*>(&out[start]);
  member[0] = 0x1F;
  member[1] = 0x8B;
  member[2] = Z_DEFLATED;
  member[3] = 0;
  PutLittle32(member + 4, mtime);
  member[8] = hint;
  member[9] = 255;
  const size_t packed = libdeflate_deflate_compress(compressor, data, n, member + kHeader, bound);
  if (packed == 0) {
    out.resize(start);
    return false;
  }
  PutLittle32(member + kHeader + packed, libdeflate_crc32(0, data, n));
  PutLittle32(member + kHeader + packed + 4, static_cast<uint32_t>(n));
  out.resize(start + kHeader + packed + kTrailer);
  if (done) *done += n;
  return true;
}
#else
bool DeflateMember(const void* data, size_t n, uint32_t mtime, int level, std::string& out,
                   std::atomic<uint64_t>* done) {
  if (n > kMaxMember) return false;
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  gz_header header{};
  header.time = mtime;
  header.os = 255;
  bool ok = deflateSetHeader(&z, &header) == Z_OK;
  const size_t start = out.size();
  // Room for the whole member, so that deflate never waits for output.
  out.resize(start + deflateBound(&z, static_cast<uLong>(n)));
  z.next_out = reinterpret_cast<Bytef*>(&out[start]);
  z.avail_out = static_cast<uInt>(out.size() - start);
  // Fed a slice at a time so that progress moves; deflate gives the same
  // bytes however its input is handed to it.
  constexpr size_t kSlice = 1u << 20;
  const auto* in = static_cast<const Bytef*>(data);
  for (size_t at = 0; ok;) {
    const size_t slice = std::min(kSlice, n - at);
    z.next_in = const_cast<Bytef*>(in + at);
    z.avail_in = static_cast<uInt>(slice);
    at += slice;
    const int flush = at == n ? Z_FINISH : Z_NO_FLUSH;
    const int status = deflate(&z, flush);
    ok = flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
    if (done) *done += slice;
    if (flush == Z_FINISH) break;
  }
  out.resize(ok ? start + z.total_out : start);
  deflateEnd(&z);
  return ok;
}
#endif

bool LooksIncompressible(const void* data, size_t n) {
  // Four samples spread over the bytes; less than 3% saved on them all is
  // taken as nothing to save.
  constexpr size_t kSample = 32u << 10;
  constexpr size_t kSamples = 4;
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t in = 0, out = 0;
  if (n <= kSample * kSamples) {
    in = n;
    out = n ? DeflatedSize(bytes, n) : 0;
  } else {
    for (size_t k = 0; k < kSamples; ++k) {
      const size_t at = (n - kSample) / (kSamples - 1) * k;
      in += kSample;
      out += DeflatedSize(bytes + at, kSample);
    }
  }
  return in > 0 && out * 100 >= in * 97;
}

uint32_t CombineCrc(uint32_t a, uint32_t b, uint64_t lengthOfB) {
  // zlib combines its reflected CRC-32. The project's is the same polynomial
  // taken most significant bit first: the mirror image of zlib's register
  // over bytes with their bits reversed. Mirrored in, combined, mirrored out.
  // zlib's z_off_t is 32 bits on Windows: a longer b shifts a in steps
  // (combining with a CRC of 0 only shifts).
  constexpr uint64_t kStep = 1u << 30;
  uLong reflected = Reverse32(a);
  uint64_t left = lengthOfB;
  for (; left > kStep; left -= kStep) reflected = crc32_combine(reflected, 0, kStep);
  reflected = crc32_combine(reflected, Reverse32(b), static_cast<z_off_t>(left));
  return Reverse32(static_cast<uint32_t>(reflected));
}

void RunPackJobs(std::vector<PackJob>& jobs, int level, unsigned threads,
                 const std::function<void(PackJob&)>& other, PackProgress& progress,
                 uint64_t memberBytes) {
  threads = std::max(1u, threads);
  Runner runner(jobs, level, threads, other, progress, memberBytes);
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back([&] { runner.Work(); });
  runner.Work();
  for (auto& t : pool) t.join();
}

}  // namespace SetupPack
