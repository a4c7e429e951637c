// SPDX-License-Identifier: MIT
#include "support/screen_text.hpp"

namespace zwrk::testing {

// Turns a screen into text and colour numbers that a test can compare. screenRows and dump both
// build on trimmedRow, with rows counted from 1; foregroundOf reads the cells' attributes instead.
std::string trimmedRow(const console::Screen& screen, int row) {
    std::string text = rowText(screen, row);
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::vector<std::string> screenRows(const console::Screen& screen) {
    std::vector<std::string> rows;
    for (int r = 1; r <= zwrk::screenRows; ++r) rows.push_back(trimmedRow(screen, r));
    return rows;
}

std::string dump(const console::Screen& screen) {
    std::string out;
    for (int r = 1; r <= zwrk::screenRows; ++r) {
        // Padding the one-digit numbers keeps the bars in line: " 9|" above "10|".
        out += (r < 10 ? " " : "") + std::to_string(r) + "|" + trimmedRow(screen, r) + "\n";
    }
    out += "cursor " + std::to_string(screen.column().value) + "," + std::to_string(screen.row().value) + "\n";
    return out;
}

// Compares each cell with the first, which is read even when count is 0.
int foregroundOf(const console::Screen& screen, int column, int row, int count) {
    const int first = screen.cell(Column(column), Row(row)).attributes.foreground.index;
    for (int c = column; c < column + count; ++c)
        if (screen.cell(Column(c), Row(row)).attributes.foreground.index != first) return mixedColours;
    return first;
}

}  // namespace zwrk::testing
