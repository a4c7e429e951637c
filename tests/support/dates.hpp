// SPDX-License-Identifier: MIT
#pragma once
// Clock dates for tests, with the weekday the calendar gives them.

#include <stdexcept>

#include "calendar/calendar.hpp"
#include "console/console_services.hpp"

namespace zwrk::testing {

inline SystemDate dateOf(int y, unsigned m, unsigned d) {
    const auto date = calendar::calendarDate(y, static_cast<int>(m), static_cast<int>(d));
    if (!date) throw std::invalid_argument("not a calendar date");
    return *date;
}

}  // namespace zwrk::testing
