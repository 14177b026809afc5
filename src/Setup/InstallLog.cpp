// Installation logs: the undo entries recorded for the product's uninstaller
// and for the roll-back after a failure or a cancel.
#include <cctype>
#include <cstdio>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Setup/SetupObject.h"
#include "Setup/GuidText.h"
#include "Setup/TextHelpers.h"

namespace {
constexpr size_t kMaxEntryArgument = 999;

}  // namespace

void CSetupObject::AddLogEntry(const std::string& logName, char type, const std::string& path) {
  for (auto& item : logItems) {
    if (item->fileName != logName) continue;
    item->AddEntryOnce(std::string(1, type) + ":" + path);
    return;
  }
}

void CSetupObject::WriteLogs() {
  for (auto& item : logItems)
    for (const auto& parent : item->parentLogs)
      AddLogEntry(parent, 'F', SetWithTrailingSlash(installDir) + item->fileName);
  for (auto& item : logItems) {
    const std::string path = installDir + "\\" + item->fileName;
    FILE* file = std::fopen(FileOps::NativePath(path).c_str(), "wb");
    if (!file) {
      // Nothing to show at this step; the other logs are still written.
      GAppFrame()->ErrorF("Cannot create installation log %s", path.c_str());
      continue;
    }
    std::string text = item->title + "\r\n";
    for (const auto& entry : item->entries)
      if (!entry.empty()) text += entry + "\r\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
      GAppFrame()->ErrorF("Cannot write installation log %s", path.c_str());
  }
}

void CSetupObject::Rollback() {
  for (auto& item : logItems)
    for (auto entry = item->entries.rbegin(); entry != item->entries.rend(); ++entry)
      UndoEntry(*entry);
}

void CSetupObject::UndoEntry(const std::string& entry) {
  if (entry.size() <= 2 || entry[1] != ':') return;
  const std::string argument = entry.substr(2, kMaxEntryArgument);
  switch (std::toupper(static_cast<unsigned char>(entry[0]))) {
    case 'F':
      if (FileOps::FileExists(argument)) FileOps::RemoveFile(argument);
      break;
    case 'D':
      // The directory to remove must not be the current one.
      FileOps::ChangeDirectory("C:\\");
      FileOps::RemoveEmptyDirectory(argument);
      break;
    case 'K':
      services_.registry->DeleteKeyIfLeaf(RegistryRoot::LocalMachine, argument);
      break;
    case 'C':
      services_.registry->DeleteKeyIfLeaf(RegistryRoot::ClassesRoot, argument);
      break;
    case 'G': {
      // "{guid}:library path"
      const size_t colon = argument.find(':');
      InstanceGuid guid;
      if (colon != std::string::npos && ParseGuid(argument.substr(0, colon), guid))
        services_.gameExplorer->Remove(argument.substr(colon + 1), guid);
      break;
    }
    default:
      break;
  }
}
