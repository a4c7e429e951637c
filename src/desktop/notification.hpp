// SPDX-License-Identifier: MIT
#pragma once
// One desktop notification through the freedesktop.org notification
// service on the session bus, for a user who sees no terminal.

#include <string>
#include <string_view>
#include <vector>

namespace zwrk::desktop {

// How the notification is named to the service.
inline constexpr std::string_view appName = "zwrk-birthdays";
// From the icon naming scheme every desktop theme carries.
inline constexpr std::string_view iconName = "x-office-calendar";

enum class Delivery {
    shown,         // the service took the notification
    noSessionBus,  // no session bus to reach
    noService,     // a bus, but no notification service answered on it
};

struct NotifyResult {
    Delivery delivery = Delivery::shown;
    std::string reason;  // the bus library's own words, when not shown
};

// Sends one notification: `summary` as its title, the `lines` (UTF-8 text,
// never markup) as its body, one line each. Blocks until the service has
// answered or the bus has given up on it.
[[nodiscard]] NotifyResult notifyBirthdays(std::string_view summary, const std::vector<std::string>& lines);

// The German line, ending in "\n", that says why nothing could be shown.
[[nodiscard]] std::string failureLine(const NotifyResult& result);

}  // namespace zwrk::desktop
