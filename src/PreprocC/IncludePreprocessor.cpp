#include <cstdio>

#include "Common/AppFrame.h"
#include "PreprocC/Preproc.h"
#include "PreprocC/TextDecoding.h"
#include "QStream/QFileStream.h"
#include "Strings/WindowsPath.h"

void IncludePreprocessor::NewLine() {
  if (!includeStack_.empty()) ++includeStack_.back().line;
}

// Paths starting with two backslashes are kept whole, and a single leading separator is stripped.
// Any other name goes in the including file's folder. For example, "sub\a.h" included from
// "dir\main.h" becomes "dir\sub\a.h".
std::string IncludePreprocessor::ResolveIncludePath(const char* name) const {
  std::string file = name ? name : "";
  if (file.empty()) {
    GAppFrame()->AssertionFailed("PreprocC/preprocC", __LINE__, "filename.GetLength() > 0");
    return std::string();
  }
  // The outermost file is the caller's own path, which it may already have
  // tested for existence: it is used as given.
  if (includeStack_.empty()) return file;
  if (file.size() >= 2 && file[0] == '\\' && file[1] == '\\') return file;
  if (WindowsPath::IsSeparator(file[0])) return file.substr(1);
  const std::string including = includeStack_.back().path.Str();
  size_t cut = including.rfind('\\');
  // The last backslash wins; a forward slash is only used when the path has no backslash at all.
  if (cut == std::string::npos) cut = including.rfind('/');
  if (cut == std::string::npos) return file;
  return including.substr(0, cut + 1) + file;
}

std::unique_ptr<QIStream> IncludePreprocessor::OpenInclude(const char* name) {
  const std::string path = ResolveIncludePath(name);
  if (!SourceExists(path)) {
    GAppFrame()->ErrorF("Include file %s not found.", path.c_str());
    return nullptr;
  }
  includeStack_.push_back(IncludeFrame{SharedString(path), 0});
  std::unique_ptr<QIStream> stream = DecodeTextStream(OpenSource(path));
  // A stream that fails to decode becomes an empty one, so reading ends at once and CloseInclude
  // still pops the frame.
  if (!stream) stream = std::make_unique<QIStrStream>();
  if (emitLineDirectives_ != 0 && Output()) {
    Output()->WriteText("#line 1 \"");
    Output()->WriteText(path.c_str());
    Output()->WriteText("\"\n");
  }
  return stream;
}

void IncludePreprocessor::CloseInclude(std::unique_ptr<QIStream> stream) {
  stream.reset();
  if (includeStack_.empty()) return;
  // The outermost file has no enclosing frame, so no marker is written when it closes.
  if (emitLineDirectives_ != 0 && includeStack_.size() >= 2 && Output()) {
    const IncludeFrame& enclosing = includeStack_[includeStack_.size() - 2];
    char head[32];
    std::snprintf(head, sizeof head, "#line %d \"", static_cast<int>(enclosing.line));
    Output()->WriteText(head);
    Output()->WriteText(enclosing.path.Text());
    Output()->WriteText("\"\n");
  }
  includeStack_.pop_back();
}

bool FilePreprocessor::SourceExists(const std::string& path) {
  // An empty path, as ResolveIncludePath returns for a missing name, is rejected before any
  // lookup.
  return !path.empty() && FileExists(path.c_str());
}

std::unique_ptr<QIStream> FilePreprocessor::OpenSource(const std::string& path) {
  auto stream = std::make_unique<QIFStream>();
  stream->Open(path.c_str());
  return stream;
}

bool BankPreprocessor::SourceExists(const std::string& path) {
  return !path.empty() && bank_.EntryExists(path.c_str());
}

std::unique_ptr<QIStream> BankPreprocessor::OpenSource(const std::string& path) {
  return bank_.OpenEntry(path.c_str());
}
