/*
 * Records what the installer asks of its windows and string table, so tests can check the step
 * sequence without dialogs. FakeSetupWindows counts wizard runs and result dialogs, logs the disc
 * labels asked for, and answers with values the test set beforehand. FakeTextSource installs
 * itself as the text source while it lives and hands back the previous one when destroyed, so
 * nested instances must end in reverse order.
 */
#include "support/setup/FakeSetup.h"

#include <fstream>
#include <sstream>

#include "Os/FileOps.h"
#include "Setup/SetupObject.h"

bool FakeSetupWindows::RunWizard(CSetupObject& setup) {
  ++wizardRuns;
  if (onWizard) onWizard(setup);
  return wizardFinishes;
}

void FakeSetupWindows::ShowResultDialog(CSetupObject&) { ++resultDialogs; }

int FakeSetupWindows::InsertDisc(CSetupObject&, const CCdRom& cd, std::string& root) {
  discPrompts.push_back(cd.label);
  // Only answer 1 writes root; any other answer leaves the caller's root as it was.
  if (insertDiscAnswer == 1) root = insertDiscRoot;
  return insertDiscAnswer;
}

FakeTextSource::FakeTextSource() : previous_(SetTextSource(this)) {}

FakeTextSource::FakeTextSource(std::map<std::string, std::string> texts)
    : texts(std::move(texts)), previous_(SetTextSource(this)) {}

FakeTextSource::~FakeTextSource() { SetTextSource(previous_); }

bool FakeTextSource::LoadGlobalTable(const std::string& path, const std::string&) {
  loadedTables.push_back(path);
  std::ifstream in(FileOps::NativePath(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  loadedContents.push_back(content.str());
  // The result tells only whether the file opened; its content, empty when it did not, is recorded
  // either way.
  return static_cast<bool>(in);
}

bool FakeTextSource::LoadGlobalTableFromMemory(const unsigned char* data, uint32_t size,
                                               const std::string&) {
  loadedTables.push_back("<package>");
  loadedContents.push_back(std::string(reinterpret_cast<const char*>(data), size));
  return true;
}

bool FakeTextSource::Find(const std::string& key, std::string& text) {
  auto it = texts.find(key);
  if (it == texts.end()) return false;
  text = it->second;
  return true;
}
