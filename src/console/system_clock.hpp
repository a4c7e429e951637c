// SPDX-License-Identifier: MIT
#pragma once
// The machine's clock: today's date in the local time zone, asked anew at
// every call. The run's clock (src/app) asks it when no --date is given.

#include <ctime>

#include "console/console_services.hpp"

namespace zwrk::console {

class SystemClock final : public Clock {
public:
    [[nodiscard]] SystemDate today() override;
    // The moment itself, for what is stamped in UTC (the calendar file).
    [[nodiscard]] std::time_t now() const;
};

}  // namespace zwrk::console
