#pragma once
// The string table (setup.csv) read as the installer's parser reads it, but
// with the line of every key and of every mistake, so that the checks can
// point at the table's own line: its encoding, its separator, its quotes,
// and each key's text in every language column.

#include <map>
#include <string>
#include <vector>

namespace SetupPack {

struct TableProblem {
  bool error = true;
  int line = 0;  // line of setup.csv, from 1; 0 for the file as a whole
  std::string text;
};

struct TableRow {
  int line = 0;
  std::vector<std::string> texts;  // one per language column, may be short
};

struct TableModel {
  bool readable = false;                 // decoded and a header found
  std::vector<std::string> languages;    // the header's columns
  std::map<std::string, TableRow> rows;  // by key in lower case
  std::vector<TableProblem> problems;
};

TableModel ReadTable(const std::string& bytes);

// Offset of the first byte that breaks UTF-8, or npos.
size_t FirstNonUtf8(const std::string& bytes);

}  // namespace SetupPack
