/*
 * Finds, reads and decodes the licence text, and checks acceptance when no player is present.
 * LicenseFilePath tries the suffixed name, then the plain one. LoadLicense reads the file and
 * tells RTF from plain text, passing RTF through and decoding text to UTF-8. Any failure shows a
 * localized message and sets the run's result.
 */
#include "Setup/Pages/LicensePage.h"

#include "Os/FileOps.h"
#include "Package/ContainedPath.h"
#include "PreprocC/TextDecoding.h"
#include "QStream/QStream.h"
#include "Setup/SetupObject.h"
#include "Strings/TextUtil.h"

namespace {
std::string WithSuffix(std::string name, const std::string& suffix) {
  ReplaceAll(name, "%L", suffix);
  return name;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A lone CR or LF becomes CR LF, and a CR LF pair stays one line end: "a\rb\nc\r\n" gives
      // "a\r\nb\r\nc\r\n".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

std::string LicenseFilePath(CSetupObject& setup) {
  // The suffixed form comes first; the empty second suffix just removes "%L", giving the default
  // text.
  for (const std::string& suffix : {setup.run.langSuffix, std::string()}) {
    const std::string name = WithSuffix(setup.licenseFile, suffix);
    // A name of the package's own files, never a way out of their folder.
    if (name.empty() || !ContainedPath::IsContained(name)) return std::string();
    const std::string path =
        setup.Package().SupportFile(name, PackageSource::Beside::LooseDiscOnly);
    if (!path.empty() && FileOps::FileExists(path)) return path;
  }
  return std::string();
}

std::string DecodeLicenseText(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  // FF FE is little-endian UTF-16 and FE FF big-endian; the converter gets true for FE FF. Both
  // mark bytes are skipped.
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
    Utf16ToUtf8 convert(data[0] == 0xFE);
    QOStrStream out;
    convert.Feed(data + 2, size - 2, out);
    convert.Finish(out);
    return WithCrLf(std::string(out.Data(), out.Length()));
  }
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    return WithCrLf(bytes.substr(3));
  // Text without a mark is taken as UTF-8 and changes only in its line ends.
  return WithCrLf(bytes);
}

bool LoadLicense(CSetupObject& setup, LicenseText& license) {
  const std::string path = LicenseFilePath(setup);
  std::string bytes;
  if (path.empty() || !FileOps::ReadWholeFile(path, bytes)) {
    std::string text = setup.LocalizedText("SETUP_STR_LICENSE_MISSING");
    ReplaceAll(text, "%1",
               path.empty() ? WithSuffix(setup.licenseFile, setup.run.langSuffix) : path);
    setup.ShowMessage(text, kMbIconHand);
    setup.result = RESULT_ERROR;
    return false;
  }
  // RTF is recognised by extension or by a leading "{\rtf", and its bytes reach the page
  // undecoded.
  license.rtf = EndsWithNoCase(path, ".rtf") || bytes.compare(0, 5, "{\\rtf") == 0;
  license.text = license.rtf ? bytes : DecodeLicenseText(bytes);
  return true;
}

bool LicenseAcceptedUnattended(CSetupObject& setup) {
  if (setup.licenseFile.empty() || setup.run.licenseAccepted) return true;
  setup.ShowMessage(setup.LocalizedText("SETUP_STR_LICENSE_NOT_ACCEPTED"), kMbIconHand);
  setup.result = RESULT_INTERERR;
  return false;
}
