// Shortcuts natively: freedesktop launchers, and the Game Explorer stand-in.
#include <sys/stat.h>

#include <cstdio>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Posix/XdgFolders.h"
#include "Strings/TextUtil.h"

namespace {
// A string value of a desktop entry: backslash, line breaks and tabs escaped.
std::string EntryString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// One argument of an Exec line: quoted, with the characters the quoting
// reserves escaped, and "%" doubled (field codes).
std::string ExecArgument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}
}  // namespace

bool PosixShellLinks::SpecialFolder(ShellFolder folder, std::string& path) {
  switch (folder) {
    case ShellFolder::CommonPrograms:
    case ShellFolder::Programs: {
      const std::string data = XdgFolders::DataHome();
      if (data.empty()) return false;
      path = data + "/applications";
      return true;
    }
    case ShellFolder::CommonDesktop:
    case ShellFolder::Desktop:
      path = XdgFolders::DesktopDir();
      return !path.empty();
  }
  return false;
}

bool PosixShellLinks::CreateLink(const std::string& linkPath, const std::string& target,
                                 const std::string& description,
                                 const std::string& workingDirectory) {
  const std::string program = FileOps::NativePath(target);
  // The product is a Windows program, started through the compatibility
  // layer; anything else opens with the desktop's program for it.
  const std::string exec =
      (EndsWithNoCase(program, ".exe") ? std::string("wine ") : std::string("xdg-open ")) +
      ExecArgument(program);
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + EntryString(description) +
                           "\nComment=" + EntryString(description) + "\nExec=" + EntryString(exec) +
                           "\nPath=" + EntryString(FileOps::NativePath(workingDirectory)) +
                           "\nTerminal=false\n";
  std::FILE* file = FileOps::OpenFile(linkPath, "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return false;
  // Desktops start only launchers that are marked executable.
  ::chmod(FileOps::NativePath(linkPath).c_str(), 0755);
  return true;
}

bool PosixGameExplorer::Register(const std::string& dllPath, const std::string& gdfPath,
                                 const std::string&, int32_t, const std::vector<Task>&,
                                 InstanceGuid& guid) {
  guid = InstanceGuid();
  if (!FileOps::FileExists(dllPath)) return false;
  GAppFrame()->LogF("Game Explorer registration not made natively (%s)", gdfPath.c_str());
  return true;
}
