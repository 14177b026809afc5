#pragma once
// The line a long pack shows on a terminal: files and megabytes done, the
// speed and the time left, e.g.
//   packing 1203/5000 files, 812/2048 MB, 39%, 45.2 MB/s, 27 s left
// The speed is taken over the last seconds, and neither it nor the time left
// moves by more than a third from one line to the next (the time left
// against its own count-down), so the figures can be read as they change.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace SetupPack {

class ProgressLine {
 public:
  ProgressLine(uint64_t totalBytes, size_t totalFiles)
      : totalBytes_(totalBytes), totalFiles_(totalFiles) {}
  // The line at seconds after the start, with bytes and files done by then;
  // called with growing seconds.
  std::string At(double seconds, uint64_t bytes, size_t files);

  // The last figures shown; 0 before there are any.
  double BytesPerSecond() const { return rate_; }
  double SecondsLeft() const { return left_; }

  // "27 s", "4 min 05 s", "2 h 03 min".
  static std::string Duration(double seconds);

 private:
  const uint64_t totalBytes_;
  const size_t totalFiles_;
  std::deque<std::pair<double, uint64_t>> samples_;  // the last seconds' (time, bytes)
  double rate_ = 0;
  double left_ = 0;
  double shownAt_ = 0;
};

}  // namespace SetupPack
