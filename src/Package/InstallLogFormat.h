#pragma once
// The installation log: a text file in the installation folder that lists
// every change an installation made, for the product's uninstaller.
//
//   line 1        the log's title (the uninstall entry's key name)
//   line 2 and on one undo entry each: a type letter, ":", the argument
//
// Every line, the last included, ends with CR LF; a lone CR or LF belongs to
// its line. The text is 8-bit as the paths were recorded: UTF-8 here; a log
// whose bytes are not UTF-8 was written by an older installer in the
// system's code page, and the uninstaller reads it so.
// Types: F a file, D a folder (removed only when empty), K a key under
// HKEY_LOCAL_MACHINE, C a key under HKEY_CLASSES_ROOT, G a Game Explorer
// registration ("{guid}:" + the installation library's path), V a value the
// run set under HKEY_LOCAL_MACHINE in a key it did not create (the key, two
// backslashes, the value's name: a key has no empty component, so the first
// pair ends it).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace InstallLogFormat {

constexpr char kLineEnd[] = "\r\n";
// The longest argument an undo acts on; a longer one would be cut and then
// name another path, so readers refuse it instead.
constexpr size_t kMaxArgument = 999;
// A log larger than this is no log of ours (a product has far fewer files).
constexpr size_t kMaxLogBytes = 64u << 20;

constexpr char kFile = 'F';
constexpr char kFolder = 'D';
constexpr char kMachineKey = 'K';
constexpr char kClassesKey = 'C';
constexpr char kGameExplorer = 'G';
constexpr char kMachineValue = 'V';

// Splits a V entry's argument into its key and value name; false when it
// holds no pair of backslashes or the key is empty.
bool SplitValue(const std::string& argument, std::string& key, std::string& valueName);

// The file's bytes: the title line, then every non-empty entry.
std::string Write(const std::string& title, const std::vector<std::string>& entries);
// The same bytes handed to write in pieces of about 64 KiB, so that the log
// of a product of 20,000 files is never held whole a second time.
class PieceWriter {
 public:
  PieceWriter(const std::string& title, std::function<bool(const std::string&)> write);
  // False once a write has failed; nothing more is written then.
  bool Add(const std::string& entry);
  // Writes what is left; false when any write failed.
  bool Finish();

 private:
  std::function<bool(const std::string&)> write_;
  std::string piece_;
  bool failed_ = false;
};
// All entries through a PieceWriter.
bool WriteInPieces(const std::string& title, const std::vector<std::string>& entries,
                   const std::function<bool(const std::string&)>& write);

struct Entry {
  char type = 0;         // upper case
  std::string argument;  // everything after "X:"
  size_t line = 0;       // 1-based line in the file
};

struct Log {
  std::string title;
  std::vector<Entry> entries;         // in file order
  std::vector<std::string> problems;  // one sentence per line not taken
};

// Reads a log's bytes. Lines that are not entries (no ":" after the type, a
// type we do not know, an argument longer than kMaxArgument or holding a
// control character, a last line without its CR LF, which was cut short)
// are not taken and each is told in problems.
Log Read(const std::string& bytes);

// Splits one entry as the undo reads it: more than two characters, ":" as
// the second; the type in upper case and the argument (at most kMaxArgument
// characters). False for anything else.
bool SplitEntry(const std::string& entry, char& type, std::string& argument);

}  // namespace InstallLogFormat
