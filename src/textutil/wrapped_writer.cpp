#include "textutil/wrapped_writer.hpp"

#include <algorithm>

#include "common/screen_geometry.hpp"
#include "textutil/text_helpers.hpp"

namespace zwrk::textutil {

namespace {

// One entry of the line history per screen row. A text of 255 characters
// needs at most 9 lines of 80 columns, so only a line far narrower than the
// screen could ever reach this limit; the call then ends there rather than
// write past the history.
constexpr int historyLines = 25;

void writePiece(console::ConsoleServices& console, const Text& piece) {
    // An empty write would still be a console step (a break check), and
    // none is wanted where nothing is shown.
    if (!piece.empty()) console.writeText(piece);
}

}  // namespace

// The right margin and the line limit are taken but never narrow a call:
// every caller passes no margin and a full screen of lines, which no text
// can fill. The lines always run to the right edge.
void writeWrapped(WrappedWriter& writer, console::ConsoleServices& console, std::uint8_t leftColumn,
                  std::uint8_t row, [[maybe_unused]] std::uint8_t rightColumn, std::uint8_t width,
                  [[maybe_unused]] std::uint8_t maxLines, Text text, std::uint8_t firstLineOffset) {
    writer.LineLengths.fill(0);
    writer.lineNumber = 1;

    // Kept on the screen whatever the caller passes: a line never runs past
    // column 80, so the console wraps only where the writer expects it to.
    const int left = std::clamp<int>(leftColumn, 1, screenColumns);
    const int lineWidth = std::clamp<int>(width, 1, screenColumns - left + 1);
    int r = std::clamp<int>(row, 1, screenRows);
    int o = std::min<int>(firstLineOffset, lineWidth);
    Text rest = text;

    console.goTo(Column(left), Row(r));
    for (;;) {
        if (o > 0 && left + o <= screenColumns) console.goTo(Column(left + o), Row(r));

        const int room = lineWidth - o;
        const int length = static_cast<int>(rest.length());
        std::uint8_t& used = writer.LineLengths[writer.lineNumber];

        if (o + length <= lineWidth) {
            // The rest fits, even when it ends in the last column.
            writePiece(console, rest);
            rest = Text();
        } else if (rest.slice(1, static_cast<std::size_t>(room)).view().find(' ') != std::string_view::npos) {
            // Break at the last space that still leaves the line within the
            // edge; a space just past the edge counts, as it is not written.
            const Text probe = rest.slice(1, static_cast<std::size_t>(room) + 1);
            const int k = lastOccurrence(" ", probe);
            writePiece(console, rest.slice(1, static_cast<std::size_t>(k) - 1));
            used = static_cast<std::uint8_t>(o + k - 1);
            rest = rest.slice(static_cast<std::size_t>(k) + 1, Text::capacity);
        } else {
            // No space to break at: cut at the edge, and let the one space
            // that follows go with the line so the next line starts on a word.
            writePiece(console, rest.slice(1, static_cast<std::size_t>(room)));
            rest = rest.slice(static_cast<std::size_t>(room) + 1, Text::capacity);
            used = static_cast<std::uint8_t>(lineWidth);
            if (!rest.empty() && rest[0] == ' ') {
                rest = rest.slice(2, Text::capacity);
                used = static_cast<std::uint8_t>(lineWidth + 1);
            }
        }
        o = 0;

        ++r;
        ++writer.lineNumber;
        if (r > screenRows) {
            r = screenRows;
            // A line that reached column 80 has already made the console
            // wrap and scroll; one that stopped short needs the line end to
            // scroll, so that the next line does not overwrite it. The space
            // dropped after a cut counts in the line's length but takes no
            // column, so a cut line of a narrower width ends short of 80.
            const int lastColumnUsed =
                left - 1 + std::min<int>(writer.LineLengths[writer.lineNumber - 1], lineWidth);
            if (!rest.empty() && lastColumnUsed < screenColumns) console.lineEnd();
        }

        if (rest.empty() || writer.lineNumber > historyLines) return;
        console.goTo(Column(left), Row(r));
    }
}

}  // namespace zwrk::textutil
