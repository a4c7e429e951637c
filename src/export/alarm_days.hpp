// SPDX-License-Identifier: MIT
#pragma once
// The days before a birthday on which the calendar's alarms ring
// (--alarm-days): a set, so that each day rings once and the alarms are
// written in one order whatever order they were asked in.

#include <bit>
#include <cstdint>

namespace zwrk::exporting {

struct AlarmDays {
    // The most days before a birthday an alarm rings on: four weeks.
    static constexpr int mostDaysBefore = 28;
    // The most alarms an event carries.
    static constexpr int mostAlarms = 8;

    // Bit d: an alarm d days before the birthday (0: on the day).
    std::uint32_t days = 0;

    [[nodiscard]] constexpr bool has(int daysBefore) const { return (days >> daysBefore & 1u) != 0; }
    constexpr void add(int daysBefore) { days |= 1u << daysBefore; }
    [[nodiscard]] constexpr int count() const { return std::popcount(days); }
    constexpr bool operator==(const AlarmDays&) const = default;
};

// The notices' four moments: a week, two days and one day before, and the day.
inline constexpr AlarmDays defaultAlarmDays{1u << 7 | 1u << 2 | 1u << 1 | 1u << 0};

}  // namespace zwrk::exporting
