/*
 * Wraps text to a width and lays out tables that fit a width by wrapping the cells of some
 * columns. WrapText fills each line with as many space-separated words as fit, breaks any word
 * longer than the room left, and indents every line after the first by the hang. FitTable first
 * sizes each column to its widest cell. It then keeps narrowing the widest column still above its
 * floor, to the widest line its cells take when wrapped one character narrower, until the table
 * fits or nothing more can shrink. Widths are counted in QString units.
 */
#include "text_layout.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace cli {
namespace {

int Width(const std::string& text) {
  return static_cast<int>(QString::fromStdString(text).size());
}

// The width of the widest line of `cell` wrapped to `width`.
int WrappedWidth(const std::string& cell, int width) {
  int widest = 0;
  // The result can be below `width`: "ab cde" wrapped at 4 gives "ab" and "cde", so 3.
  for (const std::string& line : WrapText(cell, width)) widest = std::max(widest, Width(line));
  return widest;
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int width, int hang) {
  std::vector<QString> lines;
  QString line;
  // The room on the line being filled: the first line has the whole width.
  const auto room = [&] { return std::max(1, lines.empty() ? width : width - hang); };
  const QStringList paragraphs = QString::fromStdString(text).split('\n');
  for (qsizetype p = 0; p < paragraphs.size(); ++p) {
    // A line break of the text's own ends the line.
    if (p > 0) {
      lines.push_back(line);
      line.clear();
    }
    for (QString word : paragraphs[p].split(' ', Qt::SkipEmptyParts)) {
      // The 1 is the joining space: with room 10, line "abc" and word "defgh", 3 + 1 + 5 = 9 fits.
      if (!line.isEmpty() && line.size() + 1 + word.size() <= room()) {
        line += ' ' + word;
        continue;
      }
      if (!line.isEmpty()) {
        lines.push_back(line);
        line.clear();
      }
      // room() is at least 1, so each pass shortens the word and the loop ends; after the first
      // line is pushed, the room drops to width - hang. With width 5 and hang 2, "abcdefghij"
      // gives "abcde", then "fgh", and leaves "ij" as the open line.
      while (word.size() > room()) {
        const int take = room();
        lines.push_back(word.left(take));
        word = word.mid(take);
      }
      line = word;
    }
  }
  // A blank text gives one empty line; a trailing line break adds no empty last line, since "a\n"
  // gives just "a".
  if (!line.isEmpty() || lines.empty()) lines.push_back(line);
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The later lines were filled to width - hang, so each one stays within the width once its
    // indent is added.
    out.push_back((i == 0 ? QString() : QString(std::max(0, hang), ' ')).toStdString() +
                  lines[i].toStdString());
  }
  return out;
}

std::vector<std::vector<std::string>> FitTable(const std::vector<std::vector<std::string>>& cells,
                                               const std::vector<int>& floors, int width) {
  // Rows may differ in length: a cell a row lacks reads as empty.
  size_t columns = 0;
  for (const auto& row : cells) columns = std::max(columns, row.size());
  const auto cell = [&](size_t r, size_t c) -> const std::string& {
    static const std::string kEmpty;
    return c < cells[r].size() ? cells[r][c] : kEmpty;
  };
  const auto floorOf = [&](size_t c) { return c < floors.size() ? floors[c] : 0; };

  std::vector<int> widths(columns, 0);
  for (size_t r = 0; r < cells.size(); ++r) {
    for (size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], Width(cell(r, c)));
  }
  const auto total = [&] {
    // Two spaces between neighbouring columns: widths 5, 8 and 3 total 4 + 16 = 20.
    int sum = 2 * std::max(0, static_cast<int>(columns) - 1);
    for (const int w : widths) sum += w;
    return sum;
  };
  // Narrowed only to where the cells wrap: a column is never wider than its widest line.
  std::vector<bool> wraps(columns, false);
  // A width of 0 or less sets no limit, so nothing is narrowed.
  while (width > 0 && total() > width) {
    // Of equally wide columns, the first one wins, since only a strictly wider column replaces it.
    size_t widest = columns;
    for (size_t c = 0; c < columns; ++c) {
      if (floorOf(c) > 0 && widths[c] > floorOf(c) &&
          (widest == columns || widths[c] > widths[widest])) {
        widest = c;
      }
    }
    // No column may shrink any further: the table stays wider than asked.
    if (widest == columns) break;
    // A floor of at least 1 makes the width at least 2, so the target is at least 1 and every
    // wrapped line fits in it. The column therefore shrinks on every pass, sometimes by several
    // characters, and may end up below its floor.
    const int target = widths[widest] - 1;
    int narrowed = 0;
    for (size_t r = 0; r < cells.size(); ++r) {
      narrowed = std::max(narrowed, WrappedWidth(cell(r, widest), target));
    }
    widths[widest] = narrowed;
    wraps[widest] = true;
  }

  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < cells.size(); ++r) {
    std::vector<std::vector<std::string>> parts;
    size_t height = 1;
    for (size_t c = 0; c < columns; ++c) {
      parts.push_back(wraps[c] ? WrapText(cell(r, c), widths[c])
                               : std::vector<std::string>{cell(r, c)});
      height = std::max(height, parts.back().size());
    }
    std::vector<std::string> lines;
    for (size_t k = 0; k < height; ++k) {
      std::string line;
      for (size_t c = 0; c < columns; ++c) {
        const std::string part = k < parts[c].size() ? parts[c][k] : std::string();
        line += part;
        // Pads the part to the column's width, then adds the two-space gap.
        if (c + 1 < columns) line.append(static_cast<size_t>(widths[c] - Width(part) + 2), ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(std::move(line));
    }
    rows.push_back(std::move(lines));
  }
  return rows;
}

}  // namespace cli
