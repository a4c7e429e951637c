// SPDX-License-Identifier: MIT
#include "textutil/wrapped_writer.hpp"

#include <algorithm>

#include "common/screen_geometry.hpp"
#include "textutil/text_helpers.hpp"

namespace zwrk::textutil {

namespace {

void writePiece(console::ConsoleServices& console, const Text& piece) {
    // An empty write would still be a console step (a break check), and
    // none is wanted where nothing is shown.
    if (!piece.empty()) console.writeText(piece);
}

// Puts the cursor at the start of the row below the line just written,
// scrolling when that line is on row 25. Whether the console has already
// moved there is read from the console, not worked out from the line's
// length: a line whose last character went into column 80 has made the
// console wrap (and scroll on row 25) by itself, and then the cursor stands
// in column 1 of a row it came down to; otherwise the cursor is still on
// the line's row (or below it, after line feeds in the text), and the next
// line goes on the row below the cursor.
void startNextLine(console::ConsoleServices& console, int left, Row rowBefore, std::uint64_t scrollsBefore) {
    const Column column = console.whereColumn();
    const Row row = console.whereRow();
    const bool cameDown = row > rowBefore || console.screen().scrollCount() > scrollsBefore;
    if (cameDown && column == Column(1)) {
        console.goTo(Column(left), row);
    } else if (row.value < screenRows) {
        console.goTo(Column(left), Row(row.value + 1));
    } else {
        console.lineEnd();  // scrolls, so that the next line does not overwrite this one
        console.goTo(Column(left), Row(screenRows));
    }
}

}  // namespace

void writeWrapped(console::ConsoleServices& console, std::uint8_t leftColumn, std::uint8_t row, std::uint8_t width,
                  Text text, std::uint8_t firstLineOffset) {
    // Kept on the screen whatever the caller passes: a line never runs past
    // column 80, so the console wraps only at a line's last column.
    const int left = std::clamp<int>(leftColumn, 1, screenColumns);
    const int lineWidth = std::clamp<int>(width, 1, screenColumns - left + 1);
    int o = std::min<int>(firstLineOffset, lineWidth);
    Text rest = text;

    console.goTo(Column(left), Row(std::clamp<int>(row, 1, screenRows)));
    // Every line but the first takes at least one character, so the loop
    // ends after at most one line more than the text has characters.
    for (;;) {
        if (o > 0 && left + o <= screenColumns) console.goTo(Column(left + o), console.whereRow());
        const Row rowBefore = console.whereRow();
        const std::uint64_t scrollsBefore = console.screen().scrollCount();

        const int room = lineWidth - o;
        const int length = static_cast<int>(rest.length());
        if (o + length <= lineWidth) {
            // The rest fits, even when it ends in the last column.
            writePiece(console, rest);
            return;
        }
        if (rest.slice(1, static_cast<std::size_t>(room)).view().find(' ') != std::string_view::npos) {
            // Break at the last space that still leaves the line within the
            // edge; a space just past the edge counts, as it is not written.
            const Text probe = rest.slice(1, static_cast<std::size_t>(room) + 1);
            const int k = lastOccurrence(" ", probe);
            writePiece(console, rest.slice(1, static_cast<std::size_t>(k) - 1));
            rest = rest.slice(static_cast<std::size_t>(k) + 1, Text::capacity);
            console.continueLine(console::Join::space);
        } else {
            // No space to break at: cut at the edge, and let the one space
            // that follows go with the line so the next line starts on a word.
            writePiece(console, rest.slice(1, static_cast<std::size_t>(room)));
            rest = rest.slice(static_cast<std::size_t>(room) + 1, Text::capacity);
            if (!rest.empty() && rest[0] == ' ') {
                rest = rest.slice(2, Text::capacity);
                console.continueLine(console::Join::space);
            }
        }
        o = 0;
        if (rest.empty()) return;
        startNextLine(console, left, rowBefore, scrollsBefore);
    }
}

}  // namespace zwrk::textutil
