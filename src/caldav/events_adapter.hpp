// SPDX-License-Identifier: MIT
#pragma once
// TEMPORARY: stands in for the export's one-event-at-a-time interface
// (export/calendar_export.hpp) until it lands; the same names and types,
// so that only the include changes when this file goes.

#include <ctime>
#include <functional>
#include <string>

#include "console/console_services.hpp"
#include "database/file_access.hpp"

namespace zwrk::exporting {

struct ExportSettings {
    console::SystemDate today;
    int alarmMinutes = 540;
    std::time_t stamp = 0;
};

struct CalendarEvent {
    std::string uid;
    std::string name;  // UTF-8
    std::string text;  // one complete VCALENDAR with this UID's VEVENTs, CR LF
};

// Each reminded person's event, in the file's order. Throws what a run
// stops on.
void forEachCalendarEvent(database::FileAccess& files, const ExportSettings& settings,
                          const std::function<void(const CalendarEvent&)>& each);

}  // namespace zwrk::exporting
