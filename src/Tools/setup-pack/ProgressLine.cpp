#include "Tools/setup-pack/ProgressLine.h"

#include <algorithm>
#include <cstdio>

namespace SetupPack {

namespace {

// Speed over this many seconds: long enough to even out pieces finishing
// in bursts, short enough to follow a change of data.
constexpr double kWindow = 5.0;
// Nothing is estimated before this much time or any bytes.
constexpr double kFirstEstimate = 1.0;

// value moved towards target by at most a third of value.
double Steady(double value, double target) {
  return std::min(std::max(target, value * 2 / 3), value * 4 / 3);
}

}  // namespace

std::string ProgressLine::Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[40];
  if (s < 60)
    std::snprintf(text, sizeof text, "%ld s", s);
  else if (s < 3600)
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
  return text;
}

std::string ProgressLine::At(double seconds, uint64_t bytes, size_t files) {
  samples_.emplace_back(seconds, bytes);
  while (samples_.size() > 2 && samples_[1].first <= seconds - kWindow) samples_.pop_front();
  // Over the window, or from the start while the window is not yet full.
  const double since = samples_.front().first <= seconds - kWindow ? samples_.front().first : 0;
  const uint64_t from = since > 0 ? samples_.front().second : 0;
  char text[160];
  const int percent = totalBytes_ ? static_cast<int>(bytes * 100 / totalBytes_) : 100;
  int n = std::snprintf(text, sizeof text, "packing %zu/%zu files, %llu/%llu MB, %d%%", files,
                        totalFiles_, static_cast<unsigned long long>(bytes / 1000000),
                        static_cast<unsigned long long>(totalBytes_ / 1000000), percent);
  if (seconds < kFirstEstimate || bytes == 0) return text;
  const double measured = static_cast<double>(bytes - from) / (seconds - since);
  rate_ = rate_ > 0 ? Steady(rate_, measured) : measured;
  if (rate_ <= 0) return text;
  const double left = static_cast<double>(totalBytes_ - std::min(bytes, totalBytes_)) / rate_;
  // Against the count-down of the time shown last.
  const double countDown = std::max(left_ - (seconds - shownAt_), 0.0);
  left_ = left_ > 0 && countDown > 0 ? Steady(countDown, left) : left;
  shownAt_ = seconds;
  std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ", %.1f MB/s, %s left", rate_ / 1e6,
                Duration(left_).c_str());
  return text;
}

}  // namespace SetupPack
