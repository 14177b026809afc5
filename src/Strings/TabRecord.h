#pragma once
// Text records whose fields are split by tabs (the native registry store,
// the installer's journal): a backslash, tab or line feed inside a field is
// written "\\", "\t", "\n".
#include <string>
#include <vector>

std::string EscapeField(const std::string& field);
std::vector<std::string> SplitEscapedFields(const std::string& line);
