// SPDX-License-Identifier: MIT
// The colour form a terminal gets, from what its terminfo description says
// and the environment, and the SGR parameters of each of the 16 palette
// colours in that form. (The end-to-end tests read the real database.)

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "terminal/colours.hpp"
#include "terminal/renderer.hpp"

namespace zwrk::terminal {
namespace {

// Checks how a terminal's description and the environment lead to a colour form, and what each
// palette colour looks like in it. The first test goes the whole way: a description goes through
// renderOptionsFor, and the mode that comes out is used to write all 16 foreground colours,
// compared with the tables below. The next two ask colourModeFor directly, for the numbers and for
// the user's wish. The last measures how far the 256-colour entries lie from the VGA colours.
std::string foregroundOf(int colour, ColourMode mode) {
    std::string params;
    appendColour(params, console::Colour{static_cast<std::int8_t>(colour)}, false, mode);
    return params;
}

// Palette order: black blue green cyan red magenta brown light-grey, then the light eight.
const std::array<const char*, 16> sixteen = {"30", "34", "32", "36", "31", "35", "33", "37",
                                             "90", "94", "92", "96", "91", "95", "93", "97"};
// Each index is 16 or higher. The first 16 entries of a terminal's table are the ones colour
// themes commonly change, so a colour picked there would have no fixed look.
const std::array<const char*, 16> table256 = {"38;5;16",  "38;5;19",  "38;5;34",  "38;5;37", "38;5;124", "38;5;127",
                                              "38;5;130", "38;5;248", "38;5;240", "38;5;63", "38;5;83",  "38;5;87",
                                              "38;5;203", "38;5;207", "38;5;227", "38;5;231"};
// 39 is the SGR code for the default foreground, so without colours the 16 palette entries all
// give the same parameter.
const std::array<const char*, 16> noColour = {"39", "39", "39", "39", "39", "39", "39", "39",
                                              "39", "39", "39", "39", "39", "39", "39", "39"};

// What terminfo says of the usual types ("colors"; -1: none).
struct Entry {
    // Keeps "described as having no colours" apart from "not described". Both carry -1, but vt100
    // (true, -1) ends without colours while unknown (false, -1) gets sixteen.
    bool described;
    int colours;
};
constexpr Entry xterm256{true, 256}, screen256{true, 256}, xterm{true, 8}, linuxConsole{true, 8}, vt100{true, -1},
    unknown{false, -1};

TEST(Colours, EachTerminalGetsTheFormItsDescriptionOffers) {
    struct Case {
        const char* term;
        Entry entry;
        const char* noColor;
        const char* colorTerm;
        ColourMode mode;
        const std::array<const char*, 16>* codes;  // null: 24-bit
    };
    // The rows fix which source wins. NO_COLOR beats COLORTERM when it has a value, and an empty
    // NO_COLOR counts as unset. COLORTERM lifts 8 colours, 256 colours or an unknown terminal to
    // 24 bits, but not the vt100, whose description says it has none.
    const Case cases[] = {
        {"xterm-256color", xterm256, nullptr, nullptr, ColourMode::indexed256, &table256},
        {"screen-256color", screen256, nullptr, nullptr, ColourMode::indexed256, &table256},
        {"xterm", xterm, nullptr, nullptr, ColourMode::sixteen, &sixteen},
        {"linux", linuxConsole, nullptr, nullptr, ColourMode::sixteen, &sixteen},
        {"vt100", vt100, nullptr, nullptr, ColourMode::none, &noColour},
        {"vt100", vt100, nullptr, "truecolor", ColourMode::none, &noColour},
        {"unknown", unknown, nullptr, nullptr, ColourMode::sixteen, &sixteen},
        {"xterm-256color", xterm256, nullptr, "truecolor", ColourMode::trueColour, nullptr},
        {"xterm", xterm, nullptr, "24bit", ColourMode::trueColour, nullptr},
        {"unknown", unknown, nullptr, "truecolor", ColourMode::trueColour, nullptr},
        {"xterm-256color", xterm256, "1", "truecolor", ColourMode::none, &noColour},
        {"xterm-256color", xterm256, "", nullptr, ColourMode::indexed256, &table256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)") +
                     " COLORTERM=" + (c.colorTerm ? c.colorTerm : "(unset)"));
        TerminalDescription description;
        description.described = c.entry.described;
        description.colours = c.entry.colours;
        const RenderOptions options = renderOptionsFor(description, c.noColor, c.colorTerm, 25, 80);
        // An assertion that ends the test, because c.codes belongs to c.mode: in a wrong mode the
        // 16 comparisons below would only repeat the same failure.
        ASSERT_EQ(options.colours, c.mode);
        for (int colour = 0; colour < 16; ++colour) {
            SCOPED_TRACE(colour);
            if (c.codes != nullptr) {
                EXPECT_EQ(foregroundOf(colour, options.colours), (*c.codes)[static_cast<std::size_t>(colour)]);
            } else {
                // No table is needed for 24 bits, since the parameters are the VGA values
                // themselves: brown, colour 6, is #AA5500 and gives "38;2;170;85;0".
                const Rgb rgb = vgaColour(colour);
                EXPECT_EQ(foregroundOf(colour, options.colours), "38;2;" + std::to_string(rgb.red) + ";" +
                                                                     std::to_string(rgb.green) + ";" +
                                                                     std::to_string(rgb.blue));
            }
        }
    }
}

// The decision alone, on the numbers terminfo gives.
TEST(Colours, TheDecisionFromTheNumbers) {
    struct Case {
        bool described;
        int colours;
        ColourMode mode;
    };
    // The steps lie at 8 and 256: 2 colours are too few and give none, 88 still gives sixteen, and
    // 16777216 gives only the 256-colour form, as no COLORTERM asks for more.
    const Case cases[] = {
        {true, -1, ColourMode::none},
        {true, 2, ColourMode::none},
        {true, 8, ColourMode::sixteen},
        {true, 16, ColourMode::sixteen},
        {true, 88, ColourMode::sixteen},
        {true, 256, ColourMode::indexed256},
        {true, 16777216, ColourMode::indexed256},
        {false, -1, ColourMode::sixteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.described) + " " + std::to_string(c.colours));
        // The wish is left out here, so its default value applies.
        EXPECT_EQ(colourModeFor({nullptr, nullptr, c.described, c.colours}), c.mode);
    }
}

// --color=always colours where NO_COLOR or the description would not;
// --color=never takes every colour away.
TEST(Colours, TheWishOfColorOverridesTheEnvironment) {
    struct Case {
        const char* noColor;
        bool described;
        int colours;
        ColourWish wish;
        ColourMode mode;
    };
    // The wish "always" puts aside NO_COLOR, yet the form still follows the description: 256 gives
    // the indexed form, and -1 gives sixteen as the least.
    const Case cases[] = {
        {"1", true, 256, ColourWish::automatic, ColourMode::none},
        {"1", true, 256, ColourWish::always, ColourMode::indexed256},
        {nullptr, true, -1, ColourWish::always, ColourMode::sixteen},   // vt100
        {nullptr, false, -1, ColourWish::always, ColourMode::sixteen},  // TERM unknown or unset
        {nullptr, true, 256, ColourWish::never, ColourMode::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.wish)) + " " + std::to_string(c.colours));
        EXPECT_EQ(colourModeFor({c.noColor, nullptr, c.described, c.colours, c.wish}), c.mode);
    }
}

// Brown (VGA #AA5500) is no dark yellow in the 256-colour form: every VGA
// colour has its own entry, close to it.
TEST(Colours, The256ColourFormKeepsTheVgaColoursApartAndClose) {
    // A set drops duplicates, so a size of 16 at the end means that no two palette colours share
    // an entry.
    std::set<int> entries;
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        const int entry = tableColourOf(colour);
        entries.insert(entry);
        const Rgb want = vgaColour(colour);
        const Rgb got = tableColour(entry);
        // Red, green and blue are compared one by one. For brown, 170, 85, 0 against 175, 95, 0
        // differ by 5, 10 and 0, within the 20 allowed.
        for (const auto& [a, b] : {std::pair{want.red, got.red}, {want.green, got.green}, {want.blue, got.blue}})
            EXPECT_LE(std::abs(a - b), 20);
    }
    EXPECT_EQ(entries.size(), 16U);
    EXPECT_EQ(tableColour(130), (Rgb{175, 95, 0}));  // brown stays brown
}

}  // namespace
}  // namespace zwrk::terminal
