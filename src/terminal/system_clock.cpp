// SPDX-License-Identifier: MIT
#include "terminal/system_clock.hpp"

#include <cstdint>
#include <ctime>

namespace zwrk::terminal {

console::SystemDate SystemClock::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1; tm_wday passes
    // unchanged, with Sunday as 0.
    return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_wday)};
}

}  // namespace zwrk::terminal
