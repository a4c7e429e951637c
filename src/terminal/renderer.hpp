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

namespace zwrk::terminal {

enum class ColourMode {
    trueColour,  // the VGA palette as 24-bit colour
    sixteen,     // the 16 standard terminal colours
    none,        // the terminal's own colours only (NO_COLOR)
};

// Decides from the NO_COLOR and COLORTERM variables (null when unset).
[[nodiscard]] ColourMode colourModeFrom(const char* noColor, const char* colorTerm);

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    constexpr bool operator==(const Rgb&) const = default;
};
// The standard VGA text-mode colour of a palette index 0-15.
[[nodiscard]] Rgb vgaColour(int index);
// The standard terminal colour 0-15 (SGR 30-37, 90-97) that stands for a
// palette index 0-15: the VGA order is blue before red, the terminal's the other way.
[[nodiscard]] int terminalColourOf(int index);

struct RenderOptions {
    ColourMode colours = ColourMode::sixteen;
    int rows = screenRows;  // the terminal's size
    int columns = screenColumns;
};

// A model cell as the terminal shows it; `known` is false until the
// program has painted it or the terminal has been cleared.
struct ShownCell {
    console::Cell cell;
    bool known = false;
};

// What the terminal shows, as far as the program knows. Model cells are
// kept in model coordinates; originRow ties them to the terminal.
struct TerminalView {
    std::array<std::array<ShownCell, screenColumns>, screenRows> cells{};
    // The terminal row that shows model row 1. Before the first clear the
    // picture follows the shell's cursor, and this drops as the terminal
    // scrolls; rows above terminal row 1 are gone for good.
    int originRow = 1;
    // Once the model has been cleared the picture stands in the top left corner.
    bool placed = false;
    // Clear the terminal and place the picture at the next frame (after a
    // resume or a resize, when nothing of the old picture can be trusted).
    bool repaintAll = false;
    // Terminal cursor, 1-based; 0 while unknown.
    int cursorRow = 0;
    int cursorColumn = 0;
    std::optional<console::Attributes> pen;  // current terminal colours; empty while unknown
    bool autowrapOff = false;                 // known to be off
    // The model's counters as of the last frame, and its cursor then.
    std::uint64_t clears = 0;
    std::uint64_t scrolls = 0;
    Column modelColumn{1};
    Row modelRow{1};

    // The terminal as the program finds it: the cursor at (row, column) under
    // the shell's output, the rest unknown. Without a known cursor the
    // picture starts on a fresh line at the bottom.
    static TerminalView atCursor(const console::Screen& screen, std::optional<std::pair<int, int>> rowColumn,
                                 const RenderOptions& options);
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

// The bytes that give the terminal back to the shell: its own colours,
// autowrap and a visible cursor, with the cursor on the line below the
// program's last output, and anything below that back in the terminal's
// own colours once the picture has been placed.
[[nodiscard]] std::string restoreBytes(const TerminalView& view, const RenderOptions& options);

}  // namespace zwrk::terminal
