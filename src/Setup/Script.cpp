// Reading the setup script and expanding its "$" references.
#include <cstdio>
#include <string>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/PackageLayout.h"
#include "Package/ScriptLines.h"
#include "Setup/SetupApp.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

namespace {
// A text that refers to itself through "$" (or an application name holding
// "%0") would expand without end.
constexpr int kMaxReplacementsPerLine = 1000;

// Empty lines are passed over.
void SplitScriptLines(const char* data, size_t size, StringList& lines) {
  // ReadScriptLines does the splitting; each non-empty line's text is moved into the list rather
  // than copied.
  for (ScriptLine& line : ReadScriptLines(data, size))
    if (!line.text.empty()) lines.push_back(std::move(line.text));
}

// A "$" key runs over ASCII letters, digits and underscores and ends at the first other character,
// so "$TITLE." names the key TITLE and keeps the dot.
bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

bool CSetupObject::LoadScript() {
  scriptLines.clear();
  // The package's own script first: a file of that name beside it is not
  // the publisher's.
  const unsigned char* carried = nullptr;
  uint32_t carriedSize = 0;
  if (package_.LoadResourceData(PackageLayout::kScriptResource, carried, carriedSize)) {
    SplitScriptLines(reinterpret_cast<const char*>(carried), carriedSize, scriptLines);
  } else {
    std::string bytes;
    // A missing file and an unreadable one give the same report and the same failure; scriptLines
    // stays empty because it was cleared above.
    if (!FileOps::FileExists(package_.scriptPath) ||
        !FileOps::ReadWholeFile(package_.scriptPath, bytes)) {
      ReportFileReadError(package_.scriptPath, true);
      return false;
    }
    SplitScriptLines(bytes.data(), bytes.size(), scriptLines);
  }
  // "%0" is left alone here because the application name is only set when the interpreter reaches
  // an A line.
  for (auto& line : scriptLines) ExpandLine(line, false);
  return true;
}

bool CSetupObject::ExpandLine(std::string& text, bool expandAppName) const {
  bool replaced = false;
  int replacements = 0;
  size_t pos = 0;
  // A "$" or "%" in the last position is never expanded.
  while (text.size() >= 2 && pos < text.size() - 1) {
    const size_t at = text.find_first_of("$%", pos);
    if (at == std::string::npos || at >= text.size() - 1) break;
    // A "%" followed by anything other than "0", or "%0" when expandAppName is false, falls to the
    // last branch and is stepped over.
    const bool appNameHere = text[at] == '%' && text[at + 1] == '0' && expandAppName;
    // Only real replacements count toward the limit, so a line with many plain "%" signs never
    // hits it.
    if ((text[at] == '$' || appNameHere) && ++replacements > kMaxReplacementsPerLine) {
      GAppFrame()->WarningF("Text expansion stopped after %d replacements: %.200s",
                            kMaxReplacementsPerLine, text.c_str());
      break;
    }
    if (text[at] == '$') {
      size_t end = at + 1;
      while (end < text.size() && IsKeyChar(text[end])) ++end;
      const std::string value = LocalizedText(text.substr(at + 1, end - at - 1));
      text.replace(at, end - at, value);
      replaced = true;
      // Scanning resumes at the start of the inserted value: if key A expands to "$A", the same
      // position is replaced again and again until the limit stops it.
      pos = at;  // references inside the inserted text are expanded too
    } else if (appNameHere) {
      text.replace(at, 2, run.appName);
      replaced = true;
      pos = at;
    } else {
      pos = at + 1;
    }
  }
  return replaced;
}

bool CSetupObject::InterpretScript() {
  // The run object is passed both as the model the lines fill and as the sources the interpreter
  // asks for support files and the file list.
  ScriptInterpreter interpreter(*this, run, services_, *this);
  const bool valid = interpreter.Run(scriptLines);
  // Logs whose U lines were never closed stay open for the rest of the run.
  record_.logStack = interpreter.OpenLogs();
  return valid;
}

std::string CSetupObject::PackageSupportFolder() {
  // The support files are unpacked before the folder is named, so a caller can read from the path
  // at once.
  package_.ExtractSupportFiles();
  return package_.SupportFolder();
}

void CSetupObject::QueueDirectory(const StringList& logNames, const std::string& source,
                                  const std::string& destination) {
  // Enumeration appends at the current end of the queue, after every item queued so far.
  size_t position = fileQueue.size();
  EnumerateDirectory(logNames, package_.sourceDir, source, destination, nullptr, position);
}

void CSetupObject::NameApplication(const std::string& name) {
  // Without an application object there is no title, and the name is dropped.
  if (application_) ReplaceAll(application_->appTitle, "%0", name);
}
