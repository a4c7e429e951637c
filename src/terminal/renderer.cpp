#include "terminal/renderer.hpp"

#include <algorithm>
#include <cstring>

#include "terminal/cp850.hpp"

namespace zwrk::terminal {

using console::Attributes;
using console::Cell;
using console::Colour;
using console::Screen;

ColourMode colourModeFrom(const char* noColor, const char* colorTerm) {
    if (noColor != nullptr && *noColor != '\0') return ColourMode::none;
    if (colorTerm != nullptr && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
        return ColourMode::trueColour;
    return ColourMode::sixteen;
}

Rgb vgaColour(int index) {
    static constexpr std::array<Rgb, 16> palette = {{
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},  // black blue green cyan
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},  // red magenta brown light grey
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},  // dark grey, light blue green cyan
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},  // light red magenta, yellow, white
    }};
    return palette[static_cast<std::size_t>(index & 0x0F)];
}

int terminalColourOf(int index) {
    static constexpr std::array<int, 8> swapped = {0, 4, 2, 6, 1, 5, 3, 7};
    const int i = index & 0x0F;
    return (i & 0x08) | swapped[static_cast<std::size_t>(i & 0x07)];
}

namespace {

constexpr std::string_view csi = "\x1b[";  // control sequence introducer

// How a cell looks: a blank shows only its background.
struct Look {
    unsigned char glyph = ' ';
    int foreground = -1;
    int background = -1;
    bool operator==(const Look&) const = default;
};

Attributes inMode(Attributes attributes, ColourMode mode) { return mode == ColourMode::none ? Attributes{} : attributes; }

bool isBlank(unsigned char glyph) { return glyph == ' ' || glyph == 0; }

Look lookOf(const Cell& cell, ColourMode mode) {
    const Attributes a = inMode(cell.attributes, mode);
    if (isBlank(cell.glyph)) return {' ', -2, a.background.index};
    return {cell.glyph, a.foreground.index, a.background.index};
}

// A cell the program has never painted is left alone while it would only
// show a blank in the terminal's own colours: that is what the user's
// terminal is taken to hold there, and it may hold the shell's text.
bool needsPaint(const ShownCell& shown, const Cell& next, ColourMode mode) {
    const Look want = lookOf(next, mode);
    if (!shown.known) return !(want.glyph == ' ' && want.background < 0);
    return lookOf(shown.cell, mode) != want;
}

std::size_t index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

int digits(int n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

class Painter {
public:
    Painter(TerminalView& view, const Screen& next, const RenderOptions& options, std::string& out)
        : view_(view), next_(next), options_(options), out_(out) {}

    void paint();

private:
    ShownCell& shown(int column, int row) { return view_.cells[index(row)][index(column)]; }
    const Cell& want(int column, int row) const { return next_.cell(Column(column), Row(row)); }
    bool needs(int column, int row) { return needsPaint(shown(column, row), want(column, row), options_.colours); }
    int lastColumn() const { return std::min(screenColumns, options_.columns); }
    int terminalRow(int modelRow) const { return view_.originRow + modelRow - 1; }

    void clearTerminal();
    void followScroll(std::uint64_t count);
    void scrollTerminalUp(int lines);
    void paintRow(int row);
    void putCell(int column, int row);
    void moveTo(int row, int column);
    bool fillGap(int row, int column);
    void setPen(Attributes want);
    void setBackground(Colour background);
    void appendColour(std::string& params, Colour colour, bool background) const;
    void blankRowKnown(int row) {
        for (ShownCell& c : view_.cells[index(row)]) c = {Cell{' ', view_.pen.value_or(Attributes{})}, true};
    }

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

    if (!view_.placed) {
        // Output at the shell's cursor scrolls the terminal as far as it needs.
        int lowest = next_.row().value;
        for (int r = screenRows; r > lowest; --r) {
            bool any = false;
            for (int c = 1; c <= lastColumn() && !any; ++c) any = needs(c, r);
            if (any) {
                lowest = r;
                break;
            }
        }
        if (const int excess = terminalRow(lowest) - options_.rows; excess > 0) scrollTerminalUp(excess);
    }

    for (int r = 1; r <= screenRows; ++r) {
        const int t = terminalRow(r);
        if (t >= 1 && t <= options_.rows) paintRow(r);
    }

    const int t = terminalRow(next_.row().value);
    if (t >= 1 && t <= options_.rows && next_.column().value <= options_.columns) moveTo(t, next_.column().value);
    view_.modelColumn = next_.column();
    view_.modelRow = next_.row();
}

void Painter::clearTerminal() {
    // A terminal of exactly the screen's size can be cleared straight to the
    // model's colour; a larger one keeps its own colour outside the picture.
    Colour fill;
    if (options_.rows == screenRows && options_.columns == screenColumns)
        fill = inMode(want(screenColumns, screenRows).attributes, options_.colours).background;
    if (fill.isDefault())
        setPen(Attributes{});
    else
        setBackground(fill);
    out_ += "\x1b[2J";  // ED: erase the whole display
    view_.placed = true;
    view_.repaintAll = false;
    view_.originRow = 1;
    for (int r = 1; r <= screenRows; ++r) blankRowKnown(r);
}

void Painter::followScroll(std::uint64_t count) {
    const int lines = static_cast<int>(std::min<std::uint64_t>(count, screenRows));
    auto& cells = view_.cells;
    if (!view_.placed) {
        // The shell's way: the picture moves up the terminal, nothing is sent.
        view_.originRow += lines;
        std::move(cells.begin() + lines, cells.end(), cells.begin());
        std::fill(cells.end() - lines, cells.end(), std::array<ShownCell, screenColumns>{});
        return;
    }
    // A full screen of scrolling, or a terminal too small for the picture:
    // repainting what differs is all there is to do.
    if (lines >= screenRows || options_.rows < screenRows) return;
    // The rows that come in at the bottom take the current background across
    // the terminal's whole width; beside the picture that must stay the
    // terminal's own colour.
    setBackground(options_.columns == screenColumns ? inMode(next_.attributes(), options_.colours).background
                                                    : Colour{});
    const bool region = options_.rows > screenRows;
    if (region) {
        out_ += "\x1b[1;25r";  // DECSTBM: scroll only the picture's rows
        view_.cursorRow = view_.cursorColumn = 0;
    }
    moveTo(screenRows, 1);
    out_.append(static_cast<std::size_t>(lines), '\n');  // LF at the bottom margin scrolls
    if (region) {
        out_ += "\x1b[r";  // DECSTBM: whole screen again (homes the cursor)
        view_.cursorRow = view_.cursorColumn = 0;
    }
    std::move(cells.begin() + lines, cells.end(), cells.begin());
    for (int r = screenRows - lines + 1; r <= screenRows; ++r) blankRowKnown(r);
}

void Painter::scrollTerminalUp(int lines) {
    setPen(Attributes{});  // the new rows come in blank, in the terminal's colours
    moveTo(options_.rows, 1);
    out_.append(static_cast<std::size_t>(lines), '\n');
    view_.originRow -= lines;
    for (int r = 1; r <= screenRows; ++r) {
        const int t = terminalRow(r);
        if (t > options_.rows - lines && t <= options_.rows) blankRowKnown(r);
    }
    view_.cursorRow = options_.rows;
    view_.cursorColumn = 1;
}

void Painter::paintRow(int row) {
    const int t = terminalRow(row);
    const ColourMode mode = options_.colours;
    for (int c = 1; c <= lastColumn();) {
        if (!needs(c, row)) {
            ++c;
            continue;
        }
        const Look look = lookOf(want(c, row), mode);
        if (look.glyph == ' ') {
            int n = 1;
            while (c + n <= lastColumn() && needs(c + n, row) && lookOf(want(c + n, row), mode) == look) ++n;
            if (n >= 8) {
                moveTo(t, c);
                setBackground(Colour{static_cast<std::int8_t>(look.background)});
                out_ += csi;
                out_ += std::to_string(n);
                out_ += 'X';  // ECH: erase n cells in the current background, cursor stays
                for (int k = 0; k < n; ++k) shown(c + k, row) = {Cell{' ', *view_.pen}, true};
                c += n;
                continue;
            }
        }
        putCell(c, row);
        ++c;
    }
}

void Painter::putCell(int column, int row) {
    const Cell& cell = want(column, row);
    const Attributes a = inMode(cell.attributes, options_.colours);
    moveTo(terminalRow(row), column);
    if (isBlank(cell.glyph))
        setBackground(a.background);
    else
        setPen(a);
    out_ += glyphUtf8(cell.glyph);
    shown(column, row) = {Cell{cell.glyph, *view_.pen}, true};
    // With autowrap off the cursor stays in the last column; where exactly
    // is the terminal's business, so it counts as unknown.
    view_.cursorColumn = column < options_.columns ? column + 1 : 0;
}

// Writes the few unchanged cells between the cursor and `column` again when
// that is shorter than a cursor move and the current colours fit them.
bool Painter::fillGap(int row, int column) {
    if (view_.cursorRow != row || view_.cursorColumn == 0 || view_.cursorColumn >= column || !view_.pen) return false;
    const int modelRow = row - view_.originRow + 1;
    std::size_t bytes = 0;
    for (int c = view_.cursorColumn; c < column; ++c) {
        const ShownCell& s = shown(c, modelRow);
        if (!s.known) return false;
        const Look look = lookOf(s.cell, options_.colours);
        if (look.background != view_.pen->background.index) return false;
        if (look.glyph != ' ' && look.foreground != view_.pen->foreground.index) return false;
        bytes += glyphUtf8(s.cell.glyph).size();
    }
    if (bytes > static_cast<std::size_t>(3 + digits(column))) return false;
    for (int c = view_.cursorColumn; c < column; ++c) out_ += glyphUtf8(shown(c, modelRow).cell.glyph);
    view_.cursorColumn = column;
    return true;
}

void Painter::moveTo(int row, int column) {
    if (view_.cursorRow == row && view_.cursorColumn == column) return;
    if (const int modelRow = row - view_.originRow + 1; modelRow >= 1 && modelRow <= screenRows) {
        if (fillGap(row, column)) return;
    }
    if (column == 1 && view_.cursorRow == row) {
        out_ += '\r';
    } else if (column == 1 && view_.cursorRow != 0 && row == view_.cursorRow + 1 && view_.cursorRow < options_.rows) {
        out_ += "\r\n";
    } else if (view_.cursorRow == row && view_.cursorColumn != 0) {
        out_ += csi;
        out_ += std::to_string(column);
        out_ += 'G';  // CHA: cursor to column
    } else {
        out_ += csi;
        if (row != 1 || column != 1) out_ += std::to_string(row);
        if (column != 1) {
            out_ += ';';
            out_ += std::to_string(column);
        }
        out_ += 'H';  // CUP: cursor to row;column
    }
    view_.cursorRow = row;
    view_.cursorColumn = column;
}

void Painter::appendColour(std::string& params, Colour colour, bool background) const {
    if (!params.empty()) params += ';';
    if (colour.isDefault()) {
        params += background ? "49" : "39";  // the terminal's own colour
        return;
    }
    if (options_.colours == ColourMode::trueColour) {
        const Rgb rgb = vgaColour(colour.index);
        params += background ? "48;2;" : "38;2;";
        params += std::to_string(rgb.red) + ';' + std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
        return;
    }
    const int t = terminalColourOf(colour.index);
    const int base = t < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
    params += std::to_string(base + (t & 0x07));
}

void Painter::setPen(Attributes want) {
    if (view_.pen && *view_.pen == want) return;
    std::string params;
    if (!view_.pen || (want.foreground.isDefault() && want.background.isDefault())) {
        params = "0";
        if (!want.foreground.isDefault()) appendColour(params, want.foreground, false);
        if (!want.background.isDefault()) appendColour(params, want.background, true);
    } else {
        if (view_.pen->foreground != want.foreground) appendColour(params, want.foreground, false);
        if (view_.pen->background != want.background) appendColour(params, want.background, true);
    }
    out_ += csi;
    out_ += params;
    out_ += 'm';  // SGR: colours
    view_.pen = want;
}

void Painter::setBackground(Colour background) {
    Attributes a = view_.pen.value_or(Attributes{});
    a.background = background;
    setPen(a);
}

}  // namespace

TerminalView TerminalView::atCursor(const Screen& screen, std::optional<std::pair<int, int>> rowColumn,
                                    const RenderOptions& options) {
    TerminalView view;
    view.clears = screen.clearCount();
    view.scrolls = screen.scrollCount();
    view.modelColumn = screen.column();
    view.modelRow = screen.row();
    if (rowColumn) {
        const int row = std::clamp(rowColumn->first, 1, options.rows);
        const int column = std::max(rowColumn->second, 1);
        // Output starts in column 1, so behind a prompt it starts on the next line.
        view.originRow = column == 1 ? row : row + 1;
        view.cursorRow = row;
        view.cursorColumn = column;
    } else {
        view.originRow = options.rows + 1;
    }
    return view;
}

void TerminalView::forgetAll() {
    for (auto& row : cells) row.fill(ShownCell{});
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
        if (needsPaint(shown[index(c)], next.cell(Column(c), row), options.colours)) return false;
    return true;
}

std::string restoreBytes(const TerminalView& view, const RenderOptions& options) {
    int lastText = 0;
    for (int r = 1; r <= screenRows; ++r)
        for (const ShownCell& c : view.cells[index(r)])
            if (c.known && !isBlank(c.cell.glyph)) lastText = r;
    int target = std::max(lastText + 1, view.modelRow.value + (view.modelColumn.value > 1 ? 1 : 0));
    target = std::min(target, screenRows + 1);
    const int t = std::max(view.originRow + target - 1, 1);

    std::string out = "\x1b[0m";  // SGR 0: the terminal's own colours
    if (t <= options.rows) {
        out += std::string(csi) + std::to_string(t) + "H";  // CUP: column 1 of that row
    } else {
        out += std::string(csi) + std::to_string(options.rows) + "H";
        out.append(static_cast<std::size_t>(t - options.rows), '\n');  // scroll the prompt's line in
    }
    if (view.placed) out += "\x1b[J";  // ED: erase below, the rest of the picture gives way to the prompt
    out += "\x1b[?7h";                 // DECAWM on: automatic wrap again
    out += "\x1b[?25h";                // DECTCEM: cursor visible
    return out;
}

}  // namespace zwrk::terminal
