#pragma once
// A fixed binary form for the package's small records. Every transfer works
// both ways: bound to an input stream it reads into the variable, bound to an
// output stream it writes the variable's value.
//
// Integers are little-endian; a string is its bytes and one 0x00 (read up to
// 0x00, 0xFF or the end); an array is an int32 count and its elements.
//
// Reading past the end is not an error: a string ends there and an integer
// that cannot be read keeps its value. A count that cannot be right (negative,
// or more elements than the bytes left could hold) reads as an empty array and
// marks the serializer as failed, so that damaged input never makes the
// reader allocate for a count it cannot back with bytes.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "QStream/QStream.h"
#include "Strings/SharedString.h"

class SerializeBinStream;

// The fewest bytes one serialized element of T can take; a record says so with
// a static member kMinSerializedSize, anything else counts as one byte.
template <class T, class = void>
struct SerializedMinSize {
  static constexpr uint32_t value = 1;
};
template <class T>
struct SerializedMinSize<T, std::void_t<decltype(T::kMinSerializedSize)>> {
  static constexpr uint32_t value = T::kMinSerializedSize;
};

class SerializeBinStream {
 public:
  explicit SerializeBinStream(QIStream& in) : in_(&in) {}
  explicit SerializeBinStream(QOStream& out) : out_(&out) {}
  SerializeBinStream(const SerializeBinStream&) = delete;
  SerializeBinStream& operator=(const SerializeBinStream&) = delete;

  bool IsLoading() const { return in_ != nullptr; }
  bool IsSaving() const { return out_ != nullptr; }
  // A damaged count was met while reading.
  bool Fail() const { return fail_; }

  // Raw bytes; a short read leaves the rest of bytes as it was.
  void Transfer(void* bytes, int32_t n);
  void TransferInt(int32_t& value);
  void TransferInt(uint32_t& value);
  void TransferByte(uint8_t& value);
  void TransferByte(int8_t& value);
  void TransferByte(bool& value);
  void TransferString(SharedString& value);
  void TransferString(std::string& value);
  void TransferIntArray(std::vector<int32_t>& values);

  // Records provide void Transfer(SerializeBinStream&), their fields in order.
  template <class T>
  void TransferArray(std::vector<T>& records) {
    int32_t count = static_cast<int32_t>(records.size());
    const CountCheck check = TransferCount(count, SerializedMinSize<T>::value);
    if (check == CountCheck::Refused) {
      records.clear();
      return;
    }
    if (IsSaving()) {
      for (T& record : records) record.Transfer(*this);
      return;
    }
    records.clear();
    if (check == CountCheck::Fits) {
      records.resize(static_cast<size_t>(count));
      for (T& record : records) record.Transfer(*this);
      return;
    }
    // The input's size is unknown: grow only with elements it really holds.
    for (int32_t i = 0; i < count; ++i) {
      if (in_->Eof()) {
        records.clear();
        fail_ = true;
        return;
      }
      records.emplace_back();
      records.back().Transfer(*this);
    }
  }

 private:
  enum class CountCheck {
    Fits,     // written, or read and small enough for the bytes left
    Unknown,  // read from an input that does not know its size
    Refused,  // read and impossible: the array is empty, the serializer failed
  };
  // Writes the count, or reads it (a missing count reads as 0) and checks it
  // against the bytes left in the input.
  CountCheck TransferCount(int32_t& count, uint32_t minElementSize);

  QIStream* in_ = nullptr;
  QOStream* out_ = nullptr;
  bool fail_ = false;
};
