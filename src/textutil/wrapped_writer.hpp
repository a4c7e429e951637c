#pragma once
// writeWrapped: writes one text at the cursor and breaks it into screen
// lines at spaces, so that no word is split at the right edge when a space
// allows a break; at the bottom it makes the screen scroll exactly once per
// line that runs past row 25.

#include <array>
#include <cstdint>

#include "common/counted_string.hpp"
#include "console/console_services.hpp"

namespace zwrk::textutil {

// The writer's own state. It is reset at the start of every call and its
// values after a call are never used.
struct WrappedWriter {
    // Entries 1 to 25 (index 0 unused): the columns line n of the current
    // call used, counted from column 1, when it ended at a break.
    std::array<std::uint8_t, 26> LineLengths{};
    std::uint8_t lineNumber = 0;
};

// Writes `text` from column `leftColumn` + `firstLineOffset` of `row`; every
// further line starts in `leftColumn` and holds `width` columns. Callers
// pass the cursor's row and its column minus 1 as the offset, so the text
// continues at the cursor, which on return stands right after the last
// character written.
void writeWrapped(WrappedWriter& writer, console::ConsoleServices& console, std::uint8_t leftColumn,
                  std::uint8_t row, std::uint8_t rightColumn, std::uint8_t width, std::uint8_t maxLines,
                  Text text, std::uint8_t firstLineOffset);

}  // namespace zwrk::textutil
