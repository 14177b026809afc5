#pragma once
// What the page logic needs from a window. The Win32 user interface
// implements these with real controls; the headless driver and the tests
// keep them in memory.
#include <string>

#include "Platform/SystemServices.h"
#include "Setup/Pages/DialogIds.h"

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
  // The line under the folder box that tells the space needed and free.
  virtual void SetSpaceText(const std::string& text) = 0;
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
  // The line that tells the time left ("" while nothing can be told).
  virtual void SetRemainingText(const std::string& text) = 0;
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
// The system's own button ids (IDOK, IDCANCEL).
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kDirectXVersion = IDC_DIRECTX_VERSION;
constexpr int kDirectXCheck = IDC_DIRECTX_CHECK;
constexpr int kBrowse = IDC_BROWSE;
constexpr int kProgress = IDC_PROGRESS;
constexpr int kCopySource = IDC_COPY_SOURCE;
constexpr int kCopyDestination = IDC_COPY_DESTINATION;
constexpr int kDirectoryEdit = IDC_DIRECTORY_EDIT;
constexpr int kSlide = IDC_SLIDE;
constexpr int kPagePicture = IDC_PAGE_PICTURE;
constexpr int kPictureFrame = IDC_PICTURE_FRAME;
constexpr int kSlideFrame = IDC_SLIDE_FRAME;
constexpr int kResultMessage = IDC_RESULT_MESSAGE;
constexpr int kDiscPrompt = IDC_DISC_PROMPT;
constexpr int kAllUsersCheck = IDC_ALL_USERS_CHECK;
constexpr int kSpaceText = IDC_SPACE_TEXT;
constexpr int kLicenseText = IDC_LICENSE_TEXT;
constexpr int kLicenseAccept = IDC_LICENSE_ACCEPT;
constexpr int kLanguageList = IDC_LANGUAGE_LIST;
constexpr int kDesktopCheck = IDC_DESKTOP_CHECK;
constexpr int kAllUsersInfo = IDC_ALL_USERS_INFO;
constexpr int kCopyRemaining = IDC_COPY_REMAINING;
}  // namespace ControlId

// Dialog templates by resource id.
namespace TemplateId {
constexpr int kDirectoryPage = IDD_DIRECTORY_PAGE;
constexpr int kDirectXPage = IDD_DIRECTX_PAGE;
constexpr int kCopyPage = IDD_COPY_PAGE;
constexpr int kResultDialog = IDD_RESULT;
constexpr int kDiscPrompt = IDD_INSERT_DISC;
constexpr int kAllUsersPage = IDD_ALL_USERS_PAGE;
constexpr int kLicensePage = IDD_LICENSE_PAGE;
constexpr int kLanguageDialog = IDD_LANGUAGE;
}  // namespace TemplateId
