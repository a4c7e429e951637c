// SPDX-License-Identifier: MIT
#include "terminal/plain_transcript.hpp"

#include <algorithm>

#include "common/cp850.hpp"

namespace zwrk::terminal {

namespace {
std::size_t trimmedLength(const console::ScreenRow& row) {
    std::size_t n = row.size();
    while (n > 0 && showsBlank(row[n - 1].glyph)) --n;
    return n;
}

using Cells = std::vector<console::Cell>;

// One line of the terminal: the cells [from, to), then the band to the edge.
void appendLine(std::string& out, const Cells& cells, std::size_t from, std::size_t to, console::Colour band,
                const LineStyle& style) {
    std::optional<console::Attributes> pen = console::Attributes{};  // a line starts in the terminal's own colours
    for (std::size_t i = from; i < to; ++i) {
        changePen(out, pen, cells[i].attributes, style.colours);
        out += glyphUtf8(cells[i].glyph);
    }
    // A line that fills the width has no room for a band, and an erase in
    // the last column would take its last character.
    const auto width = static_cast<std::size_t>(std::max(style.width, 1));
    if (style.colours != ColourMode::none && !band.isDefault() && to - from < width) {
        changePen(out, pen, console::Attributes{pen->foreground, band}, style.colours);
        if (style.backColourErase)
            out += "\x1b[K";  // EL: erase to the right edge, in the background
        else
            out.append(width - (to - from), ' ');
    }
    changePen(out, pen, console::Attributes{}, style.colours);  // a line ends in the terminal's own colours
    out += style.newlineReturns ? "\n" : "\r\n";
}

// One line of text, broken at spaces to the width.
void appendBroken(std::string& out, const Cells& cells, console::Colour band, const LineStyle& style) {
    const std::size_t n = cells.size();
    const auto w = static_cast<std::size_t>(style.width > 0 ? style.width : 1);
    std::size_t start = 0;
    do {
        std::size_t end = n;
        std::size_t next = n;
        if (n - start > w) {
            // The last space within the width ends the line, one just past
            // it too; without one the word is cut at the width.
            end = start + w;
            next = end;
            for (std::size_t i = start + w; i > start; --i) {
                if (showsBlank(cells[i].glyph)) {
                    end = i;
                    next = i + 1;
                    break;
                }
            }
            while (end > start && showsBlank(cells[end - 1].glyph)) --end;
            while (next < n && showsBlank(cells[next].glyph)) ++next;
        }
        appendLine(out, cells, start, end, band, style);
        start = next;
    } while (start < n);
}
}  // namespace

std::string colourText(const Rows& rows, const LineStyle& style) {
    std::string text;
    Cells line;
    for (const TranscriptRow& row : rows) {
        // A row that goes on straight keeps all its cells; one broken at a
        // space gets that space back.
        const std::size_t n = row.join == console::Join::direct ? row.cells.size() : trimmedLength(row.cells);
        line.insert(line.end(), row.cells.begin(), row.cells.begin() + static_cast<std::ptrdiff_t>(n));
        if (row.join == console::Join::space)
            line.push_back(console::Cell{' ', n > 0 ? row.cells[n - 1].attributes : row.cells.back().attributes});
        if (row.join != console::Join::none) continue;
        while (!line.empty() && showsBlank(line.back().glyph)) line.pop_back();
        appendBroken(text, line, row.cells.back().attributes.background, style);
        line.clear();
    }
    // A line that the rows so far do not end.
    if (!line.empty()) appendBroken(text, line, line.back().attributes.background, style);
    return text;
}

void PlainTranscript::follow(const console::Screen& screen) {
    if (screen.clearCount() == clears_) return;
    clears_ = screen.clearCount();
    held_.clear();
    rowsTaken_ = 0;
}

void PlainTranscript::scrolledOff(const console::Screen& screen) {
    follow(screen);
    if (rowsTaken_ > 0) {
        --rowsTaken_;  // handed out already
        return;
    }
    held_.push_back({screen.rowCells(Row(1)), screen.joinAfter(Row(1))});
}

Rows PlainTranscript::take(const console::Screen& screen) {
    follow(screen);
    Rows rows = std::move(held_);
    held_.clear();
    int last = rowsTaken_;
    for (int r = screenRows; r > rowsTaken_; --r) {
        if (trimmedLength(screen.rowCells(Row(r))) > 0) {
            last = r;
            break;
        }
    }
    for (int r = rowsTaken_ + 1; r <= last; ++r) rows.push_back({screen.rowCells(Row(r)), screen.joinAfter(Row(r))});
    rowsTaken_ = last;
    return rows;
}

Rows PlainTranscript::takeOverflow() {
    if (held_.size() <= heldLimit) return {};
    // A line that goes on in the rows still held stays with them.
    std::size_t ends = held_.size();
    while (ends > 0 && held_[ends - 1].join != console::Join::none) --ends;
    if (ends == 0) ends = held_.size();
    Rows rows(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(ends));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(ends));
    return rows;
}

}  // namespace zwrk::terminal
