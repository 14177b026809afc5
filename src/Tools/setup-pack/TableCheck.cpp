/*
 * Turns the bytes of setup.csv into a TableModel, keeping the line of each key and of each
 * mistake. ReadTable first settles the encoding: UTF-16 with a byte-order mark is converted to
 * UTF-8, and a UTF-8 mark is stripped. Bytes with zeros in them, or that break UTF-8, are refused
 * with one problem and no rows. The decoded text then goes to a Reader. Its single cursor at_
 * walks the text line by line, skipping "#" and "//" lines, and it takes no row until the LANGUAGE
 * header has been seen.
 */
#include "Tools/setup-pack/TableCheck.h"

#include <cstdint>

#include "Strings/TextUtil.h"

namespace SetupPack {
namespace {

// Encodes one code point as one to four UTF-8 bytes; for example 0xE9 gives 0xC0|(0xE9>>6) = 0xC3,
// then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string FromUtf16(const std::string& bytes, bool bigEndian) {
  std::string out;
  // Starts at 2 to pass over the byte-order mark; a last odd byte has no partner and is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    uint32_t unit = bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const auto c0 = static_cast<unsigned char>(bytes[i + 2]);
      const auto c1 = static_cast<unsigned char>(bytes[i + 3]);
      const uint32_t low = bigEndian ? (c0 << 8 | c1) : (c1 << 8 | c0);
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a high and a low surrogate into one code point; for example D83D then DE00 gives
        // 0x10000 + (0x3D<<10) + 0x200 = 0x1F600, and i skips the second unit.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, unit);
  }
  return out;
}

int LineAt(const std::string& text, size_t at) {
  int line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++line;
  return line;
}

// The whole line that holds offset at, without its line end; used to quote the offending line in
// problem texts.
std::string LineText(const std::string& text, size_t at) {
  size_t begin = text.find_last_of("\r\n", at == 0 ? 0 : at - 1);
  begin = begin == std::string::npos || at == 0 ? 0 : begin + 1;
  const size_t end = text.find_first_of("\r\n", at);
  return text.substr(begin, (end == std::string::npos ? text.size() : end) - begin);
}

// A single-byte code page's line shown readably: each byte above 0x7F as
// the Latin-1 character of that number.
std::string Latin1Shown(const std::string& line) {
  std::string out;
  for (char c : line) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

class Reader {
 public:
  explicit Reader(TableModel& model) : model_(model) {}

  void Read(const std::string& text) {
    text_ = &text;
    bool header = false;
    while (at_ < text.size()) {
      const size_t lineStart = at_;
      // Taken before the line is read, so rows and problems point at the line where the row
      // starts.
      const int line = LineAt(text, lineStart);
      const size_t first = text.find_first_not_of(" \t", at_);
      // The preprocessor removes directives and comments.
      if (first != std::string::npos && (text[first] == '#' || text.compare(first, 2, "//") == 0)) {
        SkipLine();
        continue;
      }
      std::vector<std::string> fields = Fields(line);
      // Fields leaves at_ at the line end; SkipLine then eats the "\r", "\n" or "\r\n".
      SkipLine();
      if (!header) {
        if (fields.empty() || !EqualsNoCase(fields[0], "LANGUAGE")) {
          // Lines before the header give no rows; they are only looked at for a header written
          // with another separator.
          CheckSeparator(fields.empty() ? "" : fields[0], line, LineText(text, lineStart));
          continue;
        }
        header = true;
        // Language columns end at the first empty header field, so "LANGUAGE,English,,German"
        // names only English.
        for (size_t i = 1; i < fields.size() && !fields[i].empty(); ++i)
          model_.languages.push_back(fields[i]);
        continue;
      }
      if (fields.empty() || fields[0].empty() || EqualsNoCase(fields[0], "COMMENT")) continue;
      // Keys are stored in lower case, so a key repeated in any case replaces the earlier row, and
      // its line and texts with it.
      TableRow& row = model_.rows[LowerAscii(fields[0])];
      row.line = line;
      row.texts.assign(fields.begin() + 1, fields.end());
    }
    model_.readable = header;
    // When a wrong separator was already reported, the general "no header" error would only repeat
    // it.
    if (!header && !sawOtherSeparator_)
      Error(0, "no LANGUAGE header line (LANGUAGE,English,German,...): no text can be found");
  }

 private:
  void Error(int line, const std::string& text) { model_.problems.push_back({true, line, text}); }
  void Warn(int line, const std::string& text) { model_.problems.push_back({false, line, text}); }

  void CheckSeparator(const std::string& first, int line, const std::string& shown) {
    // With no comma, a header such as "LANGUAGE;English;German" arrives as a single field; its
    // ninth character is the separator that was used. Only the first such line is reported.
    if (sawOtherSeparator_ || first.size() <= 8 || !EqualsNoCase(first.substr(0, 8), "LANGUAGE"))
      return;
    const char separator = first[8];
    if (separator != ';' && separator != '\t' && separator != '|') return;
    sawOtherSeparator_ = true;
    const std::string name = separator == '\t' ? "tabs" : std::string("'") + separator + "'";
    Error(line, "the table is separated by " + name + ": use commas (\"" + shown + "\")");
  }

  void SkipLine() {
    const std::string& t = *text_;
    while (at_ < t.size() && t[at_] != '\r' && t[at_] != '\n') ++at_;
    // Eats at most one "\r" and one "\n", so a blank line that follows is still seen as its own
    // line.
    if (at_ < t.size() && t[at_] == '\r') ++at_;
    if (at_ < t.size() && t[at_] == '\n') ++at_;
  }

  // The fields of the line at at_, as the installer reads them; at_ is left
  // at the line's end.
  std::vector<std::string> Fields(int line) {
    const std::string& t = *text_;
    std::vector<std::string> fields;
    while (at_ < t.size() && t[at_] != '\r' && t[at_] != '\n') {
      while (at_ < t.size() &&
             (t[at_] == ' ' || t[at_] == '\t' || t[at_] == '\v' || t[at_] == '\f'))
        ++at_;
      std::string field;
      if (at_ < t.size() && t[at_] == '"') {
        const size_t open = at_++;
        bool closed = false;
        while (at_ < t.size()) {
          // A doubled quote inside a quoted text stands for one quote character.
          if (t[at_] == '"' && at_ + 1 < t.size() && t[at_ + 1] == '"') {
            field += '"';
            at_ += 2;
          } else if (t[at_] == '"') {
            ++at_;
            closed = true;
            break;
          } else {
            field += t[at_++];
          }
        }
        const int openLine = LineAt(t, open);
        if (!closed) {
          Error(
              openLine,
              "the quote opened here is never closed: the rest of the table becomes one text (\"" +
                  LineText(t, open) + "\")");
        } else if (openLine != LineAt(t, at_)) {
          Warn(openLine, "a quoted text runs over several lines: is a closing quote missing? (\"" +
                             LineText(t, open) + "\")");
        }
        // Anything between the closing quote and the next comma or line end is not part of the
        // field; only non-blank text there is an error.
        const size_t stop = t.find_first_of(",\r\n", at_);
        const std::string dropped =
            t.substr(at_, (stop == std::string::npos ? t.size() : stop) - at_);
        if (dropped.find_first_not_of(" \t") != std::string::npos)
          Error(LineAt(t, at_),
                "text after a closing quote is dropped: write a quote inside a text as \"\" (\"" +
                    LineText(t, at_) + "\")");
        at_ = stop == std::string::npos ? t.size() : stop;
      } else {
        const size_t stop = t.find_first_of(",\r\n", at_);
        // Leading blanks were skipped above, but trailing blanks stay part of an unquoted field.
        field = t.substr(at_, (stop == std::string::npos ? t.size() : stop) - at_);
        at_ = stop == std::string::npos ? t.size() : stop;
      }
      fields.push_back(field);
      if (at_ < t.size() && t[at_] == ',') {
        ++at_;
        // A comma at the line's end adds an empty last field, so "KEY,Text," gives three fields.
        if (at_ == t.size() || t[at_] == '\r' || t[at_] == '\n') fields.push_back("");
      }
    }
    (void)line;
    return fields;
  }

  TableModel& model_;
  const std::string* text_ = nullptr;
  size_t at_ = 0;
  bool sawOtherSeparator_ = false;
};

}  // namespace

size_t FirstNonUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    // Accepted lead bytes are C2–DF, E0–EF and F0–F4; C0, C1, F5–FF and a stray continuation byte
    // (80–BF) fail at once.
    if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else if (c >= 0x80)
      return i;
    // A sequence cut short by the end of the bytes is reported at its lead byte.
    if (i + extra >= bytes.size() && extra) return i;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return i;
    i += extra + 1;
  }
  return std::string::npos;
}

TableModel ReadTable(const std::string& bytes) {
  TableModel model;
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    text = FromUtf16(bytes, false);
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    text = FromUtf16(bytes, true);
  } else {
    text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    size_t zeros = 0;
    for (char c : text) zeros += c == '\0';
    // ASCII saved as UTF-16 has a zero in every other byte, so a zero count above a quarter of the
    // bytes reads as UTF-16 without its mark.
    if (zeros * 4 > text.size() && zeros > 0) {
      model.problems.push_back({true, 0,
                                "the table looks like UTF-16 without a byte-order mark: save it as "
                                "UTF-16 with its byte-order mark, or as UTF-8"});
      return model;
    }
    if (zeros > 0) {
      // A few zero bytes: a picture or a program, not text in any code page.
      model.problems.push_back({true, 0,
                                "the table holds zero bytes, as a picture or a program does: "
                                "give the string table, UTF-8 or UTF-16 with its byte-order mark"});
      return model;
    }
    const size_t bad = FirstNonUtf8(text);
    if (bad != std::string::npos) {
      model.problems.push_back(
          {true, LineAt(text, bad),
           "the table is neither UTF-16 with a byte-order mark nor UTF-8: it looks like a Windows "
           "code page (cp1252 or similar); save it as UTF-8 or as UTF-16 with its byte-order mark "
           "(\"" +
               Latin1Shown(LineText(text, bad)) + "\")"});
      return model;
    }
  }
  Reader(model).Read(text);
  return model;
}

}  // namespace SetupPack
