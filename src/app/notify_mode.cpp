// SPDX-License-Identifier: MIT
// --notify: the due notices as one desktop notification. Nothing goes to
// a terminal and no key is waited for; with nothing due the desktop is not
// asked at all. A missing libnotify is told on any day, not only on one
// with news.

#include <string>
#include <vector>

#include "app/directory.hpp"
#include "app/libraries.hpp"
#include "app/modes.hpp"
#include "desktop/notification.hpp"
#include "desktop/notification_body.hpp"
#include "loader/notify.hpp"
#include "reminder/notices.hpp"

namespace zwrk::app {

void tellDesktop(const StoppedRun& stopped) {
    // Without libnotify there is no way to the desktop.
    if (loader::requireNotify()) return;
    std::vector<std::string> body = desktop::failureBody(stopped, currentFolderShown());
    if (body.empty()) return;
    // A bus or a service that is missing, late or refuses adds nothing for
    // the user: the stop's own line on standard error says what matters.
    (void)desktop::notify({std::string(desktop::failureSummary), std::move(body), desktop::Urgency::critical});
}

int notifyMode(RunContext& context) {
    requireLibraries({&loader::requireNotify});
    std::vector<std::string> lines;
    try {
        lines =
            desktop::notificationBody(reminder::dueNotices(context.options.daysAhead, context.database, context.clock));
    } catch (const StoppedRun& stopped) {
        tellDesktop(stopped);
        throw;
    }
    if (lines.empty()) return exitNormal;
    const desktop::NotifyResult result = desktop::notify({std::string(desktop::birthdaysSummary), lines});
    if (result.delivery != desktop::Delivery::shown)
        throw StoppedRun::saying(desktop::failureLine(result), exitUnavailable);
    return exitNormal;
}

}  // namespace zwrk::app
