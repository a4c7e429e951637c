// SPDX-License-Identifier: MIT
// --notify: the due notices as one desktop notification. Nothing goes to
// a terminal and no key is waited for; with nothing due the desktop is not
// asked at all. A missing libnotify is told on any day, not only on one
// with news.

#include <string>
#include <vector>

#include "app/libraries.hpp"
#include "app/modes.hpp"
#include "desktop/notification.hpp"
#include "desktop/notification_body.hpp"
#include "loader/notify.hpp"
#include "reminder/notices.hpp"

namespace zwrk::app {

int notifyMode(RunContext& context) {
    requireLibraries({&loader::requireNotify});
    const std::vector<std::string> lines = desktop::notificationBody(
        reminder::dueNotices(context.options.daysAhead, context.database, context.clock));
    if (lines.empty()) return exitNormal;
    const desktop::NotifyResult result = desktop::notifyBirthdays("Geburtstage", lines);  // "birthdays"
    if (result.delivery != desktop::Delivery::shown)
        throw StoppedRun::saying(desktop::failureLine(result), exitUnavailable);
    return exitNormal;
}

}  // namespace zwrk::app
