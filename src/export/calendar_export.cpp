// SPDX-License-Identifier: MIT
#include "export/calendar_export.hpp"

#include <libical/ical.h>

#include <cstdio>
#include <map>
#include <memory>

#include "database/database_file.hpp"
#include "reminder/calendar.hpp"
#include "reminder/notices.hpp"
#include "terminal/cp850.hpp"
#include "textutil/text_helpers.hpp"

namespace zwrk::exporting {

namespace {

struct Fnv1a {
    std::uint64_t value = 14695981039346656037ULL;
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            value ^= static_cast<unsigned char>(c);
            value *= 1099511628211ULL;
        }
    }
    void add(std::uint8_t byte) { add(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }
};

bool isCalendarBirthday(std::uint8_t day, std::uint8_t month) {
    // Any leap year: 29 February is a birthday like any other.
    return month >= 1 && month <= 12 && day >= 1 && day <= reminder::daysInMonth(yearWhenUnknown, month);
}

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

icaltimetype dateOnly(int year, int month, int day) {
    icaltimetype date = icaltime_null_date();
    date.year = year;
    date.month = month;
    date.day = day;
    date.is_date = 1;
    return date;
}

// The notices' four moments: a week, two days and one day before, and the day.
constexpr int alarmDaysBefore[] = {7, 2, 1, 0};

icalcomponent* eventFor(const Birthday& b, icaltimetype stamp) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(b.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    const bool yearKnown = b.year >= 1 && b.year <= 9999;
    const int year = yearKnown ? b.year : yearWhenUnknown;
    const bool leapDay = b.month == 2 && b.day == 29;
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (leapDay) {
        // The last day of February: the 28th in common years, where the
        // screen announces these birthdays too.
        rule.by_month[0] = 2;
        rule.by_month_day[0] = -1;
    }
    const int startDay = leapDay ? reminder::daysInMonth(static_cast<std::uint16_t>(year), 2) : b.day;
    icalcomponent_add_property(event, icalproperty_new_dtstart(dateOnly(year, b.month, startDay)));
    icalcomponent_add_property(event, icalproperty_new_rrule(rule));
    const std::string summary = "Geburtstag: " + b.name;  // birthday: name
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    if (b.year > 0) {
        // "born on 17.06.1984"
        const std::string born = "Geboren am " + textutil::twoDigitText(b.day).str() + "." +
                                 textutil::twoDigitText(b.month).str() + "." + std::to_string(b.year);
        icalcomponent_add_property(event, icalproperty_new_description(born.c_str()));
    }
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    for (const int days : alarmDaysBefore) {
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(-days * 24 * 60 * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(event, alarm);
    }
    return event;
}

}  // namespace

std::string uidOf(const database::AddressRecord& record) {
    Fnv1a hash;
    hash.add(record.serial.bytes[0]);
    hash.add(record.serial.bytes[1]);
    // Each name with its length first, so that no two pairs of names run together alike.
    for (const Text& name : {database::textOf(record, record.name1), database::textOf(record, record.name2)}) {
        hash.add(static_cast<std::uint8_t>(name.length()));
        hash.add(name.view());
    }
    hash.add(record.birthDate.day);
    hash.add(record.birthDate.month);
    hash.add(record.birthDate.year.bytes[0]);
    hash.add(record.birthDate.year.bytes[1]);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value));
    return std::string(text) + "@zwrk-birthdays";
}

std::vector<Birthday> remindedBirthdays(database::FileAccess& files) {
    reminder::requireDatabase(files);
    const std::int16_t count = database::countRecords(files, database::databaseName);
    std::vector<Birthday> birthdays;
    std::map<std::string, int> seen;
    database::AddressRecord record{};
    for (std::int16_t n = 0; n < count; ++n) {
        database::readRecord(files, database::databaseName, n, record);
        const database::RecordDate& born = record.birthDate;
        if (record.remindFlag == 0 || !isCalendarBirthday(born.day, born.month)) continue;
        std::string uid = uidOf(record);
        if (const int times = ++seen[uid]; times > 1) uid.insert(uid.find('@'), "-" + std::to_string(times));
        const Text name1 = database::textOf(record, record.name1);
        const Text name2 = database::textOf(record, record.name2);
        std::string name = terminal::textUtf8(name1.view());
        if (!name.empty() && !name2.empty()) name += " ";
        name += terminal::textUtf8(name2.view());
        birthdays.push_back({uid, name, born.day, born.month, born.year.value()});
    }
    return birthdays;
}

std::string calendarText(const std::vector<Birthday>& birthdays, std::time_t stamp) {
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//zwrk-birthdays//Geburtstage//DE"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype now = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
    for (const Birthday& b : birthdays) icalcomponent_add_component(calendar.get(), eventFor(b, now));
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text != nullptr ? text : "";
    icalmemory_free_buffer(text);
    return result;
}

std::string calendarOf(database::FileAccess& files, std::time_t stamp) {
    return calendarText(remindedBirthdays(files), stamp);
}

}  // namespace zwrk::exporting
