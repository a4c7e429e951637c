// SPDX-License-Identifier: MIT
#include "desktop/notification.hpp"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <memory>

namespace zwrk::desktop {

namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;

struct CapsFree {
    void operator()(GList* caps) const { g_list_free_full(caps, g_free); }
};

struct CharsFree {
    void operator()(gchar* text) const { g_free(text); }
};

void discard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libnotify keeps its connection to the service from init to uninit. Its
// own warnings would say on standard error what the failure line says.
struct Library {
    Library() : handler(g_log_set_handler("libnotify", G_LOG_LEVEL_MASK, discard, nullptr)) {
        notify_init(std::string(appName).c_str());
    }
    ~Library() {
        notify_uninit();
        g_log_remove_handler("libnotify", handler);
    }
    guint handler;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

std::string reasonOf(GError* error) {
    if (error == nullptr || error->message == nullptr) return {};
    // The remote error's D-Bus name adds nothing for the user.
    g_dbus_error_strip_remote_error(error);
    // One report, one line.
    std::string reason = error->message;
    for (char& c : reason)
        if (c == '\n' || c == '\r') c = ' ';
    return reason;
}

// A service that reads markup in the body would take "<" or "&" in a name
// for the start of a tag; one that does not would show an escape literally.
bool readsMarkup() {
    const std::unique_ptr<GList, CapsFree> caps(notify_get_server_caps());
    for (const GList* cap = caps.get(); cap != nullptr; cap = cap->next)
        if (std::string_view(static_cast<const char*>(cap->data)) == "body-markup") return true;
    return false;
}

std::string bodyOf(const std::vector<std::string>& lines, bool markup) {
    std::string body;
    for (const std::string& line : lines) {
        if (!body.empty()) body += '\n';
        if (markup) {
            const std::unique_ptr<gchar, CharsFree> escaped(g_markup_escape_text(line.data(), static_cast<gssize>(line.size())));
            body += escaped.get();
        } else {
            body += line;
        }
    }
    return body;
}

}  // namespace

NotifyResult notifyBirthdays(std::string_view summary, const std::vector<std::string>& lines) {
    // Asked first, so that a missing bus is told apart from a missing service.
    GError* raw = nullptr;
    const Owned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    Error error(raw);
    if (!bus) return {Delivery::noSessionBus, reasonOf(error.get())};

    const Library library;
    const std::string body = bodyOf(lines, readsMarkup());
    const Owned<NotifyNotification> notification(
        notify_notification_new(std::string(summary).c_str(), body.c_str(), std::string(iconName).c_str()));
    raw = nullptr;
    if (notify_notification_show(notification.get(), &raw) == FALSE) {
        error.reset(raw);
        return {Delivery::noService, reasonOf(error.get())};
    }
    return {};
}

std::string failureLine(const NotifyResult& result) {
    std::string line = "zwrk-birthdays: ";
    switch (result.delivery) {
        case Delivery::shown:
            return {};
        case Delivery::noSessionBus:
            line += "keine Verbindung zum Sitzungsbus (D-Bus)";  // no connection to the session bus
            break;
        case Delivery::noService:
            line += "auf dem Sitzungsbus (D-Bus) antwortet kein Benachrichtigungsdienst";  // no service answers
            break;
    }
    if (!result.reason.empty()) line += ": " + result.reason;
    return line + "\n";
}

}  // namespace zwrk::desktop
