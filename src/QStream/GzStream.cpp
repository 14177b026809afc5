#include "QStream/GzStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "QStream/BlockSpare.h"

namespace {

constexpr int kMagic[2] = {0x1F, 0x8B};
constexpr int kDeflated = 8;
constexpr int kHeaderCrc = 0x02;
constexpr int kExtraField = 0x04;
constexpr int kOrigName = 0x08;
constexpr int kComment = 0x10;
constexpr int kReserved = 0xE0;

// zlib's state and window come from the thread's spare blocks too: a file's
// inflater is made and ended once per file. zlib frees without a size, so each
// block carries its size in front.
constexpr size_t kSizeHeader = 16;

voidpf SpareAlloc(voidpf, uInt items, uInt size) {
  const size_t n = static_cast<size_t>(items) * size + kSizeHeader;
  auto* block = static_cast<unsigned char*>(BlockSpare::Take(n));
  if (!block) return Z_NULL;
  std::memcpy(block, &n, sizeof n);
  return block + kSizeHeader;
}

void SpareFree(voidpf, voidpf address) {
  if (!address) return;
  unsigned char* block = static_cast<unsigned char*>(address) - kSizeHeader;
  size_t n = 0;
  std::memcpy(&n, block, sizeof n);
  BlockSpare::Give(block, n);
}

}  // namespace

struct QIGzStream::State {
  z_stream zs;
};

QIGzStream::QIGzStream(QIStream* inner) : inner_(inner) { Init(); }

QIGzStream::QIGzStream(std::unique_ptr<QIStream> inner) : inner_(std::move(inner)) { Init(); }

QIGzStream::~QIGzStream() {
  if (z_) inflateEnd(&z_->zs);
  BlockSpare::Give(input_, kInputSize);
}

void QIGzStream::Init() {
  crc_ = crc32(0, Z_NULL, 0);
  input_ = static_cast<unsigned char*>(BlockSpare::Take(kInputSize));
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (state) {
    std::memset(&state->zs, 0, sizeof state->zs);
    state->zs.zalloc = SpareAlloc;
    state->zs.zfree = SpareFree;
  }
  if (!inner_ || !input_ || !state || inflateInit2(&state->zs, -MAX_WBITS) != Z_OK) {
    // Nothing to unpack with: the stream yields no data and says why.
    BlockSpare::Give(input_, kInputSize);
    input_ = nullptr;
    fail = true;
    error = LSUnknownError;
    return;
  }
  state->zs.next_in = input_;
  state->zs.avail_in = 0;
  z_ = std::move(state);
  CheckHeader();
}

bool QIGzStream::IsDamaged() const {
  return damaged_ || (z_ && status_ != Z_OK && status_ != Z_STREAM_END);
}

void QIGzStream::FillInput() {
  if (inputEnded_) return;
  z_stream& zs = z_->zs;
  if (zs.avail_in > 0 && zs.next_in != input_) std::memmove(input_, zs.next_in, zs.avail_in);
  zs.next_in = input_;
  const int32_t got =
      inner_->Read(input_ + zs.avail_in, static_cast<int32_t>(kInputSize - zs.avail_in));
  if (got <= 0) {
    inputEnded_ = true;
    if (inner_->GetError() != LSNoError) innerFailed_ = true;
    return;
  }
  zs.avail_in += static_cast<uInt>(got);
}

int32_t QIGzStream::GetByte() {
  z_stream& zs = z_->zs;
  if (zs.avail_in == 0) {
    FillInput();
    if (zs.avail_in == 0) return -1;
  }
  --zs.avail_in;
  return *zs.next_in++;
}

bool QIGzStream::GetLong(uint32_t& value) {
  uint32_t x = 0;
  bool complete = true;
  for (int i = 0; i < 4; ++i) {
    const int32_t c = GetByte();
    if (c < 0) {
      complete = false;
    } else {
      x |= static_cast<uint32_t>(c) << (8 * i);
    }
  }
  value = x;
  return complete;
}

void QIGzStream::CheckHeader() {
  z_stream& zs = z_->zs;
  // Both magic bytes in the buffer at once, so that they can be put back.
  if (zs.avail_in < 2) FillInput();
  for (int i = 0; i < 2; ++i) {
    const int32_t c = GetByte();
    if (c != kMagic[i]) {
      if (i != 0) {
        --zs.next_in;
        ++zs.avail_in;
      }
      if (c >= 0) {
        --zs.next_in;
        ++zs.avail_in;
        transparent_ = true;
      }
      status_ = zs.avail_in != 0 ? Z_OK : Z_STREAM_END;
      return;
    }
  }
  const int32_t method = GetByte();
  const int32_t flags = GetByte();
  if (method != kDeflated || flags < 0 || (flags & kReserved) != 0) {
    status_ = Z_DATA_ERROR;
    return;
  }
  for (int i = 0; i < 6; ++i) GetByte();  // time, extra flags, operating system
  if (flags & kExtraField) {
    const int32_t lo = GetByte();
    const int32_t hi = GetByte();
    if (lo >= 0 && hi >= 0) {
      for (int32_t left = lo | hi << 8; left > 0 && GetByte() >= 0; --left) {
      }
    }
  }
  if (flags & kOrigName) {
    for (int32_t c = GetByte(); c > 0; c = GetByte()) {
    }
  }
  if (flags & kComment) {
    for (int32_t c = GetByte(); c > 0; c = GetByte()) {
    }
  }
  if (flags & kHeaderCrc) {
    GetByte();
    GetByte();
  }
  status_ = inputEnded_ ? Z_DATA_ERROR : Z_OK;
}

int32_t QIGzStream::Inflate(unsigned char* dst, uint32_t n) {
  if (!z_ || status_ == Z_STREAM_END) return 0;
  if (status_ != Z_OK) return -1;
  z_stream& zs = z_->zs;
  unsigned char* start = dst;
  zs.next_out = dst;
  zs.avail_out = n;
  while (zs.avail_out != 0) {
    if (transparent_) {
      // Not gzip: what is left of the input first, then straight from inner.
      const uInt k = std::min(zs.avail_in, zs.avail_out);
      if (k > 0) {
        std::memcpy(zs.next_out, zs.next_in, k);
        zs.next_out += k;
        zs.next_in += k;
        zs.avail_out -= k;
        zs.avail_in -= k;
      }
      if (zs.avail_out > 0) {
        const int32_t got = inner_->Read(zs.next_out, static_cast<int32_t>(zs.avail_out));
        if (got > 0) {
          zs.next_out += got;
          zs.avail_out -= static_cast<uInt>(got);
        } else if (inner_->GetError() != LSNoError) {
          innerFailed_ = true;
        }
      }
      const uint32_t len = n - zs.avail_out;
      if (len == 0) inputEnded_ = true;
      return static_cast<int32_t>(len);
    }
    if (zs.avail_in == 0 && !inputEnded_) {
      FillInput();
      if (innerFailed_) {
        status_ = Z_ERRNO;
        break;
      }
    }
    const uInt inBefore = zs.avail_in;
    const uInt outBefore = zs.avail_out;
    status_ = inflate(&zs, Z_NO_FLUSH);
    if (status_ == Z_STREAM_END) {
      // Member complete: check its CRC, then look for another member.
      if (checkCrc_) crc_ = crc32(crc_, start, static_cast<uInt>(zs.next_out - start));
      start = zs.next_out;
      uint32_t stored = 0;
      if (!GetLong(stored) || (checkCrc_ && stored != crc_)) {
        status_ = Z_DATA_ERROR;
      } else {
        uint32_t length = 0;  // not compared: members may be concatenated
        if (!GetLong(length)) damaged_ = true;
        CheckHeader();
        if (status_ == Z_OK) {
          inflateReset(&zs);
          crc_ = crc32(0, Z_NULL, 0);
        }
      }
    }
    // Once the whole input is in, go on while inflate still makes progress:
    // a block header can take input without giving output, and stopping
    // there would end the data early and then resume it on the next read.
    if (status_ != Z_OK) break;
    if (inputEnded_ && zs.avail_in == inBefore && zs.avail_out == outBefore) break;
  }
  if (checkCrc_) crc_ = crc32(crc_, start, static_cast<uInt>(zs.next_out - start));
  return static_cast<int32_t>(n - zs.avail_out);
}

void QIGzStream::NoteEnd() {
  if (!z_) return;  // a construction failure is already on the stream
  const bool clean =
      !innerFailed_ && (status_ == Z_STREAM_END || (transparent_ && status_ == Z_OK));
  if (!clean) damaged_ = true;
  if (IsDamaged()) {
    fail = true;
    error = LSBadFile;
  }
}

void QIGzStream::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) {
  // The data can only be unpacked in order; any other position is past the end.
  if (pos != nextPos_) {
    result = StreamWindow(RefPtr<QIStreamBuffer>(), pos, 0);
    return;
  }
  // Unpack straight into a block of its own; the block of the window just
  // used up is taken again when no one else holds it.
  RefPtr<QIStreamBuffer> block = ReuseOrNewBlock(current, kBlockSize);
  if (!block) {
    fail = true;
    error = LSUnknownError;
    result = StreamWindow(RefPtr<QIStreamBuffer>(), pos, 0);
    return;
  }
  const int32_t got = Inflate(reinterpret_cast<unsigned char*>(block->data), kBlockSize);
  if (got <= 0) {
    NoteEnd();
    result = StreamWindow(std::move(block), pos, 0);
    return;
  }
  nextPos_ = pos + static_cast<uint32_t>(got);
  result = StreamWindow(std::move(block), pos, static_cast<uint32_t>(got));
}
