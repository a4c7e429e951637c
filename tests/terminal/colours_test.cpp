// The colour form a terminal gets, from its terminfo description (this
// machine's terminfo database, read for real) and the environment, and the
// SGR parameters of each of the 16 palette colours in that form.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "terminal/colours.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_description.hpp"

namespace zwrk::terminal {
namespace {

std::string foregroundOf(int colour, ColourMode mode) {
    std::string params;
    appendColour(params, console::Colour{static_cast<std::int8_t>(colour)}, false, mode);
    return params;
}

// Palette order: black blue green cyan red magenta brown light-grey, then the light eight.
const std::array<const char*, 16> sixteen = {"30", "34", "32", "36", "31", "35", "33", "37",
                                             "90", "94", "92", "96", "91", "95", "93", "97"};
const std::array<const char*, 16> table256 = {
    "38;5;16",  "38;5;19",  "38;5;34",  "38;5;37",  "38;5;124", "38;5;127", "38;5;130", "38;5;248",
    "38;5;240", "38;5;63",  "38;5;83",  "38;5;87",  "38;5;203", "38;5;207", "38;5;227", "38;5;231"};
const std::array<const char*, 16> noColour = {"39", "39", "39", "39", "39", "39", "39", "39",
                                              "39", "39", "39", "39", "39", "39", "39", "39"};

TEST(Colours, EachTerminalGetsTheFormItsDescriptionOffers) {
    struct Case {
        const char* term;
        const char* noColor;
        const char* colorTerm;
        ColourMode mode;
        const std::array<const char*, 16>* codes;  // null: 24-bit
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, nullptr, ColourMode::indexed256, &table256},
        {"screen-256color", nullptr, nullptr, ColourMode::indexed256, &table256},
        {"xterm", nullptr, nullptr, ColourMode::sixteen, &sixteen},
        {"linux", nullptr, nullptr, ColourMode::sixteen, &sixteen},
        {"vt100", nullptr, nullptr, ColourMode::none, &noColour},
        {"vt100", nullptr, "truecolor", ColourMode::none, &noColour},
        {"zwrk-no-such-terminal", nullptr, nullptr, ColourMode::sixteen, &sixteen},
        {"xterm-256color", nullptr, "truecolor", ColourMode::trueColour, nullptr},
        {"xterm", nullptr, "24bit", ColourMode::trueColour, nullptr},
        {"zwrk-no-such-terminal", nullptr, "truecolor", ColourMode::trueColour, nullptr},
        {"xterm-256color", "1", "truecolor", ColourMode::none, &noColour},
        {"xterm-256color", "", nullptr, ColourMode::indexed256, &table256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)") +
                     " COLORTERM=" + (c.colorTerm ? c.colorTerm : "(unset)"));
        const TerminalDescription description = describeTerminal(c.term, -1);
        const RenderOptions options = renderOptionsFor(description, c.noColor, c.colorTerm, 25, 80);
        ASSERT_EQ(options.colours, c.mode);
        for (int colour = 0; colour < 16; ++colour) {
            SCOPED_TRACE(colour);
            if (c.codes != nullptr) {
                EXPECT_EQ(foregroundOf(colour, options.colours), (*c.codes)[static_cast<std::size_t>(colour)]);
            } else {
                const Rgb rgb = vgaColour(colour);
                EXPECT_EQ(foregroundOf(colour, options.colours), "38;2;" + std::to_string(rgb.red) + ";" +
                                                                     std::to_string(rgb.green) + ";" +
                                                                     std::to_string(rgb.blue));
            }
        }
    }
}

TEST(Colours, TheDescriptionSaysWhichSequencesThePictureMayUse) {
    struct Case {
        const char* term;
        bool described, erase, column;
    };
    const Case cases[] = {
        {"xterm-256color", true, true, true},
        {"vt100", true, false, false},
        {"screen-256color", true, false, true},
        {"zwrk-no-such-terminal", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const TerminalDescription d = describeTerminal(c.term, -1);
        EXPECT_EQ(d.described, c.described);
        EXPECT_EQ(d.eraseCharacters, c.erase);
        EXPECT_EQ(d.columnAddress, c.column);
    }
}

// The decision alone, on the numbers terminfo gives.
TEST(Colours, TheDecisionFromTheNumbers) {
    struct Case {
        bool described;
        int colours;
        ColourMode mode;
    };
    const Case cases[] = {
        {true, -1, ColourMode::none},      {true, 2, ColourMode::none},         {true, 8, ColourMode::sixteen},
        {true, 16, ColourMode::sixteen},   {true, 88, ColourMode::sixteen},     {true, 256, ColourMode::indexed256},
        {true, 16777216, ColourMode::indexed256}, {false, -1, ColourMode::sixteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.described) + " " + std::to_string(c.colours));
        EXPECT_EQ(colourModeFor({nullptr, nullptr, c.described, c.colours}), c.mode);
    }
}

// Brown (VGA #AA5500) is no dark yellow in the 256-colour form: every VGA
// colour has its own entry, close to it.
TEST(Colours, The256ColourFormKeepsTheVgaColoursApartAndClose) {
    std::set<int> entries;
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        const int entry = tableColourOf(colour);
        entries.insert(entry);
        const Rgb want = vgaColour(colour);
        const Rgb got = tableColour(entry);
        for (const auto& [a, b] : {std::pair{want.red, got.red}, {want.green, got.green}, {want.blue, got.blue}})
            EXPECT_LE(std::abs(a - b), 20);
    }
    EXPECT_EQ(entries.size(), 16U);
    EXPECT_EQ(tableColour(130), (Rgb{175, 95, 0}));  // brown stays brown
}

}  // namespace
}  // namespace zwrk::terminal
