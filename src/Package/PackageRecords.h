#pragma once
// The package's two serialized records as the serializer moves them, fields
// in file order. PackageTrailer.h and FileListFormat.h give their layouts
// and are the readers and writers the installer and the tools use.
#include <cstdint>
#include <vector>

#include "QStream/SerializeBin.h"
#include "Strings/SharedString.h"

// The record at the end of a package file that gives the sizes of the
// volumes appended to it.
struct PackageTrailerRecord {
  static constexpr uint32_t kMinSerializedSize = 5;  // empty magic and a count
  SharedString magic;
  std::vector<int32_t> sizes;
  void Transfer(SerializeBinStream& stream) {
    stream.TransferString(magic);
    stream.TransferIntArray(sizes);
  }
};

// One entry of the install file list: a file of the package, its stored
// size and the volume that holds it.
struct FileListRecord {
  static constexpr uint32_t kMinSerializedSize = 6;  // empty name, size, volume
  SharedString name;
  int32_t size = 0;
  int8_t volume = 0;
  void Transfer(SerializeBinStream& stream) {
    stream.TransferString(name);
    stream.TransferInt(size);
    stream.TransferByte(volume);
  }
};
