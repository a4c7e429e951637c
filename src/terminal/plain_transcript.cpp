// SPDX-License-Identifier: MIT
#include "terminal/plain_transcript.hpp"

#include "common/cp850.hpp"

namespace zwrk::terminal {

namespace {
std::size_t trimmedLength(const console::ScreenRow& row) {
    std::size_t n = row.size();
    while (n > 0 && showsBlank(row[n - 1].glyph)) --n;
    return n;
}

constexpr std::string_view lineEnd = "\r\n";

// The cells [from, to) of `row` in their colours; the pen is what the
// terminal's colours are now, and stays so.
void appendCells(std::string& out, const console::ScreenRow& row, std::size_t from, std::size_t to, ColourMode mode,
                 console::Attributes& pen) {
    for (std::size_t i = from; i < to; ++i) {
        const console::Cell& cell = row[i];
        if (mode != ColourMode::none && cell.attributes != pen) {
            std::string params;
            if (cell.attributes.foreground != pen.foreground)
                appendColour(params, cell.attributes.foreground, false, mode);
            if (cell.attributes.background != pen.background)
                appendColour(params, cell.attributes.background, true, mode);
            out += "\x1b[" + params + "m";  // SGR: colours
            pen = cell.attributes;
        }
        out += glyphUtf8(cell.glyph);
    }
}
}  // namespace

std::string plainLine(const console::ScreenRow& row) {
    std::string line;
    const std::size_t n = trimmedLength(row);
    for (std::size_t i = 0; i < n; ++i) line += glyphUtf8(row[i].glyph);
    line += '\n';
    return line;
}

std::string plainText(const Rows& rows) {
    std::string text;
    for (const console::ScreenRow& row : rows) text += plainLine(row);
    return text;
}

std::string colourLines(const console::ScreenRow& row, ColourMode mode, int width) {
    const std::size_t n = trimmedLength(row);
    const auto w = static_cast<std::size_t>(width > 0 ? width : 1);
    std::string out;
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
                if (showsBlank(row[i].glyph)) {
                    end = i;
                    next = i + 1;
                    break;
                }
            }
            while (end > start && showsBlank(row[end - 1].glyph)) --end;
            while (next < n && showsBlank(row[next].glyph)) ++next;
        }
        console::Attributes pen;
        appendCells(out, row, start, end, mode, pen);
        if (pen != console::Attributes{}) out += "\x1b[0m";  // SGR 0: a line end in the terminal's own colours
        out += lineEnd;
        start = next;
    } while (start < n);
    return out;
}

std::string colourText(const Rows& rows, ColourMode mode, int width) {
    std::string text;
    for (const console::ScreenRow& row : rows) text += colourLines(row, mode, width);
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
    held_.push_back(screen.rowCells(Row(1)));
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
    for (int r = rowsTaken_ + 1; r <= last; ++r) rows.push_back(screen.rowCells(Row(r)));
    rowsTaken_ = last;
    return rows;
}

Rows PlainTranscript::takeOverflow() {
    if (held_.size() <= heldLimit) return {};
    Rows rows = std::move(held_);
    held_.clear();
    return rows;
}

}  // namespace zwrk::terminal
