// SPDX-License-Identifier: MIT
#pragma once
// libnotify with the GLib, GObject and GIO functions the desktop
// notification calls (--notify), opened when that mode runs. The functions
// are called as declared in <libnotify/notify.h> and <gio/gio.h>; the mode
// asks requireNotify() first.

#include <optional>
#include <string>

namespace zwrk::loader {

inline constexpr const char* notifySoname = "libnotify.so.4";
inline constexpr const char* notifyPackage = "libnotify4";

// Empty when libnotify (and with it GLib) and every function the program
// calls are there; otherwise the German line naming the package to install.
[[nodiscard]] const std::optional<std::string>& requireNotify();

}  // namespace zwrk::loader
