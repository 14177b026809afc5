#pragma once
// Fakes of the installer's own windows and of the string table, for tests of
// the step sequence.
#include <map>
#include <string>
#include <vector>

#include "Setup/Localization.h"
#include "Setup/SetupWindows.h"
#include "Setup/SetupModel.h"

class FakeSetupWindows : public ISetupWindows {
 public:
  bool wizardFinishes = true;  // what RunWizard returns
  int insertDiscAnswer = 2;    // IDCANCEL unless a test says otherwise
  std::string insertDiscRoot;  // root reported with an IDOK answer
  int wizardRuns = 0;
  int resultDialogs = 0;
  std::vector<std::string> discPrompts;  // labels of the discs asked for
  // Runs inside RunWizard, e.g. to drive the copy steps as the copy page does.
  void (*onWizard)(CSetupObject&) = nullptr;

  bool RunWizard(CSetupObject& setup) override;
  void ShowResultDialog(CSetupObject& setup) override;
  int InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) override;
};

// A string table of fixed texts; installs itself as the text source for its
// lifetime.
class FakeTextSource : public ITextSource {
 public:
  FakeTextSource();
  explicit FakeTextSource(std::map<std::string, std::string> texts);
  ~FakeTextSource() override;
  FakeTextSource(const FakeTextSource&) = delete;
  FakeTextSource& operator=(const FakeTextSource&) = delete;

  std::map<std::string, std::string> texts;
  std::vector<std::string> loadedTables;  // paths handed to LoadGlobalTable
  // What each loaded table file held when it was loaded.
  std::vector<std::string> loadedContents;

  bool LoadGlobalTable(const std::string& path, const std::string& language) override;
  // Recorded as the path "<package>".
  bool LoadGlobalTableFromMemory(const unsigned char* data, uint32_t size,
                                 const std::string& language) override;
  bool Find(const std::string& key, std::string& text) override;

 private:
  ITextSource* previous_;
};
