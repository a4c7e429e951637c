// SPDX-License-Identifier: MIT
#pragma once
// Coordinates on the 80x25 text screen: 1-based, (1,1) at the top left.
// Columns and rows are distinct types so that neither can be passed for the
// other, nor for a 0-based index, by accident.

#include <compare>
#include <cstdint>

namespace zwrk {

inline constexpr int screenColumns = 80;
inline constexpr int screenRows = 25;

struct Column {
    int value = 1;
    constexpr explicit Column(int v = 1) : value(v) {}
    constexpr auto operator<=>(const Column&) const = default;
};

struct Row {
    int value = 1;
    constexpr explicit Row(int v = 1) : value(v) {}
    constexpr auto operator<=>(const Row&) const = default;
};

// The size of the user's terminal in character cells, which may differ
// from the screen's 80x25.
struct TerminalSize {
    int rows = screenRows;
    int columns = screenColumns;
    constexpr bool operator==(const TerminalSize&) const = default;
};

}  // namespace zwrk
