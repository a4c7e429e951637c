// SPDX-License-Identifier: MIT
#pragma once
// writeWrapped: writes one text at the cursor and breaks it into screen
// lines at spaces, so that no word is split at the right edge when a space
// allows a break; at the bottom it makes the screen scroll exactly once per
// line that runs past row 25.

#include <cstdint>

#include "common/counted_string.hpp"
#include "console/console_services.hpp"

namespace zwrk::textutil {

// Writes `text` from column `leftColumn` + `firstLineOffset` of `row`; every
// further line starts in `leftColumn` and holds `width` columns. Callers
// pass the cursor's row and its column minus 1 as the offset, so the text
// continues at the cursor, which on return stands right after the last
// character written. Lines are kept on the screen whatever the caller
// passes: the left column within 1 to 80, the width within what is left of
// the row, the offset within the width.
void writeWrapped(console::ConsoleServices& console, std::uint8_t leftColumn, std::uint8_t row, std::uint8_t width,
                  Text text, std::uint8_t firstLineOffset);

}  // namespace zwrk::textutil
