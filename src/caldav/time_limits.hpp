// SPDX-License-Identifier: MIT
#pragma once
// How long a sync may take, so that a server that answers a byte at a
// time, or never, cannot hold a run (and the daily timer behind it) for
// ever.

#include <chrono>

namespace zwrk::caldav {

struct TimeLimits {
    // One request, from the connection to the answer's last byte.
    std::chrono::milliseconds request = std::chrono::minutes(2);
    // Every request of a run together, the pauses a server asked for included.
    std::chrono::milliseconds run = std::chrono::minutes(30);
    // The wait for another sync of the same calendar to end.
    std::chrono::milliseconds lockWait = std::chrono::minutes(1);
};

// The environment variable with which the tests make the limits shorter,
// never longer: "request=MS,run=MS,lock=MS", each part optional, in
// milliseconds. Read with secure_getenv, so a set-user-ID start ignores it.
inline constexpr const char* testLimitsVariable = "ZWRK_CALDAV_TEST_LIMITS";

// The limits of this run.
[[nodiscard]] TimeLimits timeLimits();

}  // namespace zwrk::caldav
