// SPDX-License-Identifier: MIT
// The export's event against the server's copy: what counts as a change,
// and what an update keeps of what the clients added, in the shapes real
// clients write (Thunderbird's X-MOZ- properties, RFC 9074's alarm UIDs,
// acknowledgements and snoozes).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caldav/event_content.hpp"

namespace zwrk::caldav {
namespace {

// The two alarms of an event as the export writes them.
constexpr std::string_view ourAlarms =
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Geburtstag: Anna\r\nTRIGGER:-P6DT15H\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Geburtstag: Anna\r\nTRIGGER:PT9H\r\nEND:VALARM\r\n";

// One person's events as the export writes them: the series and the
// override of 2027, with `extra` lines in the series' event.
std::string event(std::string_view summary = "Geburtstag: J\xC3\xBCrgen M\xC3\xBCller", std::string_view extra = "",
                  std::string_view alarms = ourAlarms) {
    const std::string head = "BEGIN:VEVENT\r\nUID:zwrk-birthdays-1@zettelwerk.invalid\r\nDTSTAMP:20261224T071842Z\r\n";
    const std::string shared =
        "DESCRIPTION:Geboren am 15.06.1980\r\nTRANSP:TRANSPARENT\r\n" + std::string(alarms) + "END:VEVENT\r\n";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zwrk-birthdays//Geburtstage//DE\r\nCALSCALE:GREGORIAN\r\n" +
           head + "DTSTART;VALUE=DATE:19800615\r\nDTEND;VALUE=DATE:19800616\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:" +
           std::string(summary) + "\r\n" + std::string(extra) + shared + head +
           "RECURRENCE-ID;VALUE=DATE:20270615\r\nDTSTART;VALUE=DATE:20270615\r\nDTEND;VALUE=DATE:20270616\r\n"
           "SUMMARY:J\xC3\xBCrgen M\xC3\xBCller wird 47\r\n" +
           shared + "END:VCALENDAR\r\n";
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The same in every occurrence.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An RFC 9074 client's work on the first alarm of the series: its UID and
// acknowledgement, and a snooze alarm that points at it.
constexpr std::string_view acknowledged =
    "TRIGGER:-P6DT15H\r\nUID:E4C2A8F0-7B1D-4C3E-9A5F-2D8B6C1E0F37\r\n"
    "X-WR-ALARMUID:E4C2A8F0-7B1D-4C3E-9A5F-2D8B6C1E0F37\r\nACKNOWLEDGED:20270608T070512Z\r\n";
constexpr std::string_view snooze =
    "BEGIN:VALARM\r\nUID:9B1F7C3A-2E4D-4F6A-8B0C-1D2E3F4A5B6C\r\nX-WR-ALARMUID:9B1F7C3A-2E4D-4F6A-8B0C-1D2E3F4A5B6C\r\n"
    "TRIGGER;VALUE=DATE-TIME:20270608T071500Z\r\nRELATED-TO;RELTYPE=SNOOZE:E4C2A8F0-7B1D-4C3E-9A5F-2D8B6C1E0F37\r\n"
    "ACTION:DISPLAY\r\nDESCRIPTION:Geburtstag: Anna\r\nEND:VALARM\r\n";
// Thunderbird's, in the series' event: the last acknowledgement and a
// snoozed occurrence.
constexpr std::string_view thunderbird =
    "X-MOZ-LASTACK:20270608T070000Z\r\nX-MOZ-SNOOZE-TIME-1781474400000000:20270608T071500Z\r\n";

// The series' first alarm as an RFC 9074 client leaves it, with the snooze.
std::string withRfc9074(std::string text) {
    text = replaced(text, "TRIGGER:-P6DT15H\r\n", acknowledged);
    const std::size_t end = text.find("END:VEVENT\r\n");
    return text.insert(end, snooze);
}

TEST(SameContent, OnlyWhatTheEventSaysCounts) {
    const std::string ours = event();
    struct Row {
        const char* why;
        std::string remote;
        bool same;
    };
    const Row rows[] = {
        {"the same text", ours, true},
        {"another DTSTAMP", replacedAll(ours, "DTSTAMP:20261224T071842Z", "DTSTAMP:20270101T000000Z"), true},
        {"no DTSTAMP", replacedAll(ours, "DTSTAMP:20261224T071842Z\r\n", ""), true},
        {"folded elsewhere", replaced(ours, "SUMMARY:Geburtstag: J", "SUMMARY:Geb\r\n urtstag: J"), true},
        {"folded with a tab", replaced(ours, "SUMMARY:Geburtstag: J", "SUMMARY:Geb\r\n\turtstag: J"), true},
        {"LF line ends", replacedAll(ours, "\r\n", "\n"), true},
        {"the lines in another order",
         replaced(ours, "DTEND;VALUE=DATE:19800616\r\nRRULE:FREQ=YEARLY\r\n",
                  "RRULE:FREQ=YEARLY\r\nDTEND;VALUE=DATE:19800616\r\n"),
         true},
        {"the events in another order",
         [&] {
             const std::size_t second = ours.find("BEGIN:VEVENT", ours.find("END:VEVENT"));
             const std::size_t first = ours.find("BEGIN:VEVENT");
             const std::size_t end = ours.find("END:VCALENDAR");
             return ours.substr(0, first) + ours.substr(second, end - second) + ours.substr(first, second - first) +
                    ours.substr(end);
         }(),
         true},
        {"a week as seven days", replacedAll(ours, "TRIGGER:-P6DT15H", "TRIGGER:-PT159H"), true},
        {"the default RELATED=START", replacedAll(ours, "TRIGGER:PT9H", "TRIGGER;RELATED=START:PT540M"), true},
        {"the duration as a parameter", replacedAll(ours, "TRIGGER:PT9H", "TRIGGER;VALUE=DURATION:PT9H"), true},
        {"names in small letters", replaced(ours, "DTSTART;VALUE=DATE", "dtstart;value=DATE"), true},
        {"the rule's parts in small letters", replaced(ours, "FREQ=YEARLY", "freq=yearly"), true},
        {"the server's own marks",
         replaced(ours, "RRULE",
                  "X-RADICALE-NAME:x.ics\r\nLAST-MODIFIED:20270101T000000Z\r\nCREATED:20270101T000000Z\r\nSEQUENCE:"
                  "3\r\nRRULE"),
         true},
        {"another PRODID", replaced(ours, "PRODID:-//zwrk-birthdays//Geburtstage//DE", "PRODID:-//Server//EN"), true},
        {"an RFC 9074 client's acknowledgement and snooze", withRfc9074(ours), true},
        {"Thunderbird's acknowledgement and snooze",
         replaced(ours, "RRULE:FREQ=YEARLY\r\n", std::string("RRULE:FREQ=YEARLY\r\n") + std::string(thunderbird)),
         true},
        {"a CLASS a client added",
         replacedAll(ours, "TRANSP:TRANSPARENT\r\n", "TRANSP:TRANSPARENT\r\nCLASS:PUBLIC\r\n"), true},
        {"another name", event("Geburtstag: J\xC3\xBCrgen M\xC3\xBCller-L\xC3\274denscheidt"), false},
        {"a name's case", event("Geburtstag: J\xC3\xBCrgen m\xC3\xBCller"), false},
        {"another date", replaced(ours, "19800615", "19800616"), false},
        {"another value", replaced(ours, "TRANSP:TRANSPARENT", "TRANSP:OPAQUE"), false},
        {"another alarm time", replaced(ours, "-P6DT15H", "-P6DT14H"), false},
        {"an alarm from the end", replaced(ours, "TRIGGER:PT9H", "TRIGGER;RELATED=END:PT9H"), false},
        {"an alarm less",
         replaced(ours,
                  "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Geburtstag: Anna\r\nTRIGGER:PT9H\r\nEND:VALARM\r\n",
                  ""),
         false},
        {"an alarm more, not a snooze",
         replaced(ours, "END:VEVENT",
                  "BEGIN:VALARM\r\nRELATED-TO;RELTYPE=PARENT:x\r\nTRIGGER:PT0S\r\nEND:VALARM\r\nEND:VEVENT"),
         false},
        {"an acknowledgement of the event, not of an alarm",
         replaced(ours, "RRULE", "ACKNOWLEDGED:20270608T070512Z\r\nRRULE"), false},
        {"a CLASS of an alarm", replaced(ours, "TRIGGER:PT9H", "TRIGGER:PT9H\r\nCLASS:PUBLIC"), false},
        {"another UID of the event", replaced(ours, "UID:zwrk-birthdays-1@", "UID:zwrk-birthdays-2@"), false},
        {"a description the export no longer writes", replaced(ours, "RRULE", "LOCATION:Bonn\r\nRRULE"), false},
        {"a year's override more",
         replaced(ours, "END:VCALENDAR",
                  "BEGIN:VEVENT\r\nUID:zwrk-birthdays-1@zettelwerk.invalid\r\n"
                  "RECURRENCE-ID;VALUE=DATE:20280615\r\nEND:VEVENT\r\nEND:VCALENDAR"),
         false},
        {"a line libical cannot read", replaced(ours, "RRULE", "DTSTART:gestern\r\nRRULE"), false},
        {"a component of a name libical has none for",
         replaced(ours, "END:VEVENT", "BEGIN:VWIDGET\r\nX-A:1\r\nEND:VWIDGET\r\nEND:VEVENT"), false},
        {"a component cut off", ours.substr(0, ours.find("END:VEVENT")), false},
        {"an END before any BEGIN", "END:VEVENT\r\n" + ours, false},
        {"an END before any BEGIN, as libical reads it", "end \t;X=1:VEVENT\r\n" + ours, false},
        {"a text after the calendar", ours + "END:VCALENDAR\r\n", false},
        {"nested deeper than any event of ours",
         [&] {
             std::string nested;
             for (int level = 0; level < 7; ++level) nested = "BEGIN:VALARM\r\n" + nested + "END:VALARM\r\n";
             return replaced(ours, "END:VEVENT", nested + "END:VEVENT");
         }(),
         false},
        {"two calendars", ours + ours, false},
        {"no calendar", replacedAll(replacedAll(ours, "BEGIN:VCALENDAR\r\n", ""), "END:VCALENDAR\r\n", ""), false},
        {"a NUL byte", replaced(ours, "Geburtstag: J", std::string("Geburtstag: \0J", 14)), false},
        {"larger than any event of ours",
         replaced(ours, "RRULE", "X-PAD:" + std::string(1024 * 1024, 'x') + "\r\nRRULE"), false},
        {"more components than any event of ours",
         [&] {
             std::string alarms;
             for (int i = 0; i < 1000; ++i) alarms += snooze;
             return replaced(ours, "END:VEVENT", alarms + "END:VEVENT");
         }(),
         false},
        {"empty", "", false},
    };
    // Nothing of libical's own on standard error, whatever the copy holds.
    ::testing::internal::CaptureStderr();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(sameContent(ours, row.remote), row.same);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // An X- property the export writes counts like any other.
    const std::string marked = event("Geburtstag: A", "X-ZWRK-AGE:40\r\n");
    EXPECT_FALSE(sameContent(marked, event("Geburtstag: A", "X-ZWRK-AGE:41\r\n")));
    EXPECT_FALSE(sameContent(marked, event("Geburtstag: A")));
}

TEST(WithClientAdditions, AnUpdateKeepsWhatTheClientsAdded) {
    // Our new title against the server's copy of the old one, which the
    // clients worked on: in the series and in the override of 2027.
    const std::string ours = event("Geburtstag: Anna Schmidt");
    std::string theirs = withRfc9074(event("Geburtstag: Anna", std::string(thunderbird) + "CLASS:PUBLIC\r\n"));
    theirs = replaced(theirs, "SUMMARY:J\xC3\xBCrgen M\xC3\xBCller wird 47\r\n",
                      "SUMMARY:J\xC3\xBCrgen M\xC3\xBCller wird 47\r\nX-MOZ-LASTACK:20270615T070000Z\r\n");
    const std::string updated = withClientAdditions(ours, theirs);
    EXPECT_TRUE(sameContent(ours, updated));
    EXPECT_FALSE(sameContent(theirs, updated));
    // Every line the clients added, once, and where they put it.
    const std::size_t override = updated.find("BEGIN:VEVENT", updated.find("END:VEVENT"));
    ASSERT_NE(override, std::string::npos);
    for (const std::string_view line :
         {"X-MOZ-LASTACK:20270608T070000Z\r\n", "X-MOZ-SNOOZE-TIME-1781474400000000:20270608T071500Z\r\n",
          "CLASS:PUBLIC\r\n", "ACKNOWLEDGED:20270608T070512Z\r\n",
          "RELATED-TO;RELTYPE=SNOOZE:E4C2A8F0-7B1D-4C3E-9A5F-2D8B6C1E0F37\r\n"}) {
        SCOPED_TRACE(line);
        EXPECT_LT(updated.find(line), override);
        EXPECT_EQ(updated.find(line, updated.find(line) + 1), std::string::npos);
    }
    EXPECT_GT(updated.find("X-MOZ-LASTACK:20270615T070000Z\r\n"), override);
    // The acknowledgement stays in the alarm it belongs to, the series'
    // properties before its alarms, the snooze in the series' event.
    const std::size_t alarm = updated.find("TRIGGER:-P6DT15H\r\n");
    EXPECT_LT(alarm, updated.find("ACKNOWLEDGED:"));
    EXPECT_LT(updated.find("ACKNOWLEDGED:"), updated.find("END:VALARM", alarm));
    EXPECT_LT(updated.find("X-MOZ-LASTACK:20270608"), updated.find("BEGIN:VALARM"));
    EXPECT_LT(updated.find("RELTYPE=SNOOZE"), updated.find("END:VEVENT"));
    // The text is ours with those lines put in.
    std::string without = updated;
    for (const std::string_view line : {thunderbird, std::string_view("CLASS:PUBLIC\r\n"), snooze,
                                        std::string_view("X-MOZ-LASTACK:20270615T070000Z\r\n")})
        without = replaced(without, line, "");
    EXPECT_EQ(replaced(without, acknowledged, "TRIGGER:-P6DT15H\r\n"), ours);
}

TEST(WithClientAdditions, WhatNoLongerFitsIsLeftOut) {
    const std::string theirs = withRfc9074(event("Geburtstag: Anna", thunderbird));
    struct Row {
        const char* why;
        std::string ours;
        std::vector<std::string_view> kept;
        std::vector<std::string_view> gone;
    };
    const Row rows[] = {
        {"the alarm's time changed: its acknowledgement and snooze go, the event's marks stay",
         event("Geburtstag: Anna", "", replaced(std::string(ourAlarms), "-P6DT15H", "-P6DT16H")),
         {"X-MOZ-LASTACK:"},
         {"ACKNOWLEDGED:", "RELTYPE=SNOOZE", "X-WR-ALARMUID:"}},
        {"the year's override is no longer written",
         replaced(event("Geburtstag: Anna"), "RECURRENCE-ID;VALUE=DATE:20270615", "RECURRENCE-ID;VALUE=DATE:20280615"),
         {"ACKNOWLEDGED:"},
         {}},
        {"the export writes an X- property of that name itself",
         event("Geburtstag: Anna", "X-MOZ-LASTACK:19700101T000000Z\r\n"),
         {"X-MOZ-LASTACK:19700101T000000Z", "ACKNOWLEDGED:"},
         {"X-MOZ-LASTACK:20270608T070000Z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string updated = withClientAdditions(row.ours, theirs);
        EXPECT_TRUE(sameContent(row.ours, updated));
        for (const std::string_view line : row.kept) EXPECT_NE(updated.find(line), std::string::npos) << line;
        for (const std::string_view line : row.gone) EXPECT_EQ(updated.find(line), std::string::npos) << line;
    }
    // A snooze alarm with a component inside is none to keep.
    const std::string nested =
        replaced(theirs, "RELATED-TO;RELTYPE=SNOOZE", "BEGIN:VWIDGET\r\nEND:VWIDGET\r\nRELATED-TO;RELTYPE=SNOOZE");
    const std::string updated = withClientAdditions(event("Geburtstag: Anna Schmidt"), nested);
    EXPECT_NE(updated.find("ACKNOWLEDGED:"), std::string::npos);
    EXPECT_EQ(updated.find("RELTYPE=SNOOZE"), std::string::npos);
    // A copy that cannot be read gives nothing to keep.
    const std::string ours = event("Geburtstag: Anna");
    for (const std::string& unreadable :
         {std::string(), replaced(theirs, "RRULE", "DTSTART:gestern\r\nRRULE"), theirs.substr(0, 200)})
        EXPECT_EQ(withClientAdditions(ours, unreadable), ours);
}

TEST(NameOfRemote, TheRemovedPersonsNameComesFromTheSummary) {
    EXPECT_EQ(nameOfRemote(event()), "J\xC3\xBCrgen M\xC3\xBCller");
    EXPECT_EQ(nameOfRemote(event("Geburtstag: M\xC3\xBCller\\, J\\;\\\\rgen")), "M\xC3\xBCller, J;\\rgen");
    EXPECT_EQ(nameOfRemote(event("Party")), "Party");
    EXPECT_EQ(nameOfRemote("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"), "");
    EXPECT_EQ(nameOfRemote(""), "");
    // A year's override first: the series names the person.
    const std::string years =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nRECURRENCE-ID;VALUE=DATE:20270615\r\nSUMMARY:Anna wird 47\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:Geburtstag: Anna\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(nameOfRemote(years), "Anna");
    EXPECT_EQ(nameOfRemote(replaced(years, "BEGIN:VEVENT\r\nSUMMARY:Geburtstag: Anna\r\nEND:VEVENT\r\n", "")),
              "Anna wird 47");
    // Nested no deeper than an event may be, or deeper: not read at all.
    for (const int levels : {6, 7}) {
        std::string nested;
        for (int level = 0; level < levels; ++level) nested = "BEGIN:VALARM\r\n" + nested + "END:VALARM\r\n";
        EXPECT_EQ(
            nameOfRemote(replaced(years, "SUMMARY:Geburtstag: Anna\r\n", "SUMMARY:Geburtstag: Anna\r\n" + nested)),
            levels == 6 ? "Anna" : "")
            << levels;
    }
    // A line libical cannot read does not hide the name.
    EXPECT_EQ(nameOfRemote(replaced(years, "SUMMARY:Geburtstag", "DTSTART:gestern\r\nSUMMARY:Geburtstag")), "Anna");
}

}  // namespace
}  // namespace zwrk::caldav
