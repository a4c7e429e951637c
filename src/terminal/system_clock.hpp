// SPDX-License-Identifier: MIT
#pragma once
// The machine's clock: today's date in the local time zone, asked anew at
// every call.

#include "console/console_services.hpp"

namespace zwrk::terminal {

class SystemClock final : public console::Clock {
public:
    [[nodiscard]] console::SystemDate today() override;
};

}  // namespace zwrk::terminal
