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

namespace {
// A desktop entry's string value with its escapes undone.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 's' ? ' ' : c;
  }
  return out;
}

// The first quoted argument of an Exec line, its escapes undone.
std::string QuotedProgram(const std::string& exec) {
  const size_t open = exec.find('"');
  if (open == std::string::npos) return std::string();
  std::string out;
  for (size_t i = open + 1; i < exec.size(); ++i) {
    if (exec[i] == '"') return out;
    if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
    if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
    out += exec[i];
  }
  return std::string();
}
}  // namespace

bool PosixShellLinks::ReadLink(const std::string& linkPath, std::string& target) {
  std::string bytes;
  // A launcher is a few lines: a larger file is no launcher of ours.
  if (!FileOps::ReadWholeFile(linkPath, bytes) || bytes.size() > 65536) return false;
  std::string exec, path;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    if (line.compare(0, 5, "Exec=") == 0 && exec.empty()) exec = EntryValue(line.substr(5));
    if (line.compare(0, 5, "Path=") == 0 && path.empty()) path = EntryValue(line.substr(5));
    at = end + 1;
  }
  target = QuotedProgram(exec);
  if (target.empty()) target = path;
  return !target.empty();
}

bool PosixGameExplorer::Register(const std::string& dllPath, const std::string& gdfPath,
                                 const std::string&, int32_t, const std::vector<Task>&,
                                 InstanceGuid& guid) {
  guid = InstanceGuid();
  if (!FileOps::FileExists(dllPath)) return false;
  GAppFrame()->LogF("Game Explorer registration not made natively (%s)", gdfPath.c_str());
  return true;
}
