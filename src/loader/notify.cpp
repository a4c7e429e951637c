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

#define ZWRK_NOTIFY_FUNCTIONS(F)                 \
    F(1, notify_init)                            \
    F(0, notify_uninit)                          \
    F(0, notify_is_initted)                      \
    F(0, notify_get_server_caps)                 \
    F(4, notify_get_server_info)                 \
    F(0, notify_notification_get_type)           \
    F(3, notify_notification_new)                \
    F(4, notify_notification_update)             \
    F(2, notify_notification_show)               \
    F(2, notify_notification_close)              \
    F(2, notify_notification_set_timeout)        \
    F(2, notify_notification_set_urgency)        \
    F(2, notify_notification_set_category)       \
    F(2, notify_notification_set_app_name)       \
    F(3, notify_notification_set_hint)           \
    F(1, notify_notification_get_closed_reason)  \
    F(1, g_free)                                 \
    F(1, g_strdup)                               \
    F(2, g_list_free_full)                       \
    F(2, g_markup_escape_text)                   \
    F(1, g_error_free)                           \
    F(1, g_clear_error)                          \
    F(4, g_log_set_handler)                      \
    F(2, g_log_remove_handler)                   \
    F(0, g_main_context_default)                 \
    F(0, g_main_context_new)                     \
    F(1, g_main_context_unref)                   \
    F(2, g_main_context_iteration)               \
    F(1, g_main_context_pending)                 \
    F(1, g_main_context_push_thread_default)     \
    F(1, g_main_context_pop_thread_default)      \
    F(2, g_main_loop_new)                        \
    F(1, g_main_loop_run)                        \
    F(1, g_main_loop_quit)                       \
    F(1, g_main_loop_is_running)                 \
    F(1, g_main_loop_unref)                      \
    F(3, g_timeout_add)                          \
    F(3, g_timeout_add_seconds)                  \
    F(2, g_idle_add)                             \
    F(1, g_source_remove)                        \
    F(1, g_timeout_source_new)                   \
    F(1, g_timeout_source_new_seconds)           \
    F(4, g_source_set_callback)                  \
    F(2, g_source_attach)                        \
    F(1, g_source_destroy)                       \
    F(1, g_source_unref)                         \
    F(1, g_main_context_wakeup)                  \
    F(1, g_variant_new_string)                   \
    F(1, g_variant_new_int32)                    \
    F(1, g_variant_new_byte)                     \
    F(1, g_variant_new_boolean)                  \
    F(1, g_object_ref)                           \
    F(1, g_object_unref)                         \
    F(6, g_signal_connect_data)                  \
    F(2, g_signal_handler_disconnect)            \
    F(2, g_type_check_instance_cast)             \
    F(2, g_type_check_instance_is_a)             \
    F(3, g_bus_get_sync)                         \
    F(1, g_dbus_error_strip_remote_error)

ZWRK_LOADER_LIBRARY(ZWRK_NOTIFY_FUNCTIONS, zwrk::loader::notifySoname, zwrk::loader::notifyPackage)

const std::optional<std::string>& zwrk::loader::requireNotify() { return library().require(); }

extern "C" {
ZWRK_NOTIFY_FUNCTIONS(ZWRK_LOADER_DEFINE)
}
