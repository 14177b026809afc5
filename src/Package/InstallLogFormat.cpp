#include "Package/InstallLogFormat.h"

namespace InstallLogFormat {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool KnownType(char type) {
  return type == kFile || type == kFolder || type == kMachineKey || type == kClassesKey ||
         type == kGameExplorer || type == kMachineValue;
}

// What a reader shows of a line in a problem: long or binary lines cut.
std::string Shown(const std::string& line) {
  std::string shown;
  // Bytes below 0x20 are shown as '?', so control bytes do not reach the message.
  for (char c : line.substr(0, 80)) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  if (line.size() > 80) shown += "...";
  return shown;
}

}  // namespace

std::string Write(const std::string& title, const std::vector<std::string>& entries) {
  std::string text;
  WriteInPieces(title, entries, [&](const std::string& piece) {
    text += piece;
    return true;
  });
  return text;
}

namespace {
constexpr size_t kPiece = 64 * 1024;
}  // namespace

PieceWriter::PieceWriter(const std::string& title, std::function<bool(const std::string&)> write)
    : write_(std::move(write)), piece_(title + kLineEnd) {}

bool PieceWriter::Add(const std::string& entry) {
  if (failed_) return false;
  if (entry.empty()) return true;
  // The piece is sent before this entry and its CR LF would take it past 64 KiB; since only a
  // non-empty piece is sent, an entry larger than a piece ends up in a piece of its own.
  if (piece_.size() + entry.size() + 2 > kPiece && !piece_.empty()) {
    if (!write_(piece_)) {
      failed_ = true;
      return false;
    }
    piece_.clear();
  }
  piece_ += entry;
  piece_ += kLineEnd;
  return true;
}

bool PieceWriter::Finish() {
  if (failed_) return false;
  // failed_ stays set, so any later Add or Finish returns false without writing.
  failed_ = !write_(piece_);
  piece_.clear();
  return !failed_;
}

bool WriteInPieces(const std::string& title, const std::vector<std::string>& entries,
                   const std::function<bool(const std::string&)>& write) {
  PieceWriter writer(title, write);
  for (const std::string& entry : entries)
    if (!writer.Add(entry)) return false;
  return writer.Finish();
}

bool SplitEntry(const std::string& entry, char& type, std::string& argument) {
  if (entry.size() <= 2 || entry[1] != ':') return false;
  type = Upper(entry[0]);
  // Arguments longer than kMaxArgument are cut here, whereas Read refuses them.
  argument = entry.substr(2, kMaxArgument);
  return true;
}

Log Read(const std::string& bytes) {
  Log log;
  if (bytes.size() > kMaxLogBytes) {
    log.problems.push_back("the file is larger than any installation log (" +
                           std::to_string(bytes.size()) + " bytes)");
    return log;
  }
  size_t start = 0;
  size_t number = 0;
  while (start < bytes.size()) {
    // Only CR LF ends a line, so a lone CR or LF stays inside its line and is refused as a control
    // character when it falls in the argument.
    const size_t end = bytes.find(kLineEnd, start);
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (end == std::string::npos) {
      // Its path may be the first part of a longer one: never act on it.
      log.problems.push_back(where +
                             "cut short (no line end), not taken: " + Shown(bytes.substr(start)));
      break;
    }
    const std::string line = bytes.substr(start, end - start);
    start = end + 2;
    if (number == 1) {
      log.title = line;
      continue;
    }
    if (line.empty()) continue;
    Entry entry;
    entry.line = number;
    if (line.size() <= 2 || line[1] != ':') {
      log.problems.push_back(where + "not an entry (TYPE:ARGUMENT): " + Shown(line));
      continue;
    }
    entry.type = Upper(line[0]);
    entry.argument = line.substr(2);
    if (!KnownType(entry.type)) {
      log.problems.push_back(where + "unknown entry type: " + Shown(line));
      continue;
    }
    if (entry.argument.size() > kMaxArgument) {
      log.problems.push_back(where + "argument of " + std::to_string(entry.argument.size()) +
                             " characters, longer than any the installer records: " + Shown(line));
      continue;
    }
    bool control = false;
    for (char c : entry.argument) control = control || static_cast<unsigned char>(c) < 0x20;
    if (control) {
      log.problems.push_back(where + "control character in the argument: " + Shown(line));
      continue;
    }
    log.entries.push_back(std::move(entry));
  }
  // number stays 0 only when bytes is empty; a title without CR LF is reported as cut short
  // instead.
  if (number == 0) log.problems.push_back("the file is empty: no title and no entries");
  return log;
}

bool SplitValue(const std::string& argument, std::string& key, std::string& valueName) {
  const size_t pair = argument.find("\\\\");
  // The first pair is taken and a pair at 0 would leave an empty key; for example
  // Software\App\\Path gives the key Software\App and the value name Path.
  if (pair == std::string::npos || pair == 0) return false;
  key = argument.substr(0, pair);
  valueName = argument.substr(pair + 2);
  return true;
}

}  // namespace InstallLogFormat
