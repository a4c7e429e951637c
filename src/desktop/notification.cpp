// SPDX-License-Identifier: MIT
#include "desktop/notification.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <libnotify/notify.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "common/write_all.hpp"
#include "terminal/output_charset.hpp"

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

// libnotify keeps its connection to the service from init to uninit.
struct Library {
    Library() { notify_init(std::string(appName).c_str()); }
    ~Library() { notify_uninit(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

// What a failed call means for the user. The bus library's own texts are
// English and say nothing a user can act on; only a service's own words,
// when it answered with an error, are passed on.
NotifyResult failureOf(GError* error) {
    if (error == nullptr) return {Delivery::failed, {}, {}};
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            // The service went away without an answer (the bus's own
            // timeouts come after the deadline).
            case G_DBUS_ERROR_NO_REPLY:
                return {Delivery::noService, {}, {}};
            default:
                // The bus could not start a service it knows of (dunst without a display, say).
                if (error->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED && error->code <= G_DBUS_ERROR_SPAWN_NO_MEMORY)
                    return {Delivery::noService, {}, {}};
                break;
        }
    }
    if (!g_dbus_error_is_remote_error(error)) return {Delivery::failed, {}, {}};
    // The error's D-Bus name adds nothing for the user; its text is the service's.
    g_dbus_error_strip_remote_error(error);
    return {Delivery::refused, error->message != nullptr ? error->message : "", {}};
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
            const std::unique_ptr<gchar, CharsFree> escaped(
                g_markup_escape_text(line.data(), static_cast<gssize>(line.size())));
            body += escaped.get();
        } else {
            body += line;
        }
    }
    return body;
}

// The hand-over itself, with the bus library's calls, each of which may
// wait as long as the bus lets it.
NotifyResult handOver(const Notification& wanted) {
    // Asked first, so that a missing bus is told apart from a missing service.
    GError* raw = nullptr;
    const Owned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    Error error(raw);
    if (!bus) return {Delivery::noSessionBus, {}, {}};

    const Library library;
    const std::string body = bodyOf(wanted.lines, readsMarkup());
    const Owned<NotifyNotification> notification(
        notify_notification_new(wanted.summary.c_str(), body.c_str(), std::string(iconName).c_str()));
    // Kept until dismissed: a bubble that vanishes after the server's few
    // seconds is easily missed at login. Normal urgency for the birthdays,
    // as the service would assume anyway, said so that none takes it for a
    // low one.
    notify_notification_set_timeout(notification.get(), NOTIFY_EXPIRES_NEVER);
    notify_notification_set_urgency(
        notification.get(), wanted.urgency == Urgency::critical ? NOTIFY_URGENCY_CRITICAL : NOTIFY_URGENCY_NORMAL);
    notify_notification_set_hint_string(notification.get(), "desktop-entry", std::string(desktopEntry).c_str());
    raw = nullptr;
    if (notify_notification_show(notification.get(), &raw) == FALSE) {
        error.reset(raw);
        return failureOf(error.get());
    }
    return {};
}

// The result as the child hands it over: the delivery as one digit, then
// the service's text.
std::string encoded(const NotifyResult& result) {
    return static_cast<char>('0' + static_cast<int>(result.delivery)) + result.serviceText;
}

NotifyResult decoded(const std::string& answer) {
    const int delivery = answer.empty() ? -1 : answer[0] - '0';
    if (delivery < 0 || delivery > static_cast<int>(Delivery::failed)) return {Delivery::failed, {}, {}};
    return {static_cast<Delivery>(delivery), answer.substr(1), {}};
}

struct ChildAnswer {
    std::optional<std::string> text;  // what the work returned; none when the child died or was late
    bool late = false;                // killed at the deadline
};

// Runs `work` in a child process, which is killed if it has not answered
// by `deadline`. The child is a fresh process that has not started the bus
// library, which is the only way to stop its blocking calls from outside;
// its standard streams lead nowhere, so that no warning of the library,
// which may quote what came over the bus, reaches the user's terminal.
ChildAnswer inChild(std::chrono::steady_clock::time_point deadline, const std::function<std::string()>& work) {
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) return {};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return {};
    }
    if (child == 0) {
        // Ends with the program, however that ends (a SIGTERM at logout, say).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        ::close(answer[0]);
        const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nowhere >= 0)
            for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(nowhere, stream);
        int code = 1;
        try {
            code = writeAll(answer[1], work()) ? 0 : 1;
        } catch (...) {
        }
        ::_exit(code);
    }
    ::close(answer[1]);
    std::string text;
    bool ended = false;
    bool late = false;
    while (!ended) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd ready{answer[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) break;
        if (polled <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(answer[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(answer[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {std::nullopt, late};
    return {text, false};
}

std::string shownUtf8(std::string_view text) { return terminal::typedText(text, "UTF-8"); }

}  // namespace

NotifyResult notify(const Notification& notification) {
    const ChildAnswer answer =
        inChild(std::chrono::steady_clock::now() + handOverDeadline, [&] { return encoded(handOver(notification)); });
    NotifyResult result =
        answer.text ? decoded(*answer.text) : NotifyResult{answer.late ? Delivery::noAnswer : Delivery::failed, {}, {}};
    if (result.delivery == Delivery::noSessionBus)
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
            result.busAddress = address;
    return result;
}

std::string failureLine(const NotifyResult& result) {
    std::string line = "zwrk-birthdays: ";
    switch (result.delivery) {
        case Delivery::shown:
            return {};
        case Delivery::noSessionBus:
            line += "keine Verbindung zum Sitzungsbus (D-Bus)";  // no connection to the session bus
            if (!result.busAddress.empty()) {
                // Typed by whoever set the variable, in the user's codeset.
                line += " unter " + terminal::typedText(result.busAddress);  // at
            }
            break;
        case Delivery::noService:
            line += "auf dem Sitzungsbus (D-Bus) antwortet kein Benachrichtigungsdienst";  // no service answers
            break;
        case Delivery::refused:
            line += "der Benachrichtigungsdienst hat die Benachrichtigung abgelehnt";  // the service refused it
            if (!result.serviceText.empty()) line += ": " + shownUtf8(result.serviceText);
            break;
        case Delivery::noAnswer:
            // the service did not answer within N seconds
            line += "der Benachrichtigungsdienst hat nicht binnen " + std::to_string(handOverDeadline.count()) +
                    " Sekunden geantwortet";
            break;
        case Delivery::failed:
            line += "die Benachrichtigung lie\u00DF sich nicht \u00FCbergeben";  // the notification could not be handed
                                                                                 // over
            break;
    }
    return line + "\n";
}

}  // namespace zwrk::desktop
