// SPDX-License-Identifier: MIT
// --notify: the due notices as one desktop notification. Nothing goes to
// a terminal and no key is waited for; with nothing due the desktop is not
// asked at all. A missing libnotify is told on any day, not only on one
// with news.

#include <string>
#include <vector>

#include "app/libraries.hpp"
#include "app/modes.hpp"
#include "app/user_output.hpp"
#include "desktop/notification.hpp"
#include "desktop/notification_body.hpp"
#include "loader/notify.hpp"
#include "reminder/notices.hpp"

namespace zwrk::app {

int notifyMode(RunContext& context) {
    if (!librariesThere({&loader::requireNotify})) return exitUnavailable;
    std::vector<std::string> lines;
    try {
        lines = desktop::notificationBody(
            reminder::dueNotices(context.options.daysAhead, context.database, context.clock));
    } catch (const StoppedRun& stopped) {
        return reportStopped(stopped);
    }
    if (lines.empty()) return exitNormal;
    const desktop::NotifyResult result = desktop::notifyBirthdays("Geburtstage", lines);  // "birthdays"
    if (result.delivery == desktop::Delivery::shown) return exitNormal;
    complain(desktop::failureLine(result));
    return exitUnavailable;
}

}  // namespace zwrk::app
