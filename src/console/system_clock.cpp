// SPDX-License-Identifier: MIT
#include "console/system_clock.hpp"

#include <cstdint>

namespace zwrk::console {

std::time_t SystemClock::now() const { return std::time(nullptr); }

SystemDate SystemClock::today() {
    const std::time_t moment = now();
    std::tm local{};
    // The user's own day: a birthday begins at local midnight, not at UTC's.
    localtime_r(&moment, &local);
    return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_wday)};
}

}  // namespace zwrk::console
