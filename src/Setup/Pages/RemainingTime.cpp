#include "Setup/Pages/RemainingTime.h"

#include <algorithm>
#include <cmath>

#include "Setup/SetupObject.h"
#include "Strings/TextUtil.h"

double RemainingTimeEstimate::Update(int64_t done, int64_t total) {
  const int64_t now = clock_();
  if (!started_) {
    started_ = true;
    startMs_ = lastMs_ = now;
    startBytes_ = lastBytes_ = done;
    return -1;
  }
  const double dt = static_cast<double>(std::max<int64_t>(0, now - lastMs_));
  if (rate_ <= 0) {
    // The first rate is the average of the warm-up, not one tick's.
    if (now - startMs_ < kWarmUpMs || done <= startBytes_) return -1;
    rate_ = static_cast<double>(done - startBytes_) / static_cast<double>(now - startMs_);
  } else if (dt > 0) {
    const double tickRate = static_cast<double>(std::max<int64_t>(0, done - lastBytes_)) / dt;
    rate_ += (1 - std::exp(-dt / kRateTimeConstantMs)) * (tickRate - rate_);
  }
  lastMs_ = now;
  lastBytes_ = done;
  if (total <= 0) return -1;
  const double left = static_cast<double>(std::max<int64_t>(0, total - done));
  // A rate that a long stall wore down to nothing still leaves a number.
  const double raw = left / std::max(rate_, 1e-9) / 1000;
  if (shown_ < 0) {
    shown_ = raw;
    return shown_;
  }
  // From the countdown of the last estimate, towards the new one, by at most
  // a part of it: a stall or a burst bends the line instead of jumping it.
  const double expected = std::max(0.0, shown_ - dt / 1000);
  const double part = kMaxChangePerSecond * std::min(1.0, dt / 1000);
  shown_ = std::min(std::max(raw, expected * (1 - part)), expected * (1 + part));
  return shown_;
}

std::string RemainingText(const CSetupObject& setup, double seconds) {
  if (seconds < 0) return std::string();
  const bool minutes = seconds >= 60;
  const long long count = minutes
                              ? static_cast<long long>(std::ceil(seconds / 60))
                              : std::max(1LL, static_cast<long long>(std::ceil(seconds / 5))) * 5;
  std::string text = setup.LocalizedText(minutes ? "SETUP_WIZARD_STP_REMAINING_MIN"
                                                 : "SETUP_WIZARD_STP_REMAINING_SEC");
  ReplaceAll(text, "%1", std::to_string(count));
  return text;
}
