// SPDX-License-Identifier: MIT
#include "terminal/colours.hpp"

#include <array>
#include <cstring>
#include <limits>

namespace zwrk::terminal {

namespace {
// The null test comes first because strcmp may not be given a null pointer. The match is exact and
// case-sensitive.
bool saysTrueColour(const char* colorTerm) {
    return colorTerm != nullptr && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0);
}

// The bytes widen to int before subtracting, so differences may be negative. The largest sum, 3 *
// 255 * 255 = 195075, fits an int, and comparing distances needs no square root.
int squaredDistance(Rgb a, Rgb b) {
    const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
    return r * r + g * g + bl * bl;
}
}  // namespace

ColourMode colourModeFor(const ColourFacts& facts) {
    if (facts.wish == ColourWish::never) return ColourMode::none;
    const bool asked = facts.wish == ColourWish::always;
    // An empty NO_COLOR counts as unset.
    if (!asked && facts.noColor != nullptr && *facts.noColor != '\0') return ColourMode::none;
    // A described terminal with no number has -1 and ends here too. This must precede the
    // COLORTERM test, or that variable would override the description.
    if (!asked && facts.described && facts.colours < 8) return ColourMode::none;
    if (saysTrueColour(facts.colorTerm)) return ColourMode::trueColour;
    if (facts.described && facts.colours >= 256) return ColourMode::indexed256;
    return ColourMode::sixteen;
}

// Masking to the low four bits keeps the lookup inside the palette for any int.
Rgb vgaColour(int index) {
    // Black, blue, green, cyan, red, magenta, brown, light grey; then their light kin: dark grey, light
    // blue, light green, light cyan, light red, light magenta, yellow, white.
    // clang-format off
    static constexpr std::array<Rgb, 16> palette = {{
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    }};
    // clang-format on
    return palette[static_cast<std::size_t>(index & 0x0F)];
}

// Swaps bits 0 and 2 (blue and red) and keeps bit 3, the bright half: 9, light blue, becomes 8 | 4
// = 12.
int terminalColourOf(int index) {
    static constexpr std::array<int, 8> swapped = {0, 4, 2, 6, 1, 5, 3, 7};
    const int i = index & 0x0F;
    return (i & 0x08) | swapped[static_cast<std::size_t>(i & 0x07)];
}

// Takes entries 16-255; a lower one would give a negative cube number and index outside `level`.
// Entry 130 is cube number 114: 114 / 36 = 3, 114 / 6 % 6 = 1, 114 % 6 = 0, hence {175, 95, 0}.
Rgb tableColour(int entry) {
    if (entry >= 232) {
        // Runs from 8 at entry 232 to 238 at entry 255, so the cast loses nothing.
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (entry - 232));
        return {grey, grey, grey};
    }
    static constexpr std::array<std::uint8_t, 6> level = {0, 95, 135, 175, 215, 255};
    const int cube = entry - 16;
    return {level[static_cast<std::size_t>(cube / 36)], level[static_cast<std::size_t>(cube / 6 % 6)],
            level[static_cast<std::size_t>(cube % 6)]};
}

int tableColourOf(int index) {
    // Searched once, on the first call, then only looked up. Brown {170, 85, 0} lands on entry 130
    // at distance 25 + 100 = 125.
    static const std::array<int, 16> nearest = [] {
        std::array<int, 16> table{};
        for (int i = 0; i < 16; ++i) {
            int best = 16;
            int bestDistance = std::numeric_limits<int>::max();
            for (int entry = 16; entry < 256; ++entry) {
                const int d = squaredDistance(vgaColour(i), tableColour(entry));
                // Strictly less, so the lowest entry wins a tie.
                if (d < bestDistance) {
                    best = entry;
                    bestDistance = d;
                }
            }
            table[static_cast<std::size_t>(i)] = best;
        }
        return table;
    }();
    return nearest[static_cast<std::size_t>(index & 0x0F)];
}

void appendColour(std::string& params, console::Colour colour, bool background, ColourMode mode) {
    if (!params.empty()) params += ';';
    if (colour.isDefault() || mode == ColourMode::none) {
        params += background ? "49" : "39";  // the terminal's own colour
        return;
    }
    switch (mode) {
        case ColourMode::trueColour: {
            const Rgb rgb = vgaColour(colour.index);
            params += background ? "48;2;" : "38;2;";
            params += std::to_string(rgb.red) + ';' + std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
            return;
        }
        case ColourMode::indexed256:
            params += background ? "48;5;" : "38;5;";
            params += std::to_string(tableColourOf(colour.index));
            return;
        default: {
            const int t = terminalColourOf(colour.index);
            // The bright half has its own SGR range: 12 as foreground gives 90 + 4 = 94, as
            // background 104.
            const int base = t < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
            params += std::to_string(base + (t & 0x07));
            return;
        }
    }
}

void changePen(std::string& out, std::optional<console::Attributes>& pen, console::Attributes want, ColourMode mode) {
    // Flattened before the comparison, so colour changes emit nothing once the pen is known.
    if (mode == ColourMode::none) want = console::Attributes{};
    // An empty pen equals no value, so the first call always writes a sequence.
    if (pen == want) return;
    std::string params;
    // In sixteen colours, yellow on blue from an unknown pen is "0;93;44"; from yellow on black it
    // is just "44".
    if (!pen || (want.foreground.isDefault() && want.background.isDefault())) {
        params = "0";
        if (!want.foreground.isDefault()) appendColour(params, want.foreground, false, mode);
        if (!want.background.isDefault()) appendColour(params, want.background, true, mode);
    } else {
        if (pen->foreground != want.foreground) appendColour(params, want.foreground, false, mode);
        if (pen->background != want.background) appendColour(params, want.background, true, mode);
    }
    out += "\x1b[" + params + "m";  // SGR: colours
    pen = want;
}

}  // namespace zwrk::terminal
