// SPDX-License-Identifier: MIT
#pragma once
// A small terminal for the tests: it decodes what the program sends (or
// what tmux captured) into a grid of glyphs and colours, so that tests
// check what a user would see rather than the bytes.
//
// It knows exactly the controls the program may use and records anything
// else as a fault: a raw control byte from a name would show up there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zwrk::testing {

struct VtColour {
    enum class Kind { terminalDefault, indexed, rgb };
    Kind kind = Kind::terminalDefault;
    std::uint32_t value = 0;  // palette index 0-255, or 0xRRGGBB
    bool operator==(const VtColour&) const = default;
    static VtColour indexed(int i) { return {Kind::indexed, static_cast<std::uint32_t>(i)}; }
    static VtColour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {Kind::rgb, (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b};
    }
};
[[nodiscard]] std::string describe(const VtColour& colour);

struct VtCell {
    char32_t glyph = U' ';
    VtColour foreground;
    VtColour background;
    bool operator==(const VtCell&) const = default;
};

// The final bytes of the control sequences (CSI) in `bytes`, in order.
[[nodiscard]] std::string sequenceFinals(std::string_view bytes);

// What a terminal's driver with ONLCR passes on of `bytes`: a CR before each LF.
[[nodiscard]] std::string afterTheDriver(std::string_view bytes);

// The first code point of a UTF-8 text.
[[nodiscard]] char32_t codePointOf(std::string_view utf8);

class VtEmulator {
public:
    VtEmulator(int rows, int columns);

    // Decodes program output.
    void feed(std::string_view bytes);
    // Decodes a `tmux capture-pane -p -e` text: lines of glyphs and colours.
    static VtEmulator fromCapture(std::string_view capture, int rows, int columns);

    [[nodiscard]] const VtCell& at(int row, int column) const;  // 1-based
    VtCell& at(int row, int column);
    [[nodiscard]] std::string rowText(int row) const;  // UTF-8, trailing blanks removed
    [[nodiscard]] std::string dump() const;            // rows numbered, for failure messages

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    bool autowrap() const { return autowrap_; }
    bool cursorVisible() const { return cursorVisible_; }
    const VtCell& pen() const { return pen_; }
    // Rows that scrolled off the top of the whole screen, oldest first.
    const std::vector<std::string>& scrollback() const { return scrollback_; }
    // Everything the emulator did not understand, described.
    const std::vector<std::string>& faults() const { return faults_; }

private:
    void print(char32_t glyph);
    void lineFeed();
    void scrollUp(int top, int bottom);
    void controlSequence(std::string_view params, char final, bool privateMode);
    void selectGraphicRendition(std::string_view params);
    void eraseCells(int row, int from, int to);

    int rows_;
    int columns_;
    std::vector<VtCell> cells_;
    int row_ = 1;
    int column_ = 1;
    bool pendingWrap_ = false;
    bool autowrap_ = true;
    bool cursorVisible_ = true;
    int top_ = 1;
    int bottom_;
    VtCell pen_;
    std::vector<std::string> scrollback_;
    std::vector<std::string> faults_;
    // Decoder state across feed() calls.
    std::string pending_;
};

}  // namespace zwrk::testing
