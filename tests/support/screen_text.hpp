// SPDX-License-Identifier: MIT
#pragma once
// Checks on the screen model that recur across the tests.

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"

namespace zwrk::testing {

// Each byte at the cursor, as the console writes a text: written, wrapped
// and scrolled by the screen's rules, bytes 7, 8, 10 and 13 as controls.
inline void writeBytes(console::Screen& screen, std::string_view bytes) {
    for (const char c : bytes) screen.write(static_cast<unsigned char>(c));
}

// The glyph bytes of one row, all 80 of them.
[[nodiscard]] inline std::string rowText(const console::Screen& screen, int row) {
    std::string text;
    for (const console::Cell& cell : screen.rowCells(Row(row))) text.push_back(static_cast<char>(cell.glyph));
    return text;
}

// Row `row` of the screen with trailing blanks removed.
[[nodiscard]] std::string trimmedRow(const console::Screen& screen, int row);
// All 25 rows, trailing blanks removed.
[[nodiscard]] std::vector<std::string> screenRows(const console::Screen& screen);
// The screen as text, rows numbered, for failure messages.
[[nodiscard]] std::string dump(const console::Screen& screen);
// What foregroundOf gives for cells of more than one colour: not -1, which
// a cell holds while it has the terminal's own default colour.
inline constexpr int mixedColours = -2;
// The foreground colour index of the cells from `column` for `count` cells,
// or mixedColours when they differ.
[[nodiscard]] int foregroundOf(const console::Screen& screen, int column, int row, int count);

}  // namespace zwrk::testing
