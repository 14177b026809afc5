#pragma once
// The escapes of a string-table text, turned into their characters when the
// installer takes the text (for a message or a "$KEY" of the script): \n,
// \r, \t, \", \' and \\; any other backslash stays. setup-pack reads the
// script's texts the same way.
#include <string>

std::string UnescapeTableText(const std::string& raw);
