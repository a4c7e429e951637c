// SPDX-License-Identifier: MIT
// TEMPORARY, see events_adapter.hpp: the events from today's export, one
// birthday at a time, with UIDs of the coming form: the prefix and the
// record's serial, and where serials repeat or are 0, the prefix and the
// export's hash UID.
#include "caldav/events_adapter.hpp"

#include <map>
#include <vector>

#include "database/database_file.hpp"
#include "export/calendar_export.hpp"

namespace zwrk::exporting {

void forEachCalendarEvent(database::FileAccess& files, const ExportSettings& settings,
                          const std::function<void(const CalendarEvent&)>& each) {
    const std::vector<Birthday> birthdays = remindedBirthdays(files);
    // The serials, by the export's UIDs, read once more.
    std::map<std::string, int> serialOf;
    std::map<int, int> timesSeen;
    const std::int16_t count = database::countRecords(files, database::databaseName);
    database::AddressRecord record{};
    for (std::int16_t n = 0; n < count; ++n) {
        database::readRecord(files, database::databaseName, n, record);
        const int serial = record.serial.value();
        ++timesSeen[serial];
        serialOf.emplace(uidOf(record), serial);
    }
    for (Birthday birthday : birthdays) {
        const auto found = serialOf.find(birthday.uid);
        const int serial = found != serialOf.end() ? found->second : 0;
        birthday.uid = serial != 0 && timesSeen[serial] == 1
                           ? "zwrk-birthdays-" + std::to_string(serial) + "@zwrk-birthdays"
                           : "zwrk-birthdays-" + birthday.uid;
        each({birthday.uid, birthday.name, calendarText({birthday}, settings.stamp)});
    }
}

}  // namespace zwrk::exporting
