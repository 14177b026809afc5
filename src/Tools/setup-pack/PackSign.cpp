// setup-pack build --sign: the publisher's signing command, run on the
// files the packer has finished writing into.
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>

#include "Tools/setup-pack/SetupPack.h"

namespace SetupPack {

std::string SignCommandLine(const std::string& command, const std::string& unsignedFile,
                            const std::string& signedFile) {
  // One pass, so that a "%2" inside the first path stays as it is.
  std::string line;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() &&
        (command[i + 1] == '1' || command[i + 1] == '2')) {
      line += ShellQuote(command[i + 1] == '1' ? unsignedFile : signedFile);
      ++i;
    } else {
      line += command[i];
    }
  }
  return line;
}

bool RunSignCommand(const std::string& command, const std::string& unsignedFile,
                    const std::string& signedFile, std::string& error) {
  std::remove(signedFile.c_str());
  const std::string line = SignCommandLine(command, unsignedFile, signedFile);
  std::fflush(stdout);
#ifdef _WIN32
  // cmd.exe drops the outer quotes of a line that starts with one.
  std::FILE* pipe = _popen(("\"" + line + " 2>&1\"").c_str(), "r");
#else
  std::FILE* pipe = popen((line + " 2>&1").c_str(), "r");
#endif
  if (!pipe) {
    error = "cannot run the sign command " + line;
    return false;
  }
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
#ifdef _WIN32
  const int status = _pclose(pipe);
  const bool ok = status == 0;
  const int code = status;
#else
  const int status = pclose(pipe);
  const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const int code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : status;
#endif
  struct stat written {};
  const bool wrote = stat(signedFile.c_str(), &written) == 0 && written.st_size > 0;
  if (ok && wrote) return true;
  error = "the sign command " +
          (ok ? "wrote nothing to " + signedFile
              : std::string("failed (status ") + std::to_string(code) + ")") +
          ": " + line + (output.empty() ? std::string() : "\n" + output);
  while (!error.empty() && error.back() == '\n') error.pop_back();
  std::remove(signedFile.c_str());
  return false;
}

}  // namespace SetupPack
