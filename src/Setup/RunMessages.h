#pragma once
// How a part of the installer speaks to the player: a message box captioned
// with the application's title, and the string table's texts. The run
// answers (CSetupObject); the parts that show messages are handed it.
#include <string>

class IRunMessages {
 public:
  virtual ~IRunMessages() = default;
  // Shows a message box with "%0" made the application name; the button pressed.
  virtual int ShowMessage(const std::string& text, unsigned type) = 0;
  // The application's title, the caption of its message boxes.
  virtual std::string Title() const = 0;
  // The localized text of a string-table key, escapes resolved ("" when
  // neither the table nor the installer's own English knows it).
  virtual std::string LocalizedText(const std::string& key) const = 0;

  // A message that must not come out empty: an empty text would read as "no
  // error", so a table without the key gives the key (and the path).
  std::string RequiredText(const std::string& key, bool withPath = true) const {
    const std::string text = LocalizedText(key);
    if (!text.empty()) return text;
    return withPath ? key + "\n%1" : key;
  }
};
