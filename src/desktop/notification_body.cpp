// SPDX-License-Identifier: MIT
#include "desktop/notification_body.hpp"

#include <algorithm>
#include <map>

#include "calendar/calendar.hpp"
#include "common/cp850.hpp"
#include "database/database_missing.hpp"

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

// Why the database cannot be opened, by its open's error number, and where.
std::string databaseProblem(database::ErrorNumber number, std::string_view folder) {
    const std::string name = textUtf8(database::databaseName.view());
    const std::string in = " in " + std::string(folder);
    switch (number) {
        case errorFileNotFound:
            return name + " nicht gefunden" + in;  // not found in
        case errorPathNotFound:
            // a link that leads nowhere, a name too long
            return name + in + " ist nicht erreichbar (Pfad nicht gefunden)";  // unreachable (path not found)
        case errorTooManyOpenFiles:
            return name + in + " l\u00E4sst sich nicht \u00F6ffnen (zu viele offene Dateien)";  // too many open files
        default:
            // cannot be read (no permission to read, or no ordinary file)
            return name + in + " ist nicht lesbar (keine Leseberechtigung oder keine gew\u00F6hnliche Datei)";
    }
}

}  // namespace

std::vector<std::string> failureBody(const StoppedRun& stopped, std::string_view folder) {
    if (const auto* missing = dynamic_cast<const database::DatabaseMissing*>(&stopped)) {
        std::vector<std::string> lines = {databaseProblem(missing->number, folder)};
        if (!missing->spellings.empty()) lines.push_back(textUtf8(database::spellingsLine(missing->spellings)));
        return lines;
    }
    // The screen breaks a sentence into rows; a bubble breaks its lines itself.
    std::string text;
    for (const std::string& line : stopped.lines) {
        if (line.empty()) continue;
        if (!text.empty()) text += ' ';
        text += stopped.charset == StoppedRun::Charset::screen ? textUtf8(line) : line;
    }
    if (text.empty()) return {};
    constexpr std::string_view programName = "zwrk-birthdays: ";
    if (text.starts_with(programName)) text.erase(0, programName.size());
    return {text};
}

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
