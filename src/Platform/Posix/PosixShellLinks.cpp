// Shortcuts natively: freedesktop launchers, and the Game Explorer stand-in.
#include <sys/stat.h>

#include <cstdio>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Posix/XdgFolders.h"
#include "Strings/TextUtil.h"

namespace {
// How a launcher starts its target: a Windows program through the
// compatibility layer, anything else with the desktop's program for it.
const char kWindowsLauncher[] = "wine";
const char kOpener[] = "xdg-open";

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

// The value of the first "Key=" line, its escapes undone; false without one.
bool EntryValue(const std::string& text, const std::string& key, std::string& value) {
  const std::string start = key + "=";
  for (size_t line = 0; line < text.size();) {
    size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    if (text.compare(line, start.size(), start) == 0) {
      value.clear();
      for (size_t i = line + start.size(); i < end; ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < end) {
          const char next = text[++i];
          c = next == 'n'   ? '\n'
              : next == 'r' ? '\r'
              : next == 't' ? '\t'
              : next == 's' ? ' '
                            : next;
        }
        value += c;
      }
      return true;
    }
    line = end + 1;
  }
  return false;
}

// The arguments of an Exec value, quotes and escapes undone.
std::vector<std::string> ExecArguments(const std::string& exec) {
  std::vector<std::string> arguments;
  std::string argument;
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted && c == '\\' && i + 1 < exec.size()) {
      argument += exec[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      argument += exec[++i];
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) arguments.push_back(argument);
      argument.clear();
      any = false;
    } else {
      argument += c;
      any = true;
    }
  }
  if (any) arguments.push_back(argument);
  return arguments;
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
      std::string(EndsWithNoCase(program, ".exe") ? kWindowsLauncher : kOpener) + " " +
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

bool PosixShellLinks::LinkTarget(const std::string& linkPath, std::string& target) {
  std::string text, exec;
  if (!FileOps::ReadWholeFile(linkPath, text) || text.compare(0, 15, "[Desktop Entry]") != 0 ||
      !EntryValue(text, "Exec", exec))
    return false;
  std::vector<std::string> arguments = ExecArguments(exec);
  // Behind the launcher of our own making, the file it starts.
  if (arguments.size() == 2 && (arguments[0] == kWindowsLauncher || arguments[0] == kOpener))
    arguments.erase(arguments.begin());
  if (arguments.empty()) return false;
  target = arguments[0];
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
