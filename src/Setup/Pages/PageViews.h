#pragma once
// What the page logic needs from a window. The Win32 user interface
// implements these with real controls; the headless driver and the tests
// keep them in memory.
#include <string>

#include "Platform/SystemServices.h"

// A dialog and the windows below it, walked for their texts.
class IWindowTree {
 public:
  using Node = void*;
  virtual ~IWindowTree() = default;
  virtual Node FirstChild(Node window) = 0;   // nullptr without children
  virtual Node NextSibling(Node window) = 0;  // nullptr after the last
  virtual std::string Text(Node window) = 0;
  virtual void SetText(Node window, const std::string& text) = 0;
};

// A rectangle in a dialog's client coordinates (pixels).
struct ViewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Dialog controls addressed by their ids.
class IControlView {
 public:
  virtual ~IControlView() = default;
  virtual bool Checked(int id) = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  virtual void ShowControl(int id, bool shown) = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  virtual std::string ControlText(int id) = 0;
  virtual void SetControlText(int id, const std::string& text) = 0;
  // False when the dialog has no such control.
  virtual bool ControlRect(int id, ViewRect& rect) = 0;
  virtual void MoveControl(int id, const ViewRect& rect) = 0;
};

class IDirPageView {
 public:
  virtual ~IDirPageView() = default;
  virtual std::string PathText() = 0;
  virtual void SetPathText(const std::string& text) = 0;
  // Shows a bitmap file as the page picture, stretched into the picture
  // area or at its own size; false when the file is no loadable bitmap.
  virtual bool ShowPicture(const std::string& path, bool stretchToArea) = 0;
};

class ICopyPageView {
 public:
  virtual ~ICopyPageView() = default;
  virtual void SetProgress(int percent) = 0;  // the bar runs from 0 to 100
  virtual void SetSourceText(const std::string& text) = 0;
  virtual void SetDestinationText(const std::string& text) = 0;
  // Shows the picture stretched into the slide-show frame and returns the
  // stretched copy that replaces it (the original is freed by the view).
  virtual BitmapHandle ShowSlide(BitmapHandle picture) = 0;
  // Plays a sound file once without waiting; a file that is no sound is silence.
  virtual void PlaySound(const std::string& path) = 0;
  virtual void StopSound() = 0;
  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
  // Asks for another tick as soon as the interface is idle: the next step
  // needs no waiting for the worker.
  virtual void ContinueSoon() = 0;
  // Ends the wizard as finished.
  virtual void FinishWizard() = 0;
};

// The ids of the dialog controls the logic addresses.
namespace ControlId {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kDirectXVersion = 1003;
constexpr int kDirectXCheck = 1004;
constexpr int kBrowse = 1006;
constexpr int kProgress = 1008;
constexpr int kCopySource = 1009;
constexpr int kCopyDestination = 1010;
constexpr int kDirectoryEdit = 1011;
constexpr int kSlide = 1014;
constexpr int kPagePicture = 1015;
constexpr int kPictureFrame = 1017;
constexpr int kSlideFrame = 1018;
constexpr int kResultMessage = 1033;
constexpr int kDiscPrompt = 1035;
constexpr int kAllUsersCheck = 1036;
}  // namespace ControlId

// Dialog templates by resource id.
namespace TemplateId {
constexpr int kDirectoryPage = 106;
constexpr int kDirectXPage = 108;
constexpr int kCopyPage = 110;
constexpr int kResultDialog = 137;
constexpr int kDiscPrompt = 140;
constexpr int kAllUsersPage = 141;
}  // namespace TemplateId
