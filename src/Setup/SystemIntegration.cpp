// The system integration's wiring and the text rules its parts share.
#include "Setup/SystemIntegration.h"

#include "Setup/TextHelpers.h"
#include "Strings/TextUtil.h"

SystemIntegration::SystemIntegration(const SetupServices& services, const RunContext& run,
                                     const SetupModel& model, PackageSource& package,
                                     InstallRecord& record, IRunMessages& messages)
    : services_(services),
      run_(run),
      model_(model),
      package_(package),
      record_(record),
      messages_(messages) {}

std::string SystemIntegration::ExpandInstallPath(const std::string& text) const {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 >= text.size()) break;  // a final "%" is dropped
    const char next = text[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next == '(') {
      const size_t close = text.find(')', i + 2);
      if (close == std::string::npos) break;  // the rest is dropped
      if (EqualsNoCase(text.substr(i + 2, close - i - 2), "INSTALL_PATH")) {
        // The folder without its trailing separator ("D:" for a drive root).
        const std::string folder = SetWithTrailingSlash(model_.installDir);
        out += folder.substr(0, folder.size() - 1);
      }
      i = close;
    }
    // Any other character after "%" stays; the "%" goes.
  }
  return out;
}

std::string SystemIntegration::WithAppName(const std::string& text) const {
  std::string out = text;
  ReplaceAll(out, "%0", run_.appName);
  return out;
}
