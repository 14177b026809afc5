#pragma once
// The copy page: its tick runs the installation steps 10 to 50 one at a
// time and shows the copy's progress, the names of the file in hand and a
// slide show.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Setup/Pages/PageViews.h"
#include "Setup/Pages/RemainingTime.h"

class CSetupObject;

class CopyPageLogic {
 public:
  // clock: for the time left; null takes the system's steady clock.
  CopyPageLogic(CSetupObject& setup, ICopyPageView& view,
                RemainingTimeEstimate::Clock clock = nullptr);

  enum class TickOutcome {
    Skipped,   // a tick or the cancel question was still open, or finished
    Stepped,   // one step ran
    Finished,  // the sequence reached the result: the wizard was finished
  };

  // Page initialization: empty bar and names, the sound, step 10, the timer,
  // and a first tick as soon as the page is idle rather than a period later.
  void Init();
  // One tick of the timer: a step, then the progress, the names and at most
  // one new picture. Never entered twice.
  TickOutcome Tick();
  // The worker's word that it finished a file: handled like a tick, so the
  // next file starts at once, but the display is left to the timer's ticks
  // (redrawing for every small file would cost more than the copy). Files
  // that need no waiting are handed over back to back for up to
  // kBatchMilliseconds: a trip through the message queue for each small file
  // would cost more than its copy.
  TickOutcome WorkerFinished();
  static constexpr int64_t kBatchMilliseconds = 10;
  // The page's window goes away: no more sound or ticks.
  void OnDestroy();
  // The run is being undone behind the page (the session is ending): no
  // tick may start another step.
  void Abandon();

  bool TickBusy() const { return tickBusy_; }
  bool Finished() const { return finished_; }
  size_t NextPicture() const { return nextPicture_; }

  // Holds the ticks off for a scope (the sheet's cancel question); restores
  // the previous state, so a question asked inside a tick keeps it held.
  class TickHold {
   public:
    explicit TickHold(CopyPageLogic& page) : page_(page), previous_(page.tickBusy_) {
      page.tickBusy_ = true;
    }
    ~TickHold() { page_.tickBusy_ = previous_; }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;

   private:
    CopyPageLogic& page_;
    bool previous_;
  };

 private:
  TickOutcome RunTick(bool showProgress);
  void ShowProgress();
  void Finish();

  CSetupObject& setup_;
  ICopyPageView& view_;
  std::string shownSource_;
  std::string shownDestination_;
  std::string shownRemaining_;
  RemainingTimeEstimate::Clock clock_;
  RemainingTimeEstimate remaining_;
  size_t nextPicture_ = 0;
  bool tickBusy_ = false;
  bool finished_ = false;
  bool abandoned_ = false;
  bool timerRunning_ = false;
  bool soundPlaying_ = false;
};
