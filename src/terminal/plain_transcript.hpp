#pragma once
// The screen as plain text, for a pipe, a file or a dumb terminal: the rows
// shown since the last clear, top to bottom, including those that scrolled
// off the top, without trailing blanks and without trailing empty rows.

#include <cstdint>
#include <string>

#include "console/screen.hpp"

namespace zwrk::terminal {

// One row as a line of UTF-8 text, trailing blanks removed, with "\n".
[[nodiscard]] std::string plainLine(const console::ScreenRow& row);

class PlainTranscript {
public:
    // Rows held back beyond this many bytes are handed out at once, so that
    // memory stays bounded however much scrolls by.
    static constexpr std::size_t heldLimit = 64 * 1024;

    // Follows the model: call after every change, so that a clear drops
    // what came before it.
    void follow(const console::Screen& screen);
    // Call with the top row just before it scrolls off.
    void scrolledOff(const console::Screen& screen, const console::ScreenRow& row);
    // The text not yet handed out: rows that scrolled off, then the screen's
    // rows down to its last non-empty one.
    [[nodiscard]] std::string take(const console::Screen& screen);
    // Held rows once there are more than heldLimit bytes of them; else nothing.
    [[nodiscard]] std::string takeOverflow();

private:
    std::string held_;
    // The top rows of the current screen that have been handed out already.
    int rowsTaken_ = 0;
    std::uint64_t clears_ = 0;
};

}  // namespace zwrk::terminal
