#pragma once
// Clock dates for tests, with the weekday the calendar gives them.

#include <chrono>

#include "console/console_services.hpp"

namespace zwrk::testing {

inline console::SystemDate dateOf(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    const year_month_day date{year{y}, month{m}, day{d}};
    return {static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d),
            static_cast<std::uint16_t>(weekday(sys_days(date)).c_encoding())};
}

}  // namespace zwrk::testing
