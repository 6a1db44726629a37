// An RFC 4180 reader for tests that read back what the program wrote for spreadsheets:
// quoted fields with doubled quotes and line breaks, CR LF or LF record ends. A UTF-8
// byte order mark at the start is skipped, as spreadsheets do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillex::test {

using CsvRow = std::vector<std::string>;

inline std::vector<CsvRow> ReadCsv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  bool quoted = false;
  bool rowStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    rowStarted = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      rowStarted = false;
    } else {
      field += c;
    }
  }
  if (rowStarted) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace quillex::test
