#include "terminal/plain_transcript.hpp"

#include "terminal/cp850.hpp"

namespace zwrk::terminal {

namespace {
// Bytes that show as an empty cell.
bool isBlank(unsigned char glyph) { return glyph == ' ' || glyph == 0 || glyph == 0xFF; }

std::size_t trimmedLength(const console::ScreenRow& row) {
    std::size_t n = row.size();
    while (n > 0 && isBlank(row[n - 1].glyph)) --n;
    return n;
}
}  // namespace

std::string plainLine(const console::ScreenRow& row) {
    std::string line;
    const std::size_t n = trimmedLength(row);
    for (std::size_t i = 0; i < n; ++i) line += glyphUtf8(row[i].glyph);
    line += '\n';
    return line;
}

void PlainTranscript::follow(const console::Screen& screen) {
    if (screen.clearCount() == clears_) return;
    clears_ = screen.clearCount();
    held_.clear();
    rowsTaken_ = 0;
}

void PlainTranscript::scrolledOff(const console::Screen& screen, const console::ScreenRow& row) {
    follow(screen);
    if (rowsTaken_ > 0) {
        --rowsTaken_;  // handed out already
        return;
    }
    held_ += plainLine(row);
}

std::string PlainTranscript::take(const console::Screen& screen) {
    follow(screen);
    std::string text = std::move(held_);
    held_.clear();
    int last = rowsTaken_;
    for (int r = screenRows; r > rowsTaken_; --r) {
        if (trimmedLength(screen.rowCells(Row(r))) > 0) {
            last = r;
            break;
        }
    }
    for (int r = rowsTaken_ + 1; r <= last; ++r) text += plainLine(screen.rowCells(Row(r)));
    rowsTaken_ = last;
    return text;
}

std::string PlainTranscript::takeOverflow() {
    if (held_.size() <= heldLimit) return {};
    std::string text = std::move(held_);
    held_.clear();
    return text;
}

}  // namespace zwrk::terminal
