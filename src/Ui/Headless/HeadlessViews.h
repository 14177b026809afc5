#pragma once
// Page views in memory for the headless driver and the tests.
#include <string>
#include <vector>

#include "Setup/Pages/PageViews.h"
#include "Ui/Headless/MemoryDialog.h"

class IBitmaps;

// The directory page over its memory dialog; a picture "shows" when the
// bitmap service can load it.
class HeadlessDirectoryView : public IDirPageView {
 public:
  HeadlessDirectoryView(MemoryDialog& page, IBitmaps* bitmaps) : page_(page), bitmaps_(bitmaps) {}
  std::string PathText() override { return page_.ControlText(ControlId::kDirectoryEdit); }
  void SetPathText(const std::string& text) override {
    page_.SetControlText(ControlId::kDirectoryEdit, text);
  }
  void SetSpaceText(const std::string& text) override {
    page_.SetControlText(ControlId::kSpaceText, text);
  }
  bool ShowPicture(const std::string& path, bool stretchToArea) override;

  std::string picture;  // the file shown, empty when none
  bool pictureStretched = false;

 private:
  MemoryDialog& page_;
  IBitmaps* bitmaps_;
};

// The copy page over its memory dialog: records what a player would see.
class HeadlessCopyView : public ICopyPageView {
 public:
  explicit HeadlessCopyView(MemoryDialog& page) : page_(page) {}
  // Each new position of the bar: at most about a hundred, however many
  // files the run copies.
  void SetProgress(int percent) override {
    if (progress.empty() || progress.back() != percent) progress.push_back(percent);
  }
  void SetSourceText(const std::string& text) override {
    page_.SetControlText(ControlId::kCopySource, text);
  }
  void SetDestinationText(const std::string& text) override {
    page_.SetControlText(ControlId::kCopyDestination, text);
  }
  void SetRemainingText(const std::string& text) override {
    page_.SetControlText(ControlId::kCopyRemaining, text);
  }
  BitmapHandle ShowSlide(BitmapHandle picture) override {
    slides.push_back(picture);
    return picture;
  }
  void PlaySound(const std::string& path) override { sounds.push_back(path); }
  void StopSound() override { ++soundStops; }
  void StartTimer() override { timerRunning = true; }
  void StopTimer() override { timerRunning = false; }
  void ContinueSoon() override { ++continues; }
  void FinishWizard() override { finished = true; }

  std::vector<int> progress;
  std::vector<BitmapHandle> slides;
  std::vector<std::string> sounds;
  int soundStops = 0;
  int continues = 0;
  bool timerRunning = false;
  bool finished = false;

 private:
  MemoryDialog& page_;
};
