// SPDX-License-Identifier: MIT
#pragma once
// The screen as a stream of lines, for a pipe, a file, a dumb terminal or a
// terminal too small for the picture: the rows shown since the last clear,
// top to bottom, including those that scrolled off the top, without
// trailing blanks and without trailing empty rows.

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "terminal/colours.hpp"

namespace zwrk::terminal {

using Rows = std::vector<console::ScreenRow>;

// One row as a line of UTF-8 text, trailing blanks removed, with "\n".
[[nodiscard]] std::string plainLine(const console::ScreenRow& row);
[[nodiscard]] std::string plainText(const Rows& rows);

// One row as the terminal's lines: each cell in its colours (none at all in
// ColourMode::none), broken at spaces into lines of at most `width` cells (a
// word longer than that is cut), each line back in the terminal's own
// colours and ended by CR LF, so that the terminal never wraps by itself.
[[nodiscard]] std::string colourLines(const console::ScreenRow& row, ColourMode mode, int width);
[[nodiscard]] std::string colourText(const Rows& rows, ColourMode mode, int width);

class PlainTranscript {
public:
    // Rows held back beyond this many are handed out at once, so that
    // memory stays bounded however much scrolls by.
    static constexpr std::size_t heldLimit = 512;

    // Follows the model: call after every change, so that a clear drops
    // what came before it.
    void follow(const console::Screen& screen);
    // Call just before the screen's top row scrolls off.
    void scrolledOff(const console::Screen& screen);
    // The rows not yet handed out: rows that scrolled off, then the screen's
    // rows down to its last non-empty one.
    [[nodiscard]] Rows take(const console::Screen& screen);
    // Held rows once there are more than heldLimit of them; else nothing.
    [[nodiscard]] Rows takeOverflow();

private:
    Rows held_;
    // The top rows of the current screen that have been handed out already.
    int rowsTaken_ = 0;
    std::uint64_t clears_ = 0;
};

}  // namespace zwrk::terminal
