#pragma once
// The copy page's "remaining" line: the time left, from the bytes copied so
// far, smoothed so that it counts down steadily through stalls and bursts.
#include <cstdint>
#include <functional>
#include <string>

class CSetupObject;

class RemainingTimeEstimate {
 public:
  // Milliseconds of a steady clock: the page's is the system's, a test's its own.
  using Clock = std::function<int64_t()>;
  // Nothing is said before the copy has run this long: the first files'
  // folders and caches say little about the rest.
  static constexpr int64_t kWarmUpMs = 3000;
  // How fast the rate follows a change of pace.
  static constexpr double kRateTimeConstantMs = 5000;
  // The estimate moves from its countdown by at most this part of itself per
  // second (and per tick, however far apart the ticks are).
  static constexpr double kMaxChangePerSecond = 1.0 / 3;

  explicit RemainingTimeEstimate(Clock clock) : clock_(std::move(clock)) {}

  // Takes the progress now; the seconds left, or a negative number while it
  // is too early to tell.
  double Update(int64_t done, int64_t total);

 private:
  Clock clock_;
  bool started_ = false;
  int64_t startMs_ = 0;
  int64_t startBytes_ = 0;
  int64_t lastMs_ = 0;
  int64_t lastBytes_ = 0;
  double rate_ = 0;  // bytes per millisecond; 0 while warming up
  double shown_ = -1;
};

// "Remaining: about N min" in the player's language (minutes rounded up),
// seconds below a minute (rounded up to five); "" for a negative estimate.
std::string RemainingText(const CSetupObject& setup, double seconds);
