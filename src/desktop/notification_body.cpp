// SPDX-License-Identifier: MIT
#include "desktop/notification_body.hpp"

#include <algorithm>
#include <map>

#include "calendar/calendar.hpp"
#include "common/cp850.hpp"

namespace zwrk::desktop {

namespace {

// A person as the bubble names them: the name without the blanks around
// it, and the age in parentheses.
std::string personOf(const reminder::Notice& notice) {
    std::string_view name = notice.name.view();
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string person = textUtf8(name);
    if (notice.age) person += (person.empty() ? "(" : " (") + std::to_string(*notice.age) + ")";
    return person;
}

// "Heute", or the notice's headline and its weekday's short form: "Morgen, Fr.".
std::string dayOf(const reminder::Notice& notice) {
    std::string day = textUtf8(notice.headline.view());
    if (notice.daysAhead == 0) return day;
    return day + ", " + textUtf8(calendar::WeekdayNames[notice.weekday].slice(1, 2).view()) + ".";
}

}  // namespace

std::vector<std::string> notificationBody(const std::vector<reminder::Notice>& notices) {
    struct Day {
        std::string line;
        std::size_t people = 0;
    };
    std::map<int, Day> days;
    for (const reminder::Notice& notice : notices) {
        Day& day = days[notice.daysAhead];
        day.line += (day.people == 0 ? dayOf(notice) + ": " : ", ") + personOf(notice);
        ++day.people;
    }
    std::vector<std::string> lines;
    const std::size_t whole = days.size() <= bodyLinesAtMost ? days.size() : bodyLinesAtMost - 1;
    std::size_t rest = 0;
    for (const auto& [ahead, day] : days) {
        if (lines.size() < whole)
            lines.push_back(day.line);
        else
            rest += day.people;
    }
    if (rest > 0) lines.push_back("\u2026 und " + std::to_string(rest) + " weitere");  // "... and N more"
    return lines;
}

}  // namespace zwrk::desktop
