#include "terminal/text_layout.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace cli {
namespace {

int Width(const std::string& text) {
  return static_cast<int>(QString::fromStdString(text).size());
}

// A text as its paragraphs (parted by its line breaks), each as its words (parted by spaces).
using Words = std::vector<QStringList>;

Words SplitWords(const std::string& text) {
  Words words;
  for (const QString& paragraph : QString::fromStdString(text).split('\n')) {
    words.push_back(paragraph.split(' ', Qt::SkipEmptyParts));
  }
  return words;
}

// The lines of `words` as WrapText makes them, without the hanging indent's spaces.
std::vector<QString> WrapWords(const Words& words, int width, int hang) {
  std::vector<QString> lines;
  QString line;
  // The room on the line being filled: the first line has the whole width.
  const auto room = [&] { return std::max(1, lines.empty() ? width : width - hang); };
  for (size_t p = 0; p < words.size(); ++p) {
    // A line break of the text's own ends the line.
    if (p > 0) {
      lines.push_back(line);
      line.clear();
    }
    for (QString word : words[p]) {
      if (!line.isEmpty() && line.size() + 1 + word.size() <= room()) {
        line += ' ' + word;
        continue;
      }
      if (!line.isEmpty()) {
        lines.push_back(line);
        line.clear();
      }
      while (word.size() > room()) {
        const int take = room();
        lines.push_back(word.left(take));
        word = word.mid(take);
      }
      line = word;
    }
  }
  if (!line.isEmpty() || lines.empty()) lines.push_back(line);
  return lines;
}

// How many lines a cell takes at a width, and how wide its widest line is.
struct Measure {
  int lines = 1;
  int widest = 0;
};

Measure MeasureAt(const Words& words, int width) {
  Measure measure;
  const std::vector<QString> lines = WrapWords(words, width, 0);
  measure.lines = static_cast<int>(lines.size());
  for (const QString& line : lines) measure.widest = std::max(measure.widest, int(line.size()));
  return measure;
}

}  // namespace

std::string ClipText(const std::string& text, int columns) {
  const QString q = QString::fromStdString(text);
  return q.size() <= columns ? text : q.left(columns).toStdString();
}

std::vector<std::string> WrapText(const std::string& text, int width, int hang) {
  const std::vector<QString> lines = WrapWords(SplitWords(text), width, hang);
  std::vector<std::string> out;
  const std::string indent(static_cast<size_t>(std::max(0, hang)), ' ');
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back((i == 0 ? std::string() : indent) + lines[i].toStdString());
  }
  return out;
}

std::vector<std::vector<std::string>> FitTable(const std::vector<std::vector<std::string>>& cells,
                                               const std::vector<int>& floors, int width) {
  size_t columns = 0;
  for (const auto& row : cells) columns = std::max(columns, row.size());
  const size_t rowCount = cells.size();
  const auto cell = [&](size_t r, size_t c) -> const std::string& {
    static const std::string kEmpty;
    return c < cells[r].size() ? cells[r][c] : kEmpty;
  };
  const auto floorOf = [&](size_t c) { return c < floors.size() ? floors[c] : 0; };

  std::vector<int> widths(columns, 0);
  for (size_t r = 0; r < rowCount; ++r) {
    for (size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], Width(cell(r, c)));
  }
  const auto total = [&] {
    int sum = 2 * std::max(0, static_cast<int>(columns) - 1);
    for (const int w : widths) sum += w;
    return sum;
  };

  // The words of the cells that may wrap, split once, and the lines each cell takes now.
  std::vector<std::vector<Words>> words(columns);
  std::vector<std::vector<int>> lines(rowCount, std::vector<int>(columns, 1));
  std::vector<bool> wraps(columns, false);
  while (width > 0 && total() > width) {
    // Each column that may still be narrowed goes to where its cells wrap next. The one chosen
    // adds the fewest lines for each character it saves: a heading that wraps costs one line, a
    // column whose every cell wraps costs one a row; of equal costs the one that saves the most.
    size_t best = columns;
    int bestSaved = 0;
    int bestAdded = 0;
    std::vector<Measure> bestMeasures;
    for (size_t c = 0; c < columns; ++c) {
      if (floorOf(c) <= 0 || widths[c] <= floorOf(c)) continue;
      if (words[c].empty()) {
        for (size_t r = 0; r < rowCount; ++r) words[c].push_back(SplitWords(cell(r, c)));
      }
      std::vector<Measure> measures;
      int narrowed = 0;
      int added = 0;
      for (size_t r = 0; r < rowCount; ++r) {
        measures.push_back(MeasureAt(words[c][r], widths[c] - 1));
        narrowed = std::max(narrowed, measures.back().widest);
        int others = 1;
        for (size_t k = 0; k < columns; ++k) {
          if (k != c) others = std::max(others, lines[r][k]);
        }
        added += std::max(others, measures.back().lines) - std::max(others, lines[r][c]);
      }
      const int saved = widths[c] - narrowed;
      if (best == columns || added * bestSaved < bestAdded * saved ||
          (added * bestSaved == bestAdded * saved && saved > bestSaved)) {
        best = c;
        bestSaved = saved;
        bestAdded = added;
        bestMeasures = std::move(measures);
      }
    }
    if (best == columns) break;
    widths[best] -= bestSaved;
    wraps[best] = true;
    for (size_t r = 0; r < rowCount; ++r) lines[r][best] = bestMeasures[r].lines;
  }

  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < rowCount; ++r) {
    std::vector<std::vector<std::string>> parts;
    size_t height = 1;
    for (size_t c = 0; c < columns; ++c) {
      std::vector<std::string> part;
      if (wraps[c]) {
        for (const QString& line : WrapWords(words[c][r], widths[c], 0)) {
          part.push_back(line.toStdString());
        }
      } else {
        part.push_back(cell(r, c));
      }
      height = std::max(height, part.size());
      parts.push_back(std::move(part));
    }
    std::vector<std::string> out;
    for (size_t k = 0; k < height; ++k) {
      std::string line;
      for (size_t c = 0; c < columns; ++c) {
        const std::string part = k < parts[c].size() ? parts[c][k] : std::string();
        line += part;
        if (c + 1 < columns) {
          line.append(static_cast<size_t>(std::max(0, widths[c] - Width(part)) + 2), ' ');
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(std::move(line));
    }
    rows.push_back(std::move(out));
  }
  return rows;
}

}  // namespace cli
