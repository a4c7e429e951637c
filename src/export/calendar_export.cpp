// SPDX-License-Identifier: MIT
#include "export/calendar_export.hpp"
#include "export/ical_text.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "calendar/calendar.hpp"
#include "common/cp850.hpp"
#include "database/database_file.hpp"
#include "database/database_missing.hpp"
#include "textutil/text_helpers.hpp"

namespace zwrk::exporting {

namespace {

// A record's birthday as the calendar holds it.
struct Birthday {
    std::string uid;
    std::string name;  // UTF-8
    std::uint16_t day = 0;
    std::uint16_t month = 0;
    std::optional<int> year;  // a birth year the calendar holds
};

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct BufferDeleter {
    void operator()(char* text) const { icalmemory_free_buffer(text); }
};
using Buffer = std::unique_ptr<char, BufferDeleter>;

bool isCalendarBirthday(int day, int month) {
    // Any leap year: 29 February is a birthday like any other.
    return month >= 1 && month <= 12 && day >= 1 &&
           day <= calendar::daysInMonth(yearWhenUnknown, static_cast<std::uint16_t>(month));
}

// A DATE value made from its text (YYYYMMDD, for every year it holds: 1 to
// 9999): libical's own date type holds no year after 3000, its text value
// every year of the format.
icalproperty* dateProperty(icalproperty_kind kind, const SystemDate& date) {
    icalproperty* property = icalproperty_new(kind);
    icalproperty_set_value(property, icalvalue_new_from_string(ICAL_DATE_VALUE, calendar::dateText(date).c_str()));
    icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_DATE));
    return property;
}

}  // namespace

// libical does not survive running out of memory (its own error path
// allocates, and crashes when that fails too), so the room a person's
// events will take is asked for before libical makes them: a shortage is
// then a std::bad_alloc, which ends the run in main with its German line
// and exit code 70.
void ensureRoom(std::size_t bytes) {
    void* volatile room = std::malloc(bytes);
    if (room == nullptr) throw std::bad_alloc();
    std::free(room);
}

namespace {

// More than one person's event, its overrides and alarms take, in libical's
// components and in their text.
constexpr std::size_t roomForAPerson = 64 * 1024;

// The words an alarm `days` before the birthday begins its text with:
// "In einer Woche: ", "Heute: ".
std::string alarmWhen(int days) { return std::string(calendar::dayAheadText(days).view()) + ": "; }

// The days of the alarms, the earliest first: the order of an event's alarms.
std::vector<int> alarmDaysOf(const ExportSettings& settings) {
    std::vector<int> days;
    for (int d = AlarmDays::mostDaysBefore; d >= 0; --d)
        if (settings.alarmDays.has(d)) days.push_back(d);
    return days;
}

// One alarm for each of the settings' days, the earliest first, at the
// alarm's time of day, saying when and what as the notice of that day does:
// "Heute: Geburtstag von Anna Schmidt".
void addAlarms(icalcomponent* event, std::string_view what, const ExportSettings& settings) {
    for (const int days : alarmDaysOf(settings)) {
        const std::string text = alarmWhen(days) + std::string(what);
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description(text.c_str()));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        // From the start of the all-day event, local midnight, to the alarm's
        // time of day that many days before.
        trigger.duration = icaldurationtype_from_int(settings.alarmMinutes * 60 - days * 24 * 60 * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(event, alarm);
    }
}

}  // namespace

// One property as a content line, unfolded: libical 3.0 folds a line
// whose last word is long in the middle of a UTF-8 sequence and with stray
// line ends, so only its unfolded pieces are taken (the name, parameters
// and the escaped value) and foldedLine folds them.
std::string contentLine(icalproperty* property) {
    // An X- property by the name it has; any other by its kind's name from
    // libical's table, without the copy of it that the former asks for
    // (a tenth of an export's instructions).
    std::string line;
    if (const icalproperty_kind kind = icalproperty_isa(property); kind != ICAL_X_PROPERTY) {
        if (const char* name = icalproperty_kind_to_string(kind)) line = name;
    } else if (const Buffer name(icalproperty_get_property_name_r(property)); name) {
        line = name.get();
    }
    for (icalparameter* q = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER); q != nullptr;
         q = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER)) {
        // None for a parameter libical read without a value.
        const Buffer parameter(icalparameter_as_ical_string_r(q));
        if (!parameter) continue;
        line += ';';
        line += parameter.get();
    }
    const Buffer value(icalproperty_get_value_as_string_r(property));
    line += ':';
    if (value) line += value.get();
    return line;
}

// The line folded, and its CRLF.
void appendLine(std::string& out, std::string_view line) {
    constexpr std::size_t octets = 75;
    std::size_t room = octets;
    while (line.size() > room) {
        std::size_t cut = room;
        // Back to the first byte of a UTF-8 sequence (at most three steps,
        // so that even bytes that are no UTF-8 move on).
        for (int step = 0; step < 3 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80; ++step) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = octets - 1;
    }
    out.append(line);
    out += "\r\n";
}

namespace {

void appendProperty(std::string& out, icalproperty* property) { appendLine(out, contentLine(property)); }

// The line of a property made for it and freed again.
std::string ownLine(icalproperty* property) {
    std::string line = contentLine(property);
    icalproperty_free(property);
    return line;
}

}  // namespace

void appendComponent(std::string& out, icalcomponent* component) {
    const char* kind = icalcomponent_kind_to_string(icalcomponent_isa(component));
    out += "BEGIN:";
    out += kind;
    out += "\r\n";
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
        appendProperty(out, p);
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        appendComponent(out, c);
    out += "END:";
    out += kind;
    out += "\r\n";
}

namespace {

// The yearly event, made with libical, and where its properties change
// roles: the first that an override has of its own (DTSTART) and the first
// that it shares again (after SUMMARY). Its alarms are the series' own.
struct YearlyEvent {
    Component component;
    icalproperty* ownFrom = nullptr;
    icalproperty* sharedFrom = nullptr;
};

// The year the series of a birthday starts in.
int firstYear(const Birthday& b) { return b.year ? std::max(*b.year, earliestSeriesYear) : yearWhenUnknown; }

YearlyEvent yearlyEvent(const Birthday& b, icaltimetype stamp, const ExportSettings& settings) {
    icalcomponent* event = icalcomponent_new_vevent();
    YearlyEvent yearly{Component(event)};
    icalcomponent_add_property(event, icalproperty_new_uid(b.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    // The day the series gives, where the screen announces it too (29
    // February people on the 28th in common years).
    const SystemDate start = calendar::celebratedIn(b.day, b.month, static_cast<std::uint16_t>(firstYear(b)));
    yearly.ownFrom = dateProperty(ICAL_DTSTART_PROPERTY, start);
    icalcomponent_add_property(event, yearly.ownFrom);
    icalcomponent_add_property(event, dateProperty(ICAL_DTEND_PROPERTY, calendar::nextDay(start)));
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (b.month == 2 && b.day == 29) {
        rule.by_month[0] = 2;
        rule.by_month_day[0] = -1;
    }
    icalcomponent_add_property(event, icalproperty_new_rrule(rule));
    // "Geburtstag: Anna Schmidt": birthday: Anna Schmidt
    icalcomponent_add_property(event, icalproperty_new_summary(("Geburtstag: " + b.name).c_str()));
    if (b.year) {
        // "born on 17.06.1984"
        const std::string born = "Geboren am " + textutil::twoDigitText(b.day).str() + "." +
                                 textutil::twoDigitText(b.month).str() + "." + std::to_string(*b.year);
        yearly.sharedFrom = icalproperty_new_description(born.c_str());
        icalcomponent_add_property(event, yearly.sharedFrom);
    }
    icalproperty* transparent = icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT);
    if (yearly.sharedFrom == nullptr) yearly.sharedFrom = transparent;
    icalcomponent_add_property(event, transparent);
    // "Heute: Geburtstag von Anna Schmidt": today: Anna Schmidt's birthday
    addAlarms(event, b.name.empty() ? "Geburtstag" : "Geburtstag von " + b.name, settings);
    return yearly;
}

// An alarm as its text is written: the lines before its DESCRIPTION and
// after it (folded), and that line unfolded, which in an override ends in
// the age of its year.
struct AlarmText {
    std::string before;
    std::string line;
    std::string after;
};

// The alarms of the yearly event, in their order.
std::vector<AlarmText> alarmTexts(icalcomponent* event) {
    std::vector<AlarmText> alarms;
    for (icalcomponent* c = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        AlarmText& alarm = alarms.emplace_back();
        alarm.before = "BEGIN:VALARM\r\n";
        std::string* part = &alarm.before;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
            if (icalproperty_isa(p) == ICAL_DESCRIPTION_PROPERTY) {
                alarm.line = contentLine(p);
                part = &alarm.after;
            } else {
                appendProperty(*part, p);
            }
        }
        alarm.after += "END:VALARM\r\n";
    }
    return alarms;
}

void appendAlarms(std::string& out, const std::vector<AlarmText>& alarms) {
    for (const AlarmText& alarm : alarms) {
        out += alarm.before;
        appendLine(out, alarm.line);
        out += alarm.after;
    }
}

// The yearly event and, for today's year and the ten after it, an override
// with the age in its title where the age is 1 or more and the series has
// begun. An override is the yearly event's text with RECURRENCE-ID,
// DTSTART, DTEND and SUMMARY of its own in place of DTSTART, DTEND, RRULE
// and SUMMARY, the same UID, stamp, DESCRIPTION and TRANSP, and alarms at
// the series' moments that name the age.
std::string eventsText(const Birthday& b, const ExportSettings& settings, icaltimetype stamp) {
    const YearlyEvent yearly = yearlyEvent(b, stamp, settings);
    icalcomponent* event = yearly.component.get();
    std::string head = "BEGIN:VEVENT\r\n";
    std::string own;
    std::string shared;
    std::string* part = &head;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        if (p == yearly.ownFrom) part = &own;
        if (p == yearly.sharedFrom) part = &shared;
        appendProperty(*part, p);
    }
    std::vector<AlarmText> alarms = alarmTexts(event);
    std::string text;
    text.reserve((head.size() + shared.size() + 160 + 200 * alarms.size()) * (yearsOfAges + 2));
    text += head;
    text += own;
    text += shared;
    appendAlarms(text, alarms);
    text += "END:VEVENT\r\n";
    if (!b.year) return text;
    // The overrides' own lines, made with libical for the first of them; the
    // later ones differ only in the date at the end of the three date lines
    // and in the age at the end of the title and of the alarms' text.
    std::string since;
    std::string from;
    std::string until;
    std::string title;
    std::size_t ageDigits = 0;
    const auto newAge = [&](std::string& line, const std::string& number) {
        line.replace(line.size() - ageDigits, ageDigits, number);
    };
    for (int year = std::max<int>(settings.today.year, firstYear(b)); year <= settings.today.year + yearsOfAges;
         ++year) {
        const int age = year - *b.year;
        // The year checked before its day is made (moving 29 February to the
        // 28th never changes whether a year holds the day).
        if (age < 1 || !isCalendarYear(year, b.month, b.day)) continue;
        const SystemDate on = calendar::celebratedIn(b.day, b.month, static_cast<std::uint16_t>(year));
        const std::string number = std::to_string(age);
        if (title.empty()) {
            since = ownLine(dateProperty(ICAL_RECURRENCEID_PROPERTY, on));
            from = ownLine(dateProperty(ICAL_DTSTART_PROPERTY, on));
            until = ownLine(dateProperty(ICAL_DTEND_PROPERTY, calendar::nextDay(on)));
            // "Anna Schmidt wird 47": Anna Schmidt turns 47
            const std::string turns = (b.name.empty() ? "" : b.name + " ") + "wird " + number;
            title = ownLine(icalproperty_new_summary(turns.c_str()));
            // The series' alarms naming the title ("In einer Woche: Anna
            // Schmidt wird 47"): a text value is escaped character by
            // character, and the day's words hold nothing to escape, so the
            // title's escaped value follows them as it is.
            const std::string_view escaped = std::string_view(title).substr(title.find(':') + 1);
            const std::vector<int> days = alarmDaysOf(settings);
            for (std::size_t k = 0; k < alarms.size(); ++k)
                alarms[k].line = "DESCRIPTION:" + alarmWhen(days[k]) + std::string(escaped);
        } else {
            const std::string day = calendar::dateText(on);
            since.replace(since.size() - day.size(), day.size(), day);
            from.replace(from.size() - day.size(), day.size(), day);
            const std::string after = calendar::dateText(calendar::nextDay(on));
            until.replace(until.size() - after.size(), after.size(), after);
            newAge(title, number);
            for (AlarmText& alarm : alarms) newAge(alarm.line, number);
        }
        ageDigits = number.size();
        text += head;
        for (const std::string* line : {&since, &from, &until, &title}) appendLine(text, *line);
        text += shared;
        appendAlarms(text, alarms);
        text += "END:VEVENT\r\n";
    }
    return text;
}

std::string nameOf(const database::AddressRecord& record) {
    const Text name1 = database::textOf(record, record.name1);
    const Text name2 = database::textOf(record, record.name2);
    std::string name = textUtf8(name1.view());
    if (!name.empty() && !name2.empty()) name += " ";
    name += textUtf8(name2.view());
    return name;
}

// The VCALENDAR's lines before its events, made with libical once per export.
std::string calendarHeader() {
    ensureRoom(roomForAPerson);
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//zwrk-birthdays//Geburtstage//DE"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    std::string text;
    appendComponent(text, calendar.get());
    return text.substr(0, text.rfind("END:VCALENDAR\r\n"));
}

constexpr std::string_view calendarFooter = "END:VCALENDAR\r\n";

// Every record of a reminded person that a calendar can hold, with its
// UID, one at a time, in the file's order.
void forEachReminded(database::Database database,
                     const std::function<void(const database::AddressRecord&, std::string uid)>& each) {
    database::requireDatabase(database);
    const std::int16_t count = database.countRecords();
    UidRule uids;
    database::AddressRecord record{};
    for (std::int16_t n = 0; n < count; ++n) {
        database.readRecord(n, record);
        std::string uid = uids.next(record.serial.value(), n);
        const database::RecordDate& born = record.birthDate;
        if (record.remindFlag != 0 && isCalendarBirthday(born.day, born.month)) each(record, std::move(uid));
    }
}

// Every reminded person's events, one at a time, in the file's order.
void forEachPerson(database::Database database, const ExportSettings& settings,
                   const std::function<void(const Birthday&, const std::string& events)>& each) {
    // Made at the first person, once the database could be opened and
    // counted; the first call makes libical's UTC zone.
    std::optional<icaltimetype> stamp;
    forEachReminded(database, [&](const database::AddressRecord& record, std::string uid) {
        ensureRoom(roomForAPerson);
        if (!stamp) stamp = icaltime_from_timet_with_zone(settings.stamp, 0, icaltimezone_get_utc_timezone());
        const database::RecordDate& born = record.birthDate;
        Birthday birthday{std::move(uid), nameOf(record), born.day, born.month, std::nullopt};
        if (const int year = born.year.value(); year > 0 && isCalendarYear(year, born.month, born.day))
            birthday.year = year;
        each(birthday, eventsText(birthday, settings, *stamp));
    });
}

}  // namespace

std::string UidRule::next(std::int16_t serial, std::int16_t recordNumber) {
    const std::string prefix = "zwrk-birthdays-" + std::to_string(serial);
    const std::string suffix = "@" + std::string(uidDomain);
    const std::size_t bit = static_cast<std::uint16_t>(serial);
    if (serial != 0 && !taken_.test(bit)) {
        taken_.set(bit);
        return prefix + suffix;
    }
    return prefix + "-" + std::to_string(recordNumber) + suffix;
}

bool isCalendarYear(int year, int month, int day) {
    return year >= 1 && (year < 9999 || (year == 9999 && !(month == 12 && day == 31)));
}

std::string foldedLine(std::string_view line) {
    std::string out;
    appendLine(out, line);
    out.resize(out.size() - 2);
    return out;
}

void forEachCalendarEvent(database::Database database, const ExportSettings& settings,
                          const std::function<void(const CalendarEvent&)>& each) {
    const std::string header = calendarHeader();
    forEachPerson(database, settings, [&](const Birthday& b, const std::string& events) {
        each({b.uid, b.name, header + events + std::string(calendarFooter)});
    });
}

void forEachCalendarUid(database::Database database, const std::function<void(const std::string& uid)>& each) {
    forEachReminded(database, [&](const database::AddressRecord&, const std::string& uid) { each(uid); });
}

void writeCalendar(database::Database database, const ExportSettings& settings,
                   const std::function<void(std::string_view)>& write) {
    // Nothing at all when the database cannot be opened or counted.
    bool begun = false;
    const auto begin = [&] {
        if (!begun) write(calendarHeader());
        begun = true;
    };
    forEachPerson(database, settings, [&](const Birthday&, const std::string& events) {
        begin();
        write(events);
    });
    begin();
    write(calendarFooter);
}

}  // namespace zwrk::exporting
