// SPDX-License-Identifier: MIT
#pragma once
// The bytes that bring a terminal from what it shows to the next screen.
// Pure: no terminal is touched here, so every rule can be tested by
// decoding the bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/screen_geometry.hpp"
#include "console/screen.hpp"
#include "terminal/colours.hpp"

namespace zwrk::terminal {

struct RenderOptions {
    ColourMode colours = ColourMode::sixteen;
    int rows = screenRows;  // the terminal's size
    int columns = screenColumns;
    // What the terminal's description offers beyond cursor addressing.
    bool eraseCharacters = true;   // ECH
    bool columnAddress = true;     // CHA
    bool backColourErase = true;   // an erase fills in the current background
    bool eraseToLineStart = true;  // EL 1: erase from the row's start to the cursor
    // The terminal's driver sends a CR before every LF (ONLCR): a line end
    // is then an LF alone, or the terminal would get CR CR LF.
    bool newlineReturns = false;
};

// What a terminal's terminfo description says, as far as the picture cares.
struct TerminalDescription {
    bool described = false;        // terminfo knows the type
    int colours = -1;              // "colors"; -1 when it has none
    bool eraseCharacters = true;   // "ech"
    bool columnAddress = true;     // "hpa"
    bool backColourErase = true;   // "bce"
    bool eraseToLineStart = true;  // "el1"
};

// The options for a terminal of that description and size, with NO_COLOR
// and COLORTERM as given (null when unset) and the wish of --color.
[[nodiscard]] RenderOptions renderOptionsFor(const TerminalDescription& description, const char* noColor,
                                             const char* colorTerm, int rows, int columns,
                                             ColourWish wish = ColourWish::automatic);

// What the terminal shows, as far as the program knows. The picture starts
// in the top left corner: the first frame clears the terminal. On a
// terminal with more rows than the picture, the picture moves down one row
// for each row that scrolls off the model, leaving that row above it, until
// only the row under it is left below; from then on the whole terminal
// scrolls, so that the rows go into its scrollback. No row the program
// showed is ever lost, and the row under the picture stays free for a line
// of the terminal's own (see `underPicture`).
struct TerminalView {
    // The cells of the picture as the terminal shows them.
    std::array<std::array<console::Cell, screenColumns>, screenRows> cells{};
    // Clear the terminal and paint everything at the next frame: at the
    // start, and after a resume or a resize, when nothing of the old
    // picture can be trusted.
    bool repaintAll = true;
    // Terminal rows above the picture: model row r is terminal row top + r.
    int top = 0;
    // Terminal cursor in the picture's rows (1-based, terminal row
    // top + cursorRow); 0 while unknown.
    int cursorRow = 0;
    int cursorColumn = 0;
    std::optional<console::Attributes> pen;  // current terminal colours; empty while unknown
    bool autowrapOff = false;                // known to be off
    // The model's counters as of the last frame, and its cursor then.
    std::uint64_t clears = 0;
    std::uint64_t scrolls = 0;
    Column modelColumn{1};
    Row modelRow{1};

    // Nothing known: the next frame clears the terminal and paints everything.
    void forgetAll();
};

// The bytes that make the terminal show `next`, and `view` updated to match.
// Only cells that look different are written; colours are sent only when
// they change; the cursor ends where the model's cursor is.
[[nodiscard]] std::string renderFrame(TerminalView& view, const console::Screen& next, const RenderOptions& options);

// True when the terminal already shows model row `row` of `next` as it is.
[[nodiscard]] bool rowShown(const TerminalView& view, const console::Screen& next, Row row,
                            const RenderOptions& options);

// The bytes that make the row under the picture show `text` (UTF-8,
// narrower than the terminal) in the terminal's own colours; an empty text
// erases that row. Nothing on a terminal without such a row (25 rows or
// fewer), nor before the next frame has repainted the picture.
[[nodiscard]] std::string underPicture(TerminalView& view, std::string_view text, const RenderOptions& options);

// The bytes that give the terminal back to the shell after a painted
// picture: its own colours, autowrap and a visible cursor, with the cursor
// on the line below the program's last output and everything below that
// back in the terminal's own colours.
[[nodiscard]] std::string restoreBytes(const TerminalView& view, const RenderOptions& options);

}  // namespace zwrk::terminal
