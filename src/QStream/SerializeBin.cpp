/*
 * Implements the two-way binary serializer. Each Transfer method reads when in_ is set and writes
 * otherwise. The signed, bool and array transfers are built on the unsigned integer and byte ones.
 * An array's count goes through TransferCount, whose verdict picks one of three paths: resize at
 * once, grow one element at a time, or give up with fail_ set.
 */
#include "QStream/SerializeBin.h"

namespace {

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutLittleEndian(QOStream& out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out.Write(bytes, 4);
}

// False when fewer than four bytes were left; value is then untouched.
bool GetLittleEndian(QIStream& in, uint32_t& value) {
  unsigned char bytes[4];
  if (in.Read(bytes, 4) != 4) return false;
  // Reassembles the bytes in the order PutLittleEndian wrote them.
  value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

}  // namespace

void SerializeBinStream::Transfer(void* bytes, int32_t n) {
  // A zero or negative length transfers nothing in either direction.
  if (n <= 0) return;
  if (in_) {
    in_->Read(bytes, n);
  } else {
    out_->Write(bytes, n);
  }
}

void SerializeBinStream::TransferInt(uint32_t& value) {
  if (in_) {
    // The result is ignored on purpose, so an integer cut off by the end keeps its old value.
    GetLittleEndian(*in_, value);
  } else {
    PutLittleEndian(*out_, value);
  }
}

void SerializeBinStream::TransferInt(int32_t& value) {
  // The bit pattern goes through unchanged: -1 is written as FF FF FF FF and reads back as -1.
  auto raw = static_cast<uint32_t>(value);
  TransferInt(raw);
  value = static_cast<int32_t>(raw);
}

void SerializeBinStream::TransferByte(uint8_t& value) {
  if (in_) {
    const int32_t c = in_->Get();
    // A negative Get result is the end of the input, and value keeps what it held.
    if (c >= 0) value = static_cast<uint8_t>(c);
  } else {
    out_->Put(static_cast<char>(value));
  }
}

void SerializeBinStream::TransferByte(int8_t& value) {
  auto raw = static_cast<uint8_t>(value);
  TransferByte(raw);
  value = static_cast<int8_t>(raw);
}

void SerializeBinStream::TransferByte(bool& value) {
  uint8_t raw = value ? 1 : 0;
  TransferByte(raw);
  // Any nonzero byte reads as true.
  value = raw != 0;
}

void SerializeBinStream::TransferString(std::string& value) {
  if (out_) {
    out_->Write(value.data(), static_cast<int32_t>(value.size()));
    out_->Put(0);
    return;
  }
  value.clear();
  for (;;) {
    const int32_t c = in_->Get();
    // The terminator is consumed but not stored; the end of the input also ends the string.
    if (c < 0 || c == 0x00 || c == 0xFF) break;
    value.push_back(static_cast<char>(c));
  }
}

void SerializeBinStream::TransferString(SharedString& value) {
  if (out_) {
    out_->Write(value.Text(), value.Length());
    out_->Put(0);
    return;
  }
  std::string text;
  TransferString(text);
  value = text.empty() ? SharedString() : SharedString(text.data(), static_cast<int>(text.size()));
}

SerializeBinStream::CountCheck SerializeBinStream::TransferCount(int32_t& count,
                                                                 uint32_t minElementSize) {
  if (out_) {
    TransferInt(count);
    return CountCheck::Fits;
  }
  count = 0;
  // Zeroed first, so that a count missing at the end reads as 0.
  TransferInt(count);
  if (count < 0) {
    fail_ = true;
    return CountCheck::Refused;
  }
  const uint32_t total = in_->GetTotalSize();
  // A total of 0 is taken as an unknown size: only a count of 0 can be vouched for.
  if (total == 0) return count == 0 ? CountCheck::Fits : CountCheck::Unknown;
  const uint32_t pos = in_->TellG();
  const uint64_t left = pos < total ? total - pos : 0;
  // The 64-bit product cannot overflow. With 10 bytes left, a count of 3 at 4 bytes each needs 12
  // and is refused.
  if (static_cast<uint64_t>(count) * minElementSize > left) {
    fail_ = true;
    return CountCheck::Refused;
  }
  return CountCheck::Fits;
}

void SerializeBinStream::TransferIntArray(std::vector<int32_t>& values) {
  int32_t count = static_cast<int32_t>(values.size());
  const CountCheck check = TransferCount(count, 4);
  if (check == CountCheck::Refused) {
    values.clear();
    return;
  }
  if (out_) {
    for (int32_t& v : values) TransferInt(v);
    return;
  }
  values.clear();
  if (check == CountCheck::Fits) {
    values.resize(static_cast<size_t>(count));
    for (int32_t& v : values) TransferInt(v);
    return;
  }
  // The size is unknown, so each element is added only while bytes remain; running out empties the
  // array and fails.
  for (int32_t i = 0; i < count; ++i) {
    if (in_->Eof()) {
      values.clear();
      fail_ = true;
      return;
    }
    values.push_back(0);
    TransferInt(values.back());
  }
}
