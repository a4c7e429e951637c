// SPDX-License-Identifier: MIT
#pragma once
// A calendar date as the clock gives it, with its weekday: the one date type
// of the clock, the options, the calendar and the exports. The calendar's
// rules about dates are in calendar/calendar.hpp.

#include <cstdint>

namespace zwrk {

struct SystemDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;    // 1-12
    std::uint16_t day = 0;      // 1-31
    std::uint16_t weekday = 0;  // 0 = Sunday to 6 = Saturday
    constexpr bool operator==(const SystemDate&) const = default;
};

}  // namespace zwrk
