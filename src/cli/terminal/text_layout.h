#pragma once
// Text laid out for a terminal of a given width: lines wrapped at spaces, and tables whose columns
// wrap their cells so that the table fits. Widths count characters as PrintTable counts them.

#include <string>
#include <vector>

namespace cli {

// The first `columns` characters of `text`: a line that must stay one line on the terminal.
std::string ClipText(const std::string& text, int columns);

// The lines of `text`, each at most `width` characters: broken at spaces, and a word longer than a
// line broken where the line ends, so that nothing is cut off; a line break in the text ends a
// line. The lines after the first begin with `hang` spaces, within the width. An empty text gives
// one empty line.
std::vector<std::string> WrapText(const std::string& text, int width, int hang = 0);

// The rows of `cells` in columns two spaces apart, each row as the lines it takes, with no trailing
// spaces. While the table is wider than `width` (no limit when it is 0 or less), a column that may
// still be narrowed is narrowed to where its cells wrap next: column c may be narrowed while it is
// wider than floors[c] (0: never narrowed), and its cells wrap as WrapText wraps them. The column
// narrowed is the one that adds the fewest lines to the table for each character it saves. A
// table that cannot be narrowed enough comes out as narrow as its floors allow.
std::vector<std::vector<std::string>> FitTable(const std::vector<std::vector<std::string>>& cells,
                                               const std::vector<int>& floors, int width);

}  // namespace cli
