// SPDX-License-Identifier: MIT
// --ics: which records become events, their UIDs, and the file libical writes.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/stopped_run.hpp"
#include "database/file_access.hpp"
#include "export/calendar_export.hpp"
#include "reminder/notices.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::exporting {
namespace {

using testing::Person;

TEST(CalendarExport, TheUidNamesThePersonAndTheDayAndNothingElse) {
    const database::AddressRecord base = testing::makeRecord({"J\x81rgen", "M\x81ller", 15, 6, 1986});
    const std::string uid = uidOf(base);
    EXPECT_TRUE(std::regex_match(uid, std::regex("[0-9a-f]{16}@zwrk-birthdays"))) << uid;
    EXPECT_EQ(uidOf(base), uid) << "the same record, the same UID";

    database::AddressRecord other = base;
    testing::storeText(other.note, "eine Notiz");
    testing::storeText(other.text1, "Stra\xE1" "e 1");
    other.remindFlag = 7;
    EXPECT_EQ(uidOf(other), uid) << "fields that do not name the person";

    std::vector<database::AddressRecord> changed(7, base);
    changed[0].serial.set(2);
    testing::storeText(changed[1].name1, "Juergen");
    testing::storeText(changed[2].name2, "Mueller");
    changed[3].birthDate.day = 16;
    changed[4].birthDate.month = 7;
    changed[5].birthDate.year.set(1987);
    // The same characters split differently between the two names.
    testing::storeText(changed[6].name1, "J\x81rgen M");
    testing::storeText(changed[6].name2, "\x81ller");
    for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(uidOf(changed[i]), uid) << i;
}

class Export : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
    database::SystemFiles files;
};

TEST_F(Export, EveryRemindedBirthdayOfTheCalendarInTheFilesOrder) {
    Person quiet{"Frieda", "Stumm", 15, 6, 1970};
    quiet.remindFlag = 0;
    testing::writeDatabase(dir / "zwrk1_2.dat",
                           std::vector<Person>{{"Ren\x82", "Wei\xE1", 31, 12, 1999},
                                               quiet,
                                               {"\x8Enne", "K\x94hler", 29, 2, 1996},
                                               {"Kein", "Tag", 31, 4, 1980},
                                               {"Auch", "Keiner", 30, 2, 1980},
                                               {"Null", "Null", 0, 0, 1980},
                                               {"", "Nachname", 1, 1, 0},
                                               {"Ren\x82", "Wei\xE1", 31, 12, 1999}});
    const std::vector<Birthday> birthdays = remindedBirthdays(files);
    ASSERT_EQ(birthdays.size(), 4u);
    EXPECT_EQ(birthdays[0].name, "Ren\u00E9 Wei\u00DF");
    EXPECT_EQ(birthdays[1].name, "\u00C4nne K\u00F6hler");
    EXPECT_EQ(birthdays[1].day, 29);
    EXPECT_EQ(birthdays[2].name, "Nachname");
    EXPECT_EQ(birthdays[2].year, 0);
    EXPECT_EQ(birthdays[3].name, birthdays[0].name);
    // Two records alike: the second UID is the first with "-2".
    std::string second = birthdays[0].uid;
    second.insert(second.find('@'), "-2");
    EXPECT_EQ(birthdays[3].uid, second);
}

TEST_F(Export, WithoutADatabaseItStopsAsARunDoes) {
    EXPECT_THROW((void)calendarOf(files, 0), StoppedRun);
}

TEST(CalendarExport, TheFileLibicalWrites) {
    const std::vector<Birthday> birthdays = {
        {"0123456789abcdef@zwrk-birthdays", "\u00C4nne K\u00F6hler", 29, 2, 1997},  // a stored leap day of a common year
        {"fedcba9876543210@zwrk-birthdays", "Ohne Jahr", 24, 12, 0},
    };
    const std::string alarms = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Geburtstag: \u00C4nne K\u00F6hler\r\n";
    std::string expected =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zwrk-birthdays//Geburtstage//DE\r\nCALSCALE:GREGORIAN\r\n"
        "BEGIN:VEVENT\r\nUID:0123456789abcdef@zwrk-birthdays\r\nDTSTAMP:20261223T101500Z\r\n"
        "DTSTART;VALUE=DATE:19970228\r\nRRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\n"
        "SUMMARY:Geburtstag: \u00C4nne K\u00F6hler\r\nDESCRIPTION:Geboren am 29.02.1997\r\nTRANSP:TRANSPARENT\r\n";
    for (const char* trigger : {"-P1W", "-P2D", "-P1D", "PT0S"})
        expected += alarms + "TRIGGER:" + trigger + "\r\nEND:VALARM\r\n";
    expected += "END:VEVENT\r\n";
    const std::string text = calendarText(birthdays, 1798020900);  // 2026-12-23 10:15:00 UTC
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    // No year: a start in 2000, no DESCRIPTION.
    const std::string rest = text.substr(expected.size());
    EXPECT_EQ(rest.substr(0, rest.find("BEGIN:VALARM")),
              "BEGIN:VEVENT\r\nUID:fedcba9876543210@zwrk-birthdays\r\nDTSTAMP:20261223T101500Z\r\n"
              "DTSTART;VALUE=DATE:20001224\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Geburtstag: Ohne Jahr\r\n"
              "TRANSP:TRANSPARENT\r\n");
    EXPECT_TRUE(rest.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
}

}  // namespace
}  // namespace zwrk::exporting
