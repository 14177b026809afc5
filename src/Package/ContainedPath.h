#pragma once
// Names a package gives for where its files go (file-list and bank entry
// names, script destinations) are relative paths that must stay inside the
// folder they are put under. Both "\" and "/" separate components.
#include <string>

namespace ContainedPath {

// The longest component a file system takes.
constexpr size_t kMaxComponent = 255;

// True when path is relative and stays inside: not empty, no leading
// separator, no drive or stream (":"), no ".." component, no control
// characters, no component longer than kMaxComponent. why (if given) tells
// what is wrong otherwise.
bool IsContained(const std::string& path, std::string* why = nullptr);

}  // namespace ContainedPath
