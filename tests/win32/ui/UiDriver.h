#pragma once
// Drives the installer's windows from a second thread while the test's own
// thread sits in their modal loop: finds the windows of that thread, reads
// their texts through the wide API and presses their buttons by messages.
// Every wait is for a condition, with a deadline; what the script sees is
// recorded and checked by the test once the modal call has returned.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

class UiDriver {
 public:
  using Script = std::function<void(UiDriver&)>;
  // Starts the script on its own thread, driving the windows of the calling
  // thread.
  explicit UiDriver(Script script);
  ~UiDriver();  // waits for the script
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  // Waits for the script to end (call after the modal call returned).
  void Join();

  // --- for scripts ---
  // Waits until find() gives a window; records a failure (and returns
  // nullptr) when the deadline passes.
  HWND WaitFor(const std::function<HWND()>& find, const std::string& what, DWORD ms = 10000);
  bool WaitUntil(const std::function<bool()>& condition, const std::string& what, DWORD ms = 10000);
  // Visible top-level windows of the driven thread that have a child with id.
  HWND TopWindowWithChild(int id);
  HWND Sheet() { return TopWindowWithChild(0x3024); }  // has a Next button
  HWND CurrentPage(HWND sheet);
  // The message box now open (a dialog with none of the installer's own
  // controls), or nullptr.
  HWND MessageBoxWindow();
  // The message text of a message box.
  static std::wstring MessageText(HWND box);
  static std::wstring Text(HWND window);
  static std::wstring ChildText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
  // Presses a button of a dialog the way a click would, without waiting.
  static void Press(HWND dialog, int id);
  static void PressSheetButton(HWND sheet, int button);  // PSBTN_*
  // Answers the message box that opens next; returns its text.
  std::wstring AnswerMessageBox(int button);

  void Fail(const std::string& what) { failures.push_back(what); }
  std::vector<std::string> failures;

 private:
  DWORD uiThread_;
  std::thread thread_;
};
