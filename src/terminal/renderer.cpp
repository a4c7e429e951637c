// SPDX-License-Identifier: MIT
#include "terminal/renderer.hpp"

#include <algorithm>

#include "common/cp850.hpp"

namespace zwrk::terminal {

using console::Attributes;
using console::Cell;
using console::Colour;
using console::Screen;

namespace {

constexpr std::string_view csi = "\x1b[";  // control sequence introducer

// How a cell looks: a blank shows only its background.
struct Look {
    unsigned char glyph = ' ';
    int foreground = -1;
    int background = -1;
    bool operator==(const Look&) const = default;
};

Attributes inMode(Attributes attributes, ColourMode mode) {
    return mode == ColourMode::none ? Attributes{} : attributes;
}

Look lookOf(const Cell& cell, ColourMode mode) {
    const Attributes a = inMode(cell.attributes, mode);
    // A blank's foreground cannot be seen, so all blanks of one background
    // look alike; -2 is no colour index at all (-1 is the terminal's own
    // colour), which keeps a blank from matching a glyph cell.
    if (showsBlank(cell.glyph)) return {' ', -2, a.background.index};
    return {cell.glyph, a.foreground.index, a.background.index};
}

bool differs(const Cell& shown, const Cell& next, ColourMode mode) { return lookOf(shown, mode) != lookOf(next, mode); }

std::size_t index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

int digits(int n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Runs of at least this many equal blanks are erased with ECH rather than
// written: ECH with its count costs 4-6 bytes plus a cursor move after it,
// which shorter runs of spaces do not save.
constexpr int eraseRunMinimum = 8;

class Painter {
public:
    Painter(TerminalView& view, const Screen& next, const RenderOptions& options, std::string& out)
        : view_(view), next_(next), options_(options), out_(out) {}

    void paint();

private:
    Cell& shown(int column, int row) { return view_.cells[index(row)][index(column)]; }
    const Cell& want(int column, int row) const { return next_.cell(Column(column), Row(row)); }
    bool needs(int column, int row) { return differs(shown(column, row), want(column, row), options_.colours); }
    int lastColumn() const { return std::min(screenColumns, options_.columns); }

    void clearTerminal();
    void followScroll(std::uint64_t count);
    // The known cells move up `lines` rows; the rows that come in show `cameIn`.
    void shiftCells(int lines, Attributes cameIn);
    void paintRow(int row);
    void fillRow(int row);
    void putCell(int column, int row);
    void moveTo(int row, int column);
    bool fillGap(int row, int column);
    void setPen(Attributes want) { changePen(out_, view_.pen, want, options_.colours); }
    void setBackground(Colour background);
    void blankRowKnown(int row) { view_.cells[index(row)].fill(Cell{' ', view_.pen.value_or(Attributes{})}); }

    TerminalView& view_;
    const Screen& next_;
    const RenderOptions& options_;
    std::string& out_;
};

void Painter::paint() {
    if (!view_.autowrapOff) {
        // The model wraps at once after column 80; a terminal would defer it.
        out_ += "\x1b[?7l";  // DECAWM off: no automatic wrap
        view_.autowrapOff = true;
    }
    if (view_.repaintAll || next_.clearCount() != view_.clears) {
        clearTerminal();
    } else if (next_.scrollCount() != view_.scrolls) {
        followScroll(next_.scrollCount() - view_.scrolls);
    }
    view_.clears = next_.clearCount();
    view_.scrolls = next_.scrollCount();

    for (int r = 1; r <= std::min(screenRows, options_.rows - view_.top); ++r) paintRow(r);

    if (view_.top + next_.row().value <= options_.rows && next_.column().value <= options_.columns)
        moveTo(next_.row().value, next_.column().value);
    view_.modelColumn = next_.column();
    view_.modelRow = next_.row();
}

void Painter::clearTerminal() {
    // The terminal is cleared straight to the model's colour; a larger one
    // then gets its own colour back outside the picture. A terminal smaller
    // than the picture keeps its own colour.
    const bool exact = options_.rows == screenRows && options_.columns == screenColumns;
    Colour fill;
    if (options_.rows >= screenRows && options_.columns >= screenColumns)
        fill = inMode(want(screenColumns, screenRows).attributes, options_.colours).background;
    if (fill.isDefault())
        setPen(Attributes{});
    else
        setBackground(fill);
    out_ += "\x1b[2J";  // ED: erase the whole display
    view_.repaintAll = false;
    view_.top = 0;
    for (int r = 1; r <= screenRows; ++r) blankRowKnown(r);
    if (exact || fill.isDefault()) return;
    setBackground(Colour{});
    if (options_.columns > screenColumns) {
        // Right of the picture, row by row down its side; from its last row
        // on, everything below as well.
        out_ += csi;
        out_ += "1;" + std::to_string(screenColumns + 1) + "H";  // CUP
        for (int r = 1; r <= screenRows; ++r) {
            if (r > 1) out_ += "\x1b[B";                                                  // CUD: one row down
            out_ += r == screenRows && options_.rows > screenRows ? "\x1b[J" : "\x1b[K";  // ED below, EL
        }
    } else {
        out_ += csi;
        out_ += std::to_string(screenRows + 1) + "H\x1b[J";  // CUP under the picture, ED below
    }
    view_.cursorRow = view_.cursorColumn = 0;
}

void Painter::followScroll(std::uint64_t count) {
    const int lines = static_cast<int>(std::min<std::uint64_t>(count, screenRows));
    // A terminal too small for the picture: repainting what differs is all
    // there is to do.
    if (options_.rows < screenRows) return;
    // On a taller terminal the picture first moves down over the empty rows
    // below it, all but the one under it: the rows that scrolled off the
    // model stay where they are.
    const bool rowUnder = options_.rows > screenRows;
    const int slide = std::clamp(options_.rows - screenRows - (rowUnder ? 1 : 0) - view_.top, 0, lines);
    if (slide > 0) {
        view_.top += slide;
        shiftCells(slide, Attributes{});  // the terminal's own colours below the picture came in
        // The cursor stays on its terminal row, which is higher up in the moved picture.
        view_.cursorRow -= slide;
        if (view_.cursorRow < 1) view_.cursorRow = view_.cursorColumn = 0;
    }
    const int rest = lines - slide;
    if (rest == 0) return;
    // The picture stands on the terminal's last rows (but the one under
    // it): the whole terminal scrolls, and the rows go into its scrollback.
    // The rows that come in at the bottom take the current background
    // across the terminal's whole width; beside the picture and under it
    // that must stay the terminal's own colour.
    setBackground(options_.columns == screenColumns && !rowUnder
                      ? inMode(next_.attributes(), options_.colours).background
                      : Colour{});
    const int bottom = rowUnder ? screenRows + 1 : screenRows;
    // Where the driver sends a CR before each LF, any column of the bottom row will do.
    if (!options_.newlineReturns || view_.cursorRow != bottom) moveTo(bottom, 1);
    out_.append(static_cast<std::size_t>(rest), '\n');  // LF at the bottom margin scrolls
    view_.cursorRow = bottom;
    view_.cursorColumn = 1;
    shiftCells(rest, view_.pen.value_or(Attributes{}));
}

void Painter::shiftCells(int lines, Attributes cameIn) {
    auto& cells = view_.cells;
    std::move(cells.begin() + lines, cells.end(), cells.begin());
    for (int r = screenRows - lines + 1; r <= screenRows; ++r) view_.cells[index(r)].fill(Cell{' ', cameIn});
}

void Painter::paintRow(int row) {
    const ColourMode mode = options_.colours;
    fillRow(row);
    for (int c = 1; c <= lastColumn();) {
        if (!needs(c, row)) {
            ++c;
            continue;
        }
        const Look look = lookOf(want(c, row), mode);
        if (look.glyph == ' ' && options_.eraseCharacters) {
            int n = 1;
            while (c + n <= lastColumn() && needs(c + n, row) && lookOf(want(c + n, row), mode) == look) ++n;
            if (n >= eraseRunMinimum) {
                moveTo(row, c);
                setBackground(Colour{static_cast<std::int8_t>(look.background)});
                out_ += csi;
                out_ += std::to_string(n);
                out_ += 'X';  // ECH: erase n cells in the current background, cursor stays
                for (int k = 0; k < n; ++k) shown(c + k, row) = Cell{' ', *view_.pen};
                c += n;
                continue;
            }
        }
        putCell(c, row);
        ++c;
    }
}

// Without ECH, a row that is bare where the picture wants its background
// (after the clear of a larger terminal, or come in below the picture) gets
// that background from one EL 1 up to the picture's right edge instead of a
// space for each cell, and then only its text is written. Not where the
// erase would take a cell that is already shown as it should be.
void Painter::fillRow(int row) {
    if (options_.eraseCharacters || !options_.eraseToLineStart) return;
    const int last = lastColumn();
    if (!showsBlank(want(last, row).glyph)) return;
    const Look fill = lookOf(want(last, row), options_.colours);
    int blanks = 0;
    for (int c = 1; c <= last; ++c) {
        const bool fits = lookOf(want(c, row), options_.colours) == fill;
        if (!needs(c, row) && !fits) return;
        if (needs(c, row) && fits) ++blanks;
    }
    if (blanks < eraseRunMinimum) return;
    moveTo(row, last);
    setBackground(Colour{static_cast<std::int8_t>(fill.background)});
    out_ += csi;
    out_ += "1K";  // EL 1: erase from the row's start to the cursor, in the current background
    for (int c = 1; c <= last; ++c) shown(c, row) = Cell{' ', *view_.pen};
}

void Painter::putCell(int column, int row) {
    const Cell& cell = want(column, row);
    const Attributes a = inMode(cell.attributes, options_.colours);
    moveTo(row, column);
    const bool blank = showsBlank(cell.glyph);
    if (blank)
        setBackground(a.background);
    else
        setPen(a);
    out_ += blank ? std::string_view(" ") : glyphUtf8(cell.glyph);
    shown(column, row) = Cell{blank ? static_cast<unsigned char>(' ') : cell.glyph, *view_.pen};
    // With autowrap off the cursor stays in the last column; where exactly
    // is the terminal's business, so it counts as unknown.
    view_.cursorColumn = column < options_.columns ? column + 1 : 0;
}

// Writes the few unchanged cells between the cursor and `column` again when
// that is shorter than a cursor move and the current colours fit them.
bool Painter::fillGap(int row, int column) {
    if (view_.cursorRow != row || view_.cursorColumn == 0 || view_.cursorColumn >= column || !view_.pen) return false;
    std::size_t bytes = 0;
    for (int c = view_.cursorColumn; c < column; ++c) {
        const Look look = lookOf(shown(c, row), options_.colours);
        if (look.background != view_.pen->background.index) return false;
        if (look.glyph != ' ' && look.foreground != view_.pen->foreground.index) return false;
        bytes += glyphUtf8(shown(c, row).glyph).size();
    }
    if (bytes > static_cast<std::size_t>(3 + digits(column))) return false;
    for (int c = view_.cursorColumn; c < column; ++c) out_ += glyphUtf8(shown(c, row).glyph);
    view_.cursorColumn = column;
    return true;
}

void Painter::moveTo(int row, int column) {
    if (view_.cursorRow == row && view_.cursorColumn == column) return;
    if (row <= screenRows && fillGap(row, column)) return;
    if (column == 1 && view_.cursorRow == row) {
        out_ += '\r';
    } else if (column == 1 && view_.cursorRow != 0 && row == view_.cursorRow + 1) {
        // Never at the terminal's bottom row: the picture's rows, or the one
        // under it, end there at the latest.
        out_ += options_.newlineReturns ? "\n" : "\r\n";
    } else if (view_.cursorRow == row && view_.cursorColumn != 0 && options_.columnAddress) {
        out_ += csi;
        out_ += std::to_string(column);
        out_ += 'G';  // CHA: cursor to column
    } else {
        const int terminalRow = view_.top + row;
        out_ += csi;
        if (terminalRow != 1 || column != 1) out_ += std::to_string(terminalRow);
        if (column != 1) {
            out_ += ';';
            out_ += std::to_string(column);
        }
        out_ += 'H';  // CUP: cursor to row;column
    }
    view_.cursorRow = row;
    view_.cursorColumn = column;
}

void Painter::setBackground(Colour background) {
    Attributes a = view_.pen.value_or(Attributes{});
    a.background = background;
    setPen(a);
}

}  // namespace

RenderOptions renderOptionsFor(const TerminalDescription& description, const char* noColor, const char* colorTerm,
                               int rows, int columns, ColourWish wish) {
    RenderOptions options;
    options.colours = colourModeFor({noColor, colorTerm, description.described, description.colours, wish});
    options.rows = rows;
    options.columns = columns;
    options.eraseCharacters = description.eraseCharacters;
    options.columnAddress = description.columnAddress;
    options.backColourErase = description.backColourErase;
    options.eraseToLineStart = description.eraseToLineStart;
    return options;
}

void TerminalView::forgetAll() {
    repaintAll = true;
    cursorRow = cursorColumn = 0;
    pen.reset();
    autowrapOff = false;
}

std::string renderFrame(TerminalView& view, const Screen& next, const RenderOptions& options) {
    std::string out;
    Painter(view, next, options, out).paint();
    return out;
}

bool rowShown(const TerminalView& view, const Screen& next, Row row, const RenderOptions& options) {
    if (view.repaintAll || view.clears != next.clearCount() || view.scrolls != next.scrollCount()) return false;
    const auto& shown = view.cells[index(row.value)];
    for (int c = 1; c <= screenColumns; ++c)
        if (differs(shown[index(c)], next.cell(Column(c), row), options.colours)) return false;
    return true;
}

std::string underPicture(TerminalView& view, std::string_view text, const RenderOptions& options) {
    if (options.rows <= screenRows || view.repaintAll) return {};
    constexpr int row = screenRows + 1;  // in the picture's rows, as the view counts them
    std::string out;
    if (view.cursorRow == row)
        out += '\r';
    else
        out += std::string(csi) + std::to_string(view.top + row) + "H";  // CUP: column 1 of that row
    changePen(out, view.pen, Attributes{}, options.colours);             // the terminal's own colours
    out += text.empty() ? std::string_view("\x1b[K") : text;             // EL: erase to the right edge
    view.cursorRow = row;
    view.cursorColumn = text.empty() ? 1 : 0;
    return out;
}

std::string restoreBytes(const TerminalView& view, const RenderOptions& options) {
    int lastText = 0;
    for (int r = 1; r <= screenRows; ++r)
        for (const Cell& c : view.cells[index(r)])
            if (!showsBlank(c.glyph)) lastText = r;
    int target = std::max(lastText + 1, view.modelRow.value + (view.modelColumn.value > 1 ? 1 : 0));
    target = view.top + std::min(target, screenRows + 1);

    std::string out = "\x1b[0m";  // SGR 0: the terminal's own colours
    if (target <= options.rows) {
        out += std::string(csi) + std::to_string(target) + "H";  // CUP: column 1 of that row
    } else {
        out += std::string(csi) + std::to_string(options.rows) + "H";
        out.append(static_cast<std::size_t>(target - options.rows), '\n');  // scroll the prompt's line in
    }
    out += "\x1b[J";     // ED: erase below, the rest of the picture gives way to the prompt
    out += "\x1b[?7h";   // DECAWM on: automatic wrap again
    out += "\x1b[?25h";  // DECTCEM: cursor visible
    return out;
}

}  // namespace zwrk::terminal
