#pragma once
// The installer's texts from the localized string table: the table "global"
// in the language that start-up chose.
#include <string>

#include "Setup/Localization.h"

class StringtableTextSource : public ITextSource {
 public:
  // Hands the language to the string table, then loads path as the table
  // "global" with priority 0, cleared first, through the preprocessing hook.
  bool LoadGlobalTable(const std::string& path, const std::string& language) override;
  bool LoadGlobalTableFromMemory(const unsigned char* data, uint32_t size,
                                 const std::string& language) override;
  // False only when no table holds the key; a key with an empty text is found.
  bool Find(const std::string& key, std::string& text) override;
  std::vector<std::string> TableLanguages() override;
};
