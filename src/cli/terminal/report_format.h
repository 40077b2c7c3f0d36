#pragma once
// Numbers in the reports of info, inspect and diff.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// "0x8102"; `digits` hexadecimal digits at least.
inline std::string Hex(uint32_t value, int digits = 4) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// "0x8102 (33026)": hexadecimal and decimal.
inline std::string HexAndDecimal(uint32_t value, int digits = 4) {
  return Hex(value, digits) + " (" + std::to_string(value) + ")";
}

// "адрес 128 (0x0080), длина 36": one entry of a table of settings entries.
inline std::string EntryPlace(uint16_t address, uint16_t length) {
  return "адрес " + std::to_string(address) + " (" + Hex(address) + "), длина " +
         std::to_string(length);
}

// `text` cut to `columns` characters, its last one "…" when anything was cut.
inline std::string CutCell(const std::string& text, size_t columns) {
  const QString q = QString::fromStdString(text);
  if (static_cast<size_t>(q.size()) <= columns || columns == 0) return text;
  return q.left(static_cast<qsizetype>(columns - 1)).toStdString() + "…";
}

// Rows of cells as a table, each column padded to its widest cell (counted in characters).
inline void PrintTable(std::FILE* out, const std::vector<std::vector<std::string>>& cells) {
  const auto width = [](const std::string& text) {
    return static_cast<size_t>(QString::fromStdString(text).size());
  };
  std::vector<size_t> widths;
  for (const auto& row : cells) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  }
  for (const auto& row : cells) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line.append(widths[c] - width(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fputs((line + "\n").c_str(), out);
  }
  std::fflush(out);
}

}  // namespace cli
