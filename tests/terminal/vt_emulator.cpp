// SPDX-License-Identifier: MIT
#include "vt_emulator.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace zwrk::testing {

namespace {

// Turns a byte stream into a grid of coloured cells and lists as faults the controls it does not
// handle. feed() splits the bytes into glyphs, line controls and CSI sequences, and print(),
// lineFeed() and controlSequence() then change the cursor, the pen and the grid. Printing, erasing
// and scrolling colour their cells from the one shared pen_. A wrap that falls due waits in
// pendingWrap_ for the next glyph, and a sequence cut off at the end of a call waits in pending_
// for the next feed(). fromCapture() runs the same decoder line by line, placing the cursor
// itself.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Splits at the semicolons and gives -1 for an empty field, so that callers can tell a missing
// number from a 0: "5;;7" becomes {5, -1, 7}.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out;
    std::size_t start = 0;
    // The <= lets an empty text and a trailing semicolon yield a last, missing field: "5;" gives
    // {5, -1}. The result thus has at least one element, which controlSequence() relies on when it
    // reads n[0] unchecked.
    while (start <= params.size()) {
        const std::size_t end = std::min(params.find(';', start), params.size());
        int value = -1;  // missing
        // from_chars leaves value alone when the number does not fit an int, so such a number
        // counts as missing too.
        if (end > start) std::from_chars(params.data() + start, params.data() + end, value);
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

// An explicit 0 takes the fallback just as a missing number does: both ESC[A and ESC[0A move up
// one row.
int orDefault(const std::vector<int>& n, std::size_t i, int fallback) {
    return i < n.size() && n[i] > 0 ? n[i] : fallback;
}

}  // namespace

std::string describe(const VtColour& c) {
    char buffer[32];
    switch (c.kind) {
        case VtColour::Kind::terminalDefault:
            return "default";
        case VtColour::Kind::indexed:
            std::snprintf(buffer, sizeof buffer, "index %u", c.value);
            return buffer;
        case VtColour::Kind::rgb:
            // Six padded digits keep the channels in place: red 0, green 10, blue 255 reads
            // #000AFF.
            std::snprintf(buffer, sizeof buffer, "#%06X", c.value);
            return buffer;
    }
    return "?";
}

// The scroll region starts as the whole screen, since top_ is 1 and bottom_ is the last row.
VtEmulator::VtEmulator(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)), bottom_(rows) {}

const VtCell& VtEmulator::at(int row, int column) const {
    // Rows lie one after another in cells_; with 80 columns, row 2 column 3 is index 80 + 2 = 82.
    // Nothing is checked here, so callers must stay within 1..rows_ and 1..columns_.
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}
VtCell& VtEmulator::at(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string VtEmulator::rowText(int row) const {
    std::string text;
    // Stays 0 for a row without glyphs, which then gives an empty text even if its cells have a
    // background colour.
    int last = 0;
    for (int c = 1; c <= columns_; ++c)
        if (at(row, c).glyph != U' ') last = c;
    for (int c = 1; c <= last; ++c) text += utf8(at(row, c).glyph);
    return text;
}

std::string VtEmulator::dump() const {
    std::ostringstream out;
    for (int r = 1; r <= rows_; ++r) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", r);
        out << label << rowText(r) << "\n";
    }
    return out.str();
}

void VtEmulator::print(char32_t glyph) {
    // The previous glyph filled the last column. Wrapping only now means that a line of exactly
    // columns_ glyphs does not scroll the screen by itself.
    if (pendingWrap_ && autowrap_) {
        column_ = 1;
        lineFeed();
    }
    // Also needed with autowrap off: the cursor then stays in the last column and a further glyph
    // replaces the one there.
    pendingWrap_ = false;
    VtCell& cell = at(row_, column_);
    // Takes both colours from the pen; the glyph must be set after this, or the pen's blank would
    // overwrite it.
    cell = pen_;
    cell.glyph = glyph;
    if (column_ < columns_)
        ++column_;
    else
        pendingWrap_ = true;  // the terminal way: the wrap waits for the next glyph
}

void VtEmulator::scrollUp(int top, int bottom) {
    // Must come before the copying below, which overwrites row 1. Rows leaving a smaller scroll
    // region are not kept.
    if (top == 1 && bottom == rows_) scrollback_.push_back(rowText(1));
    // Goes from the top down so that each row is read before it is overwritten.
    for (int r = top; r < bottom; ++r)
        for (int c = 1; c <= columns_; ++c) at(r, c) = at(r + 1, c);
    VtCell blank;
    blank.background = pen_.background;  // background colour erase
    for (int c = 1; c <= columns_; ++c) at(bottom, c) = blank;
}

void VtEmulator::lineFeed() {
    pendingWrap_ = false;
    // Only the bottom row of the region scrolls. A cursor below the region moves down to the last
    // row and stays there. The column is kept, so a new line at the left edge needs a CR as well.
    if (row_ == bottom_)
        scrollUp(top_, bottom_);
    else if (row_ < rows_)
        ++row_;
}

void VtEmulator::eraseCells(int row, int from, int to) {
    VtCell blank;
    blank.background = pen_.background;
    // The range is clipped to the row, so callers may pass an end past the edge; an empty range
    // erases nothing. The cursor does not move.
    for (int c = std::max(from, 1); c <= std::min(to, columns_); ++c) at(row, c) = blank;
}

void VtEmulator::selectGraphicRendition(std::string_view params) {
    const std::vector<int> n = numbers(params);
    for (std::size_t i = 0; i < n.size(); ++i) {
        // A missing parameter means 0, so a bare ESC[m resets the colours.
        const int p = n[i] < 0 ? 0 : n[i];
        // Reads the colour that follows 38 or 48 and moves the loop's own i to its last number. In
        // "38;5;208;49", i goes from 0 to 2, and the loop's ++i then finds 49; without the skip, 5
        // and 208 would be taken as codes of their own.
        auto extended = [&](VtColour& target) {
            if (i + 1 < n.size() && n[i + 1] == 5 && i + 2 < n.size()) {
                target = VtColour::indexed(n[i + 2]);
                i += 2;
            } else if (i + 1 < n.size() && n[i + 1] == 2 && i + 4 < n.size()) {
                target = VtColour::rgb(static_cast<std::uint8_t>(n[i + 2]), static_cast<std::uint8_t>(n[i + 3]),
                                       static_cast<std::uint8_t>(n[i + 4]));
                i += 4;
            } else {
                faults_.push_back("bad extended colour in SGR " + std::string(params));
                // Ends the loop: where the broken colour stops is unknown, so the remaining
                // numbers are not interpreted.
                i = n.size();
            }
        };
        if (p == 0) {
            pen_.foreground = pen_.background = VtColour{};
        } else if (p >= 30 && p <= 37) {
            pen_.foreground = VtColour::indexed(p - 30);
        } else if (p >= 90 && p <= 97) {
            // The bright colours follow the eight normal ones in the palette: 94 gives index 12.
            pen_.foreground = VtColour::indexed(p - 90 + 8);
        } else if (p >= 40 && p <= 47) {
            pen_.background = VtColour::indexed(p - 40);
        } else if (p >= 100 && p <= 107) {
            pen_.background = VtColour::indexed(p - 100 + 8);
        } else if (p == 39) {
            pen_.foreground = VtColour{};
        } else if (p == 49) {
            pen_.background = VtColour{};
        } else if (p == 38) {
            extended(pen_.foreground);
        } else if (p == 48) {
            extended(pen_.background);
        } else {
            faults_.push_back("unknown SGR " + std::to_string(p));
        }
    }
}

void VtEmulator::controlSequence(std::string_view params, char final, bool privateMode) {
    const std::vector<int> n = numbers(params);
    if (privateMode) {
        const bool set = final == 'h';
        // Only one mode per sequence is accepted. An empty parameter gets past this test as a
        // single -1 and ends up as an unknown mode.
        if ((final != 'h' && final != 'l') || n.size() != 1) {
            faults_.push_back("unknown private sequence ?" + std::string(params) + final);
        } else if (n[0] == 7) {
            autowrap_ = set;
        } else if (n[0] == 25) {
            cursorVisible_ = set;
        } else {
            faults_.push_back("unknown mode ?" + std::string(params));
        }
        return;
    }
    // Private mode switches have returned by now and leave a due wrap standing; the other
    // sequences drop it, colour changes included.
    pendingWrap_ = false;
    switch (final) {
        case 'H':
        case 'f':
            // Positions off the screen are pulled to its edge: on 25 rows of 80 columns, 99;200
            // lands on row 25, column 80.
            row_ = std::clamp(orDefault(n, 0, 1), 1, rows_);
            column_ = std::clamp(orDefault(n, 1, 1), 1, columns_);
            break;
        case 'G':
            column_ = std::clamp(orDefault(n, 0, 1), 1, columns_);
            break;
        case 'A':
            // The region's top stops the cursor only if it starts at or below it. With a region of
            // 5 to 20, moving up 10 from row 8 ends on row 5, and from row 3 on row 1. 'B' mirrors
            // this at the bottom.
            row_ = std::max(row_ - orDefault(n, 0, 1), top_ <= row_ ? top_ : 1);
            break;
        case 'B':
            row_ = std::min(row_ + orDefault(n, 0, 1), bottom_ >= row_ ? bottom_ : rows_);
            break;
        case 'm':
            selectGraphicRendition(params);
            break;
        case 'J': {
            const int mode = n[0] < 0 ? 0 : n[0];
            if (mode == 2) {
                for (int r = 1; r <= rows_; ++r) eraseCells(r, 1, columns_);
            } else if (mode == 0) {
                // Clears from the cursor to the end of its row, the cursor's own cell included,
                // then the whole rows below.
                eraseCells(row_, column_, columns_);
                for (int r = row_ + 1; r <= rows_; ++r) eraseCells(r, 1, columns_);
            } else {
                faults_.push_back("unknown ED " + std::string(params));
            }
            break;
        }
        case 'K': {
            const int mode = n[0] < 0 ? 0 : n[0];
            if (mode == 0)
                eraseCells(row_, column_, columns_);
            else if (mode == 1)
                eraseCells(row_, 1, column_);
            else if (mode == 2)
                eraseCells(row_, 1, columns_);
            else
                faults_.push_back("unknown EL " + std::string(params));
            break;
        }
        case 'X':
            // The end column is inclusive, hence the -1: 3 cells from column 10 are columns 10 to
            // 12.
            eraseCells(row_, column_, column_ + orDefault(n, 0, 1) - 1);
            break;
        case 'S':
            for (int k = orDefault(n, 0, 1); k > 0; --k) scrollUp(top_, bottom_);
            break;
        case 'r':
            top_ = orDefault(n, 0, 1);
            bottom_ = orDefault(n, 1, rows_);
            // A region needs at least two rows within the screen; anything else is recorded and
            // replaced by the whole screen.
            if (top_ >= bottom_ || bottom_ > rows_) {
                faults_.push_back("bad scroll region " + std::string(params));
                top_ = 1;
                bottom_ = rows_;
            }
            row_ = column_ = 1;  // DECSTBM homes the cursor
            break;
        case 'n':
            faults_.push_back("a cursor report was asked for in the middle of the output");
            break;
        default:
            faults_.push_back(std::string("unknown control sequence ") + std::string(params) + final);
    }
}

void VtEmulator::feed(std::string_view bytes) {
    // Puts what the last call left over in front, so that a sequence or character split between
    // calls is decoded as a whole.
    std::string data = pending_ + std::string(bytes);
    pending_.clear();
    std::size_t i = 0;
    while (i < data.size()) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b == 0x1b) {
            if (i + 1 >= data.size()) {
                pending_ = data.substr(i);
                return;
            }
            if (data[i + 1] != '[') {
                faults_.push_back("escape sequence other than CSI: ESC " + std::string(1, data[i + 1]));
                i += 2;
                continue;
            }
            std::size_t j = i + 2;
            const bool privateMode = j < data.size() && data[j] == '?';
            if (privateMode) ++j;
            const std::size_t paramsStart = j;
            while (j < data.size() && ((data[j] >= '0' && data[j] <= '9') || data[j] == ';')) ++j;
            if (j >= data.size()) {
                // Keeps everything from the ESC on, because the next call parses the sequence
                // again from its first byte.
                pending_ = data.substr(i);
                return;
            }
            // The first byte that is neither a digit nor a semicolon is the final one: ESC[38;5;9m
            // passes "38;5;9" and 'm'.
            controlSequence(std::string_view(data).substr(paramsStart, j - paramsStart), data[j], privateMode);
            i = j + 1;
            continue;
        }
        if (b == '\r') {
            column_ = 1;
            pendingWrap_ = false;
            ++i;
            continue;
        }
        if (b == '\n') {
            lineFeed();
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7f) {
            faults_.push_back("raw control byte " + std::to_string(b));
            ++i;
            continue;
        }
        // UTF-8
        int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0) {
            faults_.push_back("stray UTF-8 continuation byte");
            ++i;
            continue;
        }
        // The character's remaining bytes are still to come, so its beginning waits for the next
        // call.
        if (i + static_cast<std::size_t>(length) > data.size()) {
            pending_ = data.substr(i);
            return;
        }
        // The mask strips the length bits of the lead byte. For E2 82 AC it leaves 2; the
        // following bytes add six bits each, giving 0x82 and then 0x20AC.
        char32_t cp = length == 1 ? b : b & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(data[i + k]) & 0x3F);
        // The fault is only recorded; the code point is still printed and takes up a cell.
        if (cp >= 0x80 && cp < 0xA0) faults_.push_back("C1 control " + std::to_string(cp));
        print(cp);
        i += static_cast<std::size_t>(length);
    }
}

std::string sequenceFinals(std::string_view bytes) {
    std::string finals;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;?", at + 2);
        // A sequence cut off before its final byte adds nothing; ESC[1;31m followed by ESC[K gives
        // "mK".
        if (end != std::string_view::npos) finals += bytes[end];
    }
    return finals;
}

std::string afterTheDriver(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Does not look at what came before, so a CR LF in the input comes out as CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

char32_t codePointOf(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const auto b = static_cast<unsigned char>(utf8[0]);
    const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = length == 1 ? b : b & (0xFF >> (length + 1));
    // Stops at the end of the text, so a character cut short gives the bits read so far.
    for (int k = 1; k < length && static_cast<std::size_t>(k) < utf8.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(k)]) & 0x3F);
    return cp;
}

VtEmulator VtEmulator::fromCapture(std::string_view capture, int rows, int columns) {
    VtEmulator vt(rows, columns);
    std::size_t start = 0;
    int row = 1;
    while (start < capture.size() && row <= rows) {
        std::size_t end = capture.find('\n', start);
        if (end == std::string_view::npos) end = capture.size();
        // Sets the row directly instead of feeding a line feed, so loading a capture does not
        // scroll. The pen is left as it is, so a colour set on one line carries on into the next.
        vt.row_ = row;
        vt.column_ = 1;
        vt.pendingWrap_ = false;
        // A captured line never wraps: anything past the last column is dropped.
        vt.autowrap_ = false;
        vt.feed(capture.substr(start, end - start));
        start = end + 1;
        ++row;
    }
    // Output fed to the returned emulator later wraps as usual.
    vt.autowrap_ = true;
    return vt;
}

}  // namespace zwrk::testing
