// SPDX-License-Identifier: MIT
// Every libnotify, GLib, GObject and GIO function the program calls,
// defined here and forwarded to the library opened at run time. GLib comes
// with libnotify, which needs it, and is looked up through its handle.
// Another function is one more line in the list: its number of arguments,
// then its name.
#include "loader/notify.hpp"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include "loader/forward.hpp"

#define ZWRK_NOTIFY_FUNCTIONS(F)              \
    F(1, notify_init)                         \
    F(0, notify_uninit)                       \
    F(0, notify_get_server_caps)              \
    F(3, notify_notification_new)             \
    F(2, notify_notification_show)            \
    F(2, notify_notification_set_timeout)     \
    F(2, notify_notification_set_urgency)     \
    F(3, notify_notification_set_hint_string) \
    F(1, g_free)                              \
    F(2, g_list_free_full)                    \
    F(2, g_markup_escape_text)                \
    F(1, g_error_free)                        \
    F(1, g_object_unref)                      \
    F(3, g_bus_get_sync)                      \
    F(1, g_dbus_error_strip_remote_error)     \
    F(1, g_dbus_error_is_remote_error)        \
    F(0, g_dbus_error_quark)

ZWRK_LOADER_LIBRARY(ZWRK_NOTIFY_FUNCTIONS, zwrk::loader::notifySoname, zwrk::loader::notifyPackage)

const std::optional<std::string>& zwrk::loader::requireNotify() { return library().require(); }

extern "C" {
ZWRK_NOTIFY_FUNCTIONS(ZWRK_LOADER_DEFINE)
}
