// SPDX-License-Identifier: MIT
// ansi-to-svg: turns a terminal capture with colour escapes (as tmux's
// `capture-pane -p -e` prints it) into an SVG picture of the screen, one
// text cell per character, so the README can show what the user sees.
//
//   ansi-to-svg COLUMNS ROWS [BACKGROUND] < capture.txt > picture.svg
//
// A capture leaves out cells that were erased rather than written, whatever
// colour they were erased in; BACKGROUND (rrggbb) gives the colour such
// cells show, for a screen that was cleared in a colour of its own.

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a capture from standard input into a grid of cells, then prints the grid as SVG. The
// parser in main keeps a current foreground and background, which applySgr changes at each colour
// escape and which are copied into every cell written afterwards. The drawing half goes over the
// grid twice, backgrounds first and text second, because SVG paints later elements over earlier
// ones. The default background is shared mutable state: it has to be final before the grid and the
// current colours are created, since both copy it.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The 16 colours as a VGA text screen shows them.
constexpr std::array<Rgb, 16> palette = {{{0, 0, 0},
                                          {170, 0, 0},
                                          {0, 170, 0},
                                          {170, 85, 0},
                                          {0, 0, 170},
                                          {170, 0, 170},
                                          {0, 170, 170},
                                          {170, 170, 170},
                                          {85, 85, 85},
                                          {255, 85, 85},
                                          {85, 255, 85},
                                          {255, 255, 85},
                                          {85, 85, 255},
                                          {255, 85, 255},
                                          {85, 255, 255},
                                          {255, 255, 255}}};
constexpr Rgb defaultForeground{208, 208, 208};
constexpr Rgb terminalBackground{24, 24, 24};
Rgb defaultBackground = terminalBackground;

struct Cell {
    std::string glyph = " ";  // one UTF-8 character
    Rgb fg = defaultForeground;
    // Read when a cell is constructed, so a later change to the default does not reach existing
    // cells.
    Rgb bg = defaultBackground;
};

// The xterm 256-colour cube and grey ramp, for captures that use them.
Rgb colour256(int n) {
    if (n < 16) return palette[static_cast<std::size_t>(n)];
    if (n >= 232) {
        // The ramp runs from 8 at index 232 to 238 at index 255, in steps of 10.
        const int v = 8 + (n - 232) * 10;
        return {v, v, v};
    }
    // What is left is a three-digit number in base 6, red first. Index 208 becomes 192, with
    // digits 5, 2 and 0, which gives 255, 135, 0.
    n -= 16;
    // The steps are uneven: 0 is followed by 95, then each level adds 40 up to 255.
    auto level = [](int x) { return x == 0 ? 0 : 55 + x * 40; };
    return {level(n / 36), level(n / 6 % 6), level(n % 6)};
}

// Works through the parameters from left to right on the caller's current colours, so a later one
// overrides an earlier one. Codes without a branch here, such as 1 for bold, leave both colours as
// they are.
void applySgr(const std::vector<int>& params, Rgb& fg, Rgb& bg) {
    if (params.empty()) {
        fg = defaultForeground;
        bg = defaultBackground;
        return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0) {
            fg = defaultForeground;
            bg = defaultBackground;
        } else if (p >= 30 && p <= 37) {
            fg = palette[static_cast<std::size_t>(p - 30)];
        } else if (p >= 90 && p <= 97) {
            // The bright colours are the upper half of the palette: 90 maps to entry 8 and 97 to
            // entry 15.
            fg = palette[static_cast<std::size_t>(p - 90 + 8)];
        } else if (p >= 40 && p <= 47) {
            bg = palette[static_cast<std::size_t>(p - 40)];
        } else if (p >= 100 && p <= 107) {
            bg = palette[static_cast<std::size_t>(p - 100 + 8)];
        } else if (p == 39) {
            fg = defaultForeground;
        } else if (p == 49) {
            bg = defaultBackground;
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            Rgb c;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                c = colour256(params[i + 2]);
                // Steps over the operands, and the loop's own increment then passes the 38 or 48.
                // Otherwise the 31 in 38;5;31 would be taken as a code of its own and select red.
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                c = {params[i + 2], params[i + 3], params[i + 4]};
                i += 4;
            } else {
                // Leaves before the assignment below, which would otherwise set the colour to the
                // black that c starts with.
                continue;
            }
            (p == 38 ? fg : bg) = c;
        }
    }
}

std::string hex(const Rgb& c) {
    char out[8];
    // The masks hold each component to two digits, so the text is always seven characters and
    // fills the buffer exactly with its terminator.
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r & 255, c.g & 255, c.b & 255);
    return out;
}

std::string escapeXml(const std::string& glyph) {
    if (glyph == "&") return "&amp;";
    if (glyph == "<") return "&lt;";
    if (glyph == ">") return "&gt;";
    return glyph;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: ansi-to-svg COLUMNS ROWS [BACKGROUND] < capture > picture.svg\n");
        return 64;
    }
    if (argc == 4) {
        // Read as hexadecimal, so 1e1e2e gives 30, 30, 46.
        const unsigned long rgb = std::stoul(argv[3], nullptr, 16);
        defaultBackground = {static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
                             static_cast<int>(rgb & 255)};
    }
    const int columns = std::stoi(argv[1]);
    const int rows = std::stoi(argv[2]);
    // Every cell starts as a space in the default colours, which is what positions the capture
    // never reaches will show.
    std::vector<std::vector<Cell>> screen(static_cast<std::size_t>(rows),
                                          std::vector<Cell>(static_cast<std::size_t>(columns)));

    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    Rgb fg = defaultForeground, bg = defaultBackground;
    int row = 0, column = 0;
    for (std::size_t i = 0; i < input.size();) {
        const unsigned char c = static_cast<unsigned char>(input[i]);
        if (c == 0x1B && i + 1 < input.size() && input[i + 1] == '[') {
            std::size_t j = i + 2;
            std::vector<int> params;
            int value = 0;
            bool any = false;
            while (j < input.size() && (std::isdigit(static_cast<unsigned char>(input[j])) || input[j] == ';')) {
                if (input[j] == ';') {
                    // An empty parameter counts as 0, so ;31 yields 0 and 31: a reset, then red.
                    params.push_back(any ? value : 0);
                    value = 0;
                    any = false;
                } else {
                    value = value * 10 + (input[j] - '0');
                    any = true;
                }
                ++j;
            }
            if (any) params.push_back(value);
            // Sequences with another final byte are consumed without effect. A bare ESC[m arrives
            // with an empty list, which applySgr treats as a reset.
            if (j < input.size() && input[j] == 'm') applySgr(params, fg, bg);
            i = j + 1;
            continue;
        }
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        // The lead byte alone tells how many bytes the character takes: 0xC3 starts two, 0xE2
        // three.
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Characters outside the grid are dropped, not wrapped, but the column still advances
        // until the next newline.
        if (row < rows && column < columns) {
            Cell& cell = screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            cell.glyph = input.substr(i, length);
            cell.fg = fg;
            cell.bg = bg;
        }
        ++column;
        i += length;
    }

    constexpr int cellWidth = 9, cellHeight = 18;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << columns * cellWidth << "\" height=\""
        << rows * cellHeight << "\" font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"15\">\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"" << hex(defaultBackground) << "\"/>\n";
    // Backgrounds in runs of one colour per row.
    for (int r = 0; r < rows; ++r) {
        const auto& line = screen[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns;) {
            int end = c;
            // The cell at c always matches itself, so end moves at least one cell and the outer
            // loop progresses.
            while (end < columns && line[static_cast<std::size_t>(end)].bg == line[static_cast<std::size_t>(c)].bg)
                ++end;
            // The full-size rectangle already shows the default colour, so such runs need none of
            // their own.
            if (!(line[static_cast<std::size_t>(c)].bg == defaultBackground))
                svg << "<rect x=\"" << c * cellWidth << "\" y=\"" << r * cellHeight << "\" width=\""
                    << (end - c) * cellWidth << "\" height=\"" << cellHeight << "\" fill=\""
                    << hex(line[static_cast<std::size_t>(c)].bg) << "\"/>\n";
            c = end;
        }
    }
    // Text goes out in runs of one colour, each stretched to its cells so
    // that the columns line up whatever monospace font the viewer has.
    for (int r = 0; r < rows; ++r) {
        const auto& line = screen[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns;) {
            int end = c;
            while (end < columns && line[static_cast<std::size_t>(end)].fg == line[static_cast<std::size_t>(c)].fg)
                ++end;
            // Blanks are trimmed at both ends of the run. If it is all blank, last falls back to c
            // and no text element is written.
            int last = end;
            while (last > c && line[static_cast<std::size_t>(last - 1)].glyph == " ") --last;
            int first = c;
            while (first < last && line[static_cast<std::size_t>(first)].glyph == " ") ++first;
            if (first < last) {
                // With first 2 and last 7 the text starts at x 18 and is stretched to 45, five
                // cells. Spaces inside the run must be preserved, because collapsing them would
                // spread fewer characters over the same width. The 14 places the baseline within
                // the 18-unit row.
                svg << "<text xml:space=\"preserve\" x=\"" << first * cellWidth << "\" y=\"" << r * cellHeight + 14
                    << "\" textLength=\"" << (last - first) * cellWidth
                    << "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" << hex(line[static_cast<std::size_t>(c)].fg)
                    << "\">";
                for (int k = first; k < last; ++k) svg << escapeXml(line[static_cast<std::size_t>(k)].glyph);
                svg << "</text>\n";
            }
            c = end;
        }
    }
    svg << "</svg>\n";
    std::cout << svg.str();
    return 0;
}
