// SPDX-License-Identifier: MIT
#pragma once
// The screen as a stream of lines, for a terminal too small for the
// picture (or for coloured lines where no terminal is): the rows shown
// since the last clear, top to bottom, including those that scrolled off
// the top, without trailing blanks and without trailing empty rows.

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "terminal/colours.hpp"

namespace zwrk::terminal {

// A row as the transcript hands it out, with how its text goes on.
struct TranscriptRow {
    console::ScreenRow cells;
    console::Join join = console::Join::none;
};
using Rows = std::vector<TranscriptRow>;

// How the lines are written.
struct LineStyle {
    ColourMode colours = ColourMode::sixteen;
    int width = 80;               // the terminal's columns
    bool backColourErase = true;  // "bce": an erase fills in the current background
    bool newlineReturns = false;  // the terminal's driver sends CR before LF (ONLCR): a line ends in LF alone
};

// The rows as the terminal's lines. The rows that the screen broke out of
// one line (console::Join) are joined again, and each line is broken at
// spaces into lines of at most `width` cells (a word longer than that is
// cut). Each cell is in its colours (none at all in ColourMode::none); a
// row whose end has a background of its own (the black of the cleared
// screen) has it painted to the terminal's right edge, as a band rather
// than a ragged strip. Each line ends back in the terminal's own colours
// and with CR LF (the driver's or ours), so that the terminal never wraps
// by itself.
[[nodiscard]] std::string colourText(const Rows& rows, const LineStyle& style);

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
    // Held rows once there are more than heldLimit of them, up to the last
    // that ends a line; else nothing.
    [[nodiscard]] Rows takeOverflow();

private:
    Rows held_;
    // The top rows of the current screen that have been handed out already.
    int rowsTaken_ = 0;
    std::uint64_t clears_ = 0;
};

}  // namespace zwrk::terminal
