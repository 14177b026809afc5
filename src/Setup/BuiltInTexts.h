#pragma once
// The installer's own English texts: what a key shows when the string table
// lacks it or holds no text for it, so that no message is ever empty. The
// texts are written as a table holds them (with "\n" escapes, "%0" and
// "%1"); setup-pack init writes them as a starter table.
#include <cstddef>
#include <string>

struct BuiltInText {
  const char* key;
  const char* text;
};

// Every key the installer looks up, in table order.
const BuiltInText* BuiltInTexts(size_t& count);
// The built-in text of a key (any case); false for a key of the publisher's.
bool FindBuiltInText(const std::string& key, std::string& text);
// A table's text as shown: the backslash escapes for double quote,
// apostrophe, backslash, newline, carriage return and tab become those
// characters; any other backslash stays. setup-pack reads the script's
// texts the same way.
std::string UnescapeTableText(const std::string& raw);
