// SPDX-License-Identifier: MIT
#pragma once
// One desktop notification through the freedesktop.org notification
// service on the session bus, for a user who sees no terminal.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zwrk::desktop {

// How the notification is named to the service.
inline constexpr std::string_view appName = "zwrk-birthdays";
// From the icon naming scheme every desktop theme carries.
inline constexpr std::string_view iconName = "x-office-calendar";

// The whole hand-over, from the bus connection to the service's answer, is
// given up after this long: the bus library would wait 25 s for each of
// its calls, and a login must not hang on a service that never answers.
inline constexpr std::chrono::seconds handOverDeadline{5};

enum class Delivery {
    shown,         // the service took the notification
    noSessionBus,  // no session bus to reach
    noService,     // a bus, but no notification service on it, nor one it could start, or it went away
    refused,       // the service answered with an error
    noAnswer,      // nothing came back within handOverDeadline
    failed,        // the connection broke off, or the hand-over failed otherwise
};

struct NotifyResult {
    Delivery delivery = Delivery::shown;
    std::string serviceText;  // refused: the service's own words (UTF-8, as the bus carries them)
    std::string busAddress;   // noSessionBus: DBUS_SESSION_BUS_ADDRESS as set, if it is
};

// The desktop entry the notifications name (the hint "desktop-entry"), the
// package's zwrk-birthdays.desktop in the applications folder: desktops
// that keep a history of notifications keep those of a known program.
inline constexpr std::string_view desktopEntry = "zwrk-birthdays";

enum class Urgency {
    normal,    // the birthdays: what the service would assume anyway
    critical,  // the reminder cannot work: shown until the user has seen it
};

struct Notification {
    std::string summary;             // its title
    std::vector<std::string> lines;  // its body, one line each (UTF-8 text, never markup)
    Urgency urgency = Urgency::normal;
};

// Sends one notification, kept on the desktop until the user dismisses it.
// Returns once the service has answered, or at handOverDeadline.
[[nodiscard]] NotifyResult notify(const Notification& notification);

// The German line, ending in "\n", that says why nothing could be shown, in
// UTF-8. What it quotes from outside (the bus address, the service's words)
// has every control character as '?', so that it stays one line and sends
// a terminal no control sequence.
[[nodiscard]] std::string failureLine(const NotifyResult& result);

}  // namespace zwrk::desktop
