#include "Setup/Pages/CopyPage.h"

#include <chrono>
#include <mutex>

#include "Os/FileOps.h"
#include "Setup/SetupObject.h"

namespace {
const char kSoundFile[] = "data\\setup.wav";
}

namespace {
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CopyPageLogic::CopyPageLogic(CSetupObject& setup, ICopyPageView& view,
                             RemainingTimeEstimate::Clock clock)
    : setup_(setup),
      view_(view),
      clock_(clock ? std::move(clock) : RemainingTimeEstimate::Clock(SteadyMilliseconds)),
      remaining_(clock_) {}

void CopyPageLogic::Init() {
  view_.SetProgress(0);
  view_.SetSourceText(std::string());
  view_.SetDestinationText(std::string());
  view_.SetRemainingText(std::string());
  // A sound that is not there is silence; asking the sound system to play
  // it would only wake it up for nothing.
  const std::string sound = setup_.Package().SupportFile(kSoundFile, PackageSource::Beside::Always);
  if (FileOps::FileExists(sound)) {
    view_.PlaySound(sound);
    soundPlaying_ = true;
  }
  setup_.Steps().BeginCopy();
  nextPicture_ = 0;
  view_.StartTimer();
  timerRunning_ = true;
  view_.ContinueSoon();
}

CopyPageLogic::TickOutcome CopyPageLogic::Tick() { return RunTick(true); }

CopyPageLogic::TickOutcome CopyPageLogic::WorkerFinished() { return RunTick(false); }

CopyPageLogic::TickOutcome CopyPageLogic::RunTick(bool showProgress) {
  if (tickBusy_ || finished_ || abandoned_) return TickOutcome::Skipped;
  tickBusy_ = true;
  const int64_t started = clock_();
  for (;;) {
    const bool more = setup_.Step();
    if (abandoned_) {  // a message of that step let the end of the session in
      tickBusy_ = false;
      return TickOutcome::Skipped;
    }
    if (!more || setup_.CurrentStep() == STEP_RESULT) {
      Finish();
      tickBusy_ = false;
      return TickOutcome::Finished;
    }
    // The timer's tick is one step; the worker's word hands over what it can.
    if (showProgress || setup_.CurrentStep() != STEP_COPY || setup_.IsWorkerBusy() ||
        clock_() - started >= kBatchMilliseconds)
      break;
  }
  if (showProgress && setup_.CurrentStep() == STEP_COPY) ShowProgress();
  tickBusy_ = false;
  // A busy worker says when it is done; anything else can go on at once
  // rather than on the next timer tick.
  if (setup_.CurrentStep() != STEP_COPY || !setup_.IsWorkerBusy()) view_.ContinueSoon();
  return TickOutcome::Stepped;
}

void CopyPageLogic::ShowProgress() {
  const CopyScheduler::Progress progress = setup_.Copies().ReadProgress();
  const int64_t bytes = progress.bytesDone;
  const std::string& source = progress.sourceName;
  const std::string& destination = progress.destinationName;
  double percent = setup_.totalSize > 0 ? bytes * 100.0 / static_cast<double>(setup_.totalSize) : 0;
  // A copy that outgrows the script's total stays at a full bar.
  if (percent > 100) percent = 100;
  if (percent < 0) percent = 0;
  view_.SetProgress(static_cast<int>(percent));
  if (source != shownSource_) {
    view_.SetSourceText(" " + source);
    shownSource_ = source;
  }
  if (destination != shownDestination_) {
    view_.SetDestinationText(" " + destination);
    shownDestination_ = destination;
  }
  const std::string remaining = RemainingText(setup_, remaining_.Update(bytes, setup_.totalSize));
  if (remaining != shownRemaining_) {
    view_.SetRemainingText(remaining);
    shownRemaining_ = remaining;
  }
  // One picture per tick at most, so pictures whose thresholds were passed
  // together still follow one another.
  if (nextPicture_ < setup_.pictures.size() &&
      bytes >= static_cast<int64_t>(setup_.pictures[nextPicture_]->threshold)) {
    CPictureItem& picture = *setup_.pictures[nextPicture_];
    if (picture.bitmap) picture.bitmap = view_.ShowSlide(picture.bitmap);
    ++nextPicture_;
  }
}

void CopyPageLogic::Finish() {
  view_.StopTimer();
  timerRunning_ = false;
  setup_.Copies().Stop();
  finished_ = true;
  view_.FinishWizard();
}

void CopyPageLogic::OnDestroy() {
  if (soundPlaying_) view_.StopSound();
  soundPlaying_ = false;
  if (timerRunning_) view_.StopTimer();
  timerRunning_ = false;
}

void CopyPageLogic::Abandon() {
  OnDestroy();
  abandoned_ = true;
}
