// SPDX-License-Identifier: MIT
#pragma once
// How the text-mode palette reaches a terminal: which colour form fits it,
// decided from what its terminfo description says and from the
// environment, and the SGR parameters of each palette colour in that form.
// Pure: the terminfo database is read elsewhere (terminal_description).

#include <cstdint>
#include <optional>
#include <string>

#include "common/colour_wish.hpp"
#include "console/screen.hpp"

namespace zwrk::terminal {

enum class ColourMode {
    trueColour,  // the VGA palette as 24-bit colour
    indexed256,  // the VGA palette through the nearest entries of the 256-colour table
    sixteen,     // the 16 standard terminal colours
    none,        // the terminal's own colours only (NO_COLOR, or a terminal without colour)
};

// What the colour decision looks at.
struct ColourFacts {
    const char* noColor = nullptr;            // NO_COLOR, null when unset
    const char* colorTerm = nullptr;          // COLORTERM, null when unset
    bool described = false;                   // terminfo knows the terminal
    int colours = -1;                         // its "colors" number; -1 when it has none
    ColourWish wish = ColourWish::automatic;  // --color
};

// --color=never gets none. Unless --color=always asks for colours anyway,
// NO_COLOR (set and not empty) wins and a described terminal without
// colours gets none; COLORTERM truecolor or 24bit gets 24-bit; 256 colours or more
// the 256-colour table; anything else, an unknown terminal included, the 16
// standard colours.
[[nodiscard]] ColourMode colourModeFor(const ColourFacts& facts);

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    constexpr bool operator==(const Rgb&) const = default;
};
// The standard VGA text-mode colour of a palette index 0-15.
[[nodiscard]] Rgb vgaColour(int index);
// The standard terminal colour 0-15 (SGR 30-37, 90-97) that stands for a
// palette index 0-15: the VGA order is blue before red, the terminal's the other way.
[[nodiscard]] int terminalColourOf(int index);
// The entry 16-255 of the 256-colour table (the 6x6x6 cube and the grey
// ramp) nearest to the VGA colour of a palette index 0-15. Entries 0-15 are
// left out: terminals let the user change them, and many show brown as yellow.
[[nodiscard]] int tableColourOf(int index);
// The colour an entry of the 256-colour table shows by the usual definition.
[[nodiscard]] Rgb tableColour(int entry);

// Appends the SGR parameters for `colour` as foreground or background in
// `mode`, after a ';' when `params` is not empty. The terminal's own colour
// is 39 or 49; in ColourMode::none every colour is the terminal's own.
void appendColour(std::string& params, console::Colour colour, bool background, ColourMode mode);

// Appends the SGR sequence that turns the terminal's colours from `pen` to
// `want` in `mode`, and makes `want` the pen; nothing when it is that
// already. From a pen not known (none), and back to the terminal's own
// colours, the sequence starts with 0 (both colours the terminal's own)
// and names the colours that are not; else it names only the colour that
// changes. In ColourMode::none every colour is the terminal's own.
void changePen(std::string& out, std::optional<console::Attributes>& pen, console::Attributes want, ColourMode mode);

}  // namespace zwrk::terminal
