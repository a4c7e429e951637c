// SPDX-License-Identifier: MIT
// --ics: which records become events, their UIDs, dates, alarms and ages,
// the folding of every line, and the streaming from record to event.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/cp850.hpp"
#include "database/database_file.hpp"
#include "database/database_missing.hpp"
#include "database/file_access.hpp"
#include "export/calendar_export.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::exporting {
namespace {

using testing::Person;
using testing::storeNumber;

// Is `bytes` whole UTF-8 sequences only?
bool isWholeUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The tests run from the highest lead downwards, so the first one that holds gives the
        // length. 0x80 to 0xBF, a continuation byte where a lead belongs, gives 0 and fails below.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        // The length is held against the end before the loop reads on, so a sequence cut off at
        // the end of `bytes` fails without a read past it.
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The logical lines of an iCalendar text, after checking its folding: every
// line ends with CRLF and holds at most 75 octets, a continuation starts with
// one space, and no line break falls inside a UTF-8 sequence.
std::vector<std::string> unfoldedLines(const std::string& text) {
    std::vector<std::string> logical;
    // EXPECT, not ASSERT, throughout: ASSERT returns without a value, which a function with a
    // result can't do. Reading goes on after a failure.
    EXPECT_TRUE(text.ends_with("\r\n"));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // A rest without CRLF is left out of the result; the check on the end of the text has
        // reported it by then.
        if (end == std::string::npos) break;
        std::string_view line(text.data() + at, end - at);
        at = end + 2;
        // Measured before the leading space goes, since that space counts towards the 75: a full
        // continuation is the space and 74 octets.
        EXPECT_LE(line.size(), 75u) << line;
        // The search took the first CRLF, so what can still be in the line is a lone CR or LF, as
        // in "a\nb\r\n" or "a\r\r\n".
        EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << "a stray line end in " << line;
        const bool continuation = line.starts_with(' ');
        if (continuation) line.remove_prefix(1);
        EXPECT_FALSE(line.empty()) << "an empty line";
        // Each physical line is checked by itself. Joined again, the two halves of a split
        // character would be whole and the bad fold would no longer show.
        EXPECT_TRUE(isWholeUtf8(line)) << "a fold inside a UTF-8 sequence: " << line;
        if (continuation && !logical.empty())
            logical.back() += line;
        else
            logical.emplace_back(line);
    }
    return logical;
}

// The values of every line named `name` (without parameters).
std::vector<std::string> valuesOf(const std::vector<std::string>& lines, std::string_view name) {
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        // The first colon parts name and value, so later ones stay in the value:
        // "SUMMARY:Geburtstag: Anna" gives "Geburtstag: Anna".
        const std::size_t colon = line.find(':');
        const std::string head = line.substr(0, colon);
        // Parameters are cut off at the first semicolon: "DTSTART;VALUE=DATE:19840617" counts as
        // DTSTART with the value 19840617. Values come in the order of the text, and lines inside
        // an alarm count too, so DESCRIPTION yields an event's own text followed by those of its
        // alarms.
        if (head.substr(0, head.find(';')) == name) values.push_back(line.substr(colon + 1));
    }
    return values;
}

// The alarm days are left at their default, which the tests below expect to be 7, 2, 1 and 0 days
// before. The time stamp lies on the day before `today`, so a DTSTAMP taken from the wrong one of
// the two would show.
const ExportSettings onChristmasEve{{2026, 12, 24, 4}, 540, 1798020900};  // 2026-12-23 10:15:00 UTC

// Gives each test an empty directory of its own as the working directory. A test calls write() to
// put a database there and exported() to collect the events; a second write() replaces the records
// for the next export.
class Export : public ::testing::Test {
protected:
    std::vector<CalendarEvent> exported(const ExportSettings& settings = onChristmasEve) {
        std::vector<CalendarEvent> events;
        // The callback gets a reference, so each event is copied into the vector to be looked at
        // after the run.
        forEachCalendarEvent(files, settings, [&](const CalendarEvent& e) { events.push_back(e); });
        return events;
    }
    void write(const std::vector<database::AddressRecord>& records) {
        testing::writeDatabase(dir / "zwrk1_2.dat", records);
    }
    void write(const std::vector<Person>& people) { testing::writeDatabase(dir / "zwrk1_2.dat", people); }

    // The order of these members matters: `inDir` takes its path from `dir`, so `dir` must be
    // built first, and on the way out the working directory is given up before the directory
    // itself.
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
    database::SystemFiles files;
};

TEST(UidRule, TheSerialOrTheSerialAndThePlaceForZeroAndRepeats) {
    // One rule object serves all rows, because it remembers the serials it has seen. The rows
    // therefore depend on their order: 7 is plain at record 0, and at record 2 it is a repeat and
    // becomes 7-2. Zero gets its place even the first time. A negative serial keeps its sign after
    // the hyphen, hence the two hyphens in "--7".
    UidRule rule;
    const struct {
        std::int16_t serial;
        std::int16_t record;
        const char* uid;
    } rows[] = {
        {7, 0, "zwrk-birthdays-7@zettelwerk.invalid"},
        {0, 1, "zwrk-birthdays-0-1@zettelwerk.invalid"},
        {7, 2, "zwrk-birthdays-7-2@zettelwerk.invalid"},
        {0, 3, "zwrk-birthdays-0-3@zettelwerk.invalid"},
        {-7, 4, "zwrk-birthdays--7@zettelwerk.invalid"},
        {32767, 5, "zwrk-birthdays-32767@zettelwerk.invalid"},
        {-32768, 6, "zwrk-birthdays--32768@zettelwerk.invalid"},
        {-32768, 7, "zwrk-birthdays--32768-7@zettelwerk.invalid"},
        {8, 8, "zwrk-birthdays-8@zettelwerk.invalid"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(rule.next(row.serial, row.record), row.uid) << row.serial << " " << row.record;
}

TEST_F(Export, TheUidFollowsTheRecordThroughCorrectedNamesAndDates) {
    database::AddressRecord anna = testing::makeRecord({"Anna", "M\x81ller", 17, 6, 1984});
    storeNumber(anna.serial, 12);
    database::AddressRecord bernd = testing::makeRecord({"Bernd", "Bauer", 3, 3, 1950});
    storeNumber(bernd.serial, 13);
    write({anna, bernd});
    const std::vector<CalendarEvent> before = exported();
    // The second umlaut is written in octal because a hex escape takes in every hex digit after
    // it: "\x81denscheidt" would read "81de" as one number. An octal escape ends after three
    // digits.
    testing::storeText(anna.name2, "M\x81ller-L\201denscheidt");
    // Day, month and year all change along with the name; the serial 12 is the one thing that ties
    // the new record to the old event.
    anna.birthDate = {18, 7, {}};
    storeNumber(anna.birthDate.year, 1985);
    write({anna, bernd});
    const std::vector<CalendarEvent> after = exported();
    // The sizes are asserted, not just expected, since the lines below index into both vectors.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].uid, "zwrk-birthdays-12@zettelwerk.invalid");
    EXPECT_EQ(after[0].uid, before[0].uid);
    EXPECT_EQ(after[1].uid, before[1].uid);
    EXPECT_EQ(after[0].name, "Anna M\u00FCller-L\u00FCdenscheidt");
    const std::vector<std::string> lines = unfoldedLines(after[0].text);
    EXPECT_EQ(valuesOf(lines, "UID"), std::vector<std::string>(12, after[0].uid)) << "the series and 11 overrides";
    EXPECT_EQ(valuesOf(lines, "DTSTART")[0], "19850718");
    // Bernd's record was not touched, so his whole text must be the same to the byte, not just his
    // UID.
    EXPECT_EQ(after[1].text, before[1].text);
}

TEST_F(Export, RepeatedAndZeroSerialsGiveDistinctUidsThatStayFromRunToRun) {
    std::vector<database::AddressRecord> records;
    // The serials stand at places 0 to 6. 5 and 6 come plain at their first use, at places 0 and
    // 4, and with the place at each later one; 0 has the place both times.
    for (const std::int16_t serial : {5, 0, 5, 0, 6, 5, 6}) {
        records.push_back(testing::makeRecord({"Gleich", "Name", 1, 2, 1990}));
        storeNumber(records.back().serial, serial);
    }
    records[3].remindFlag = 0;  // holds its place, gets no event
    write(records);
    const std::vector<CalendarEvent> first = exported();
    std::vector<std::string> uids;
    for (const CalendarEvent& e : first) uids.push_back(e.uid);
    // Six UIDs for seven records: 0-3 is absent, as record 3 has no reminder. The places after it
    // don't move up, so the last two are still 5-5 and 6-6.
    EXPECT_EQ(uids, (std::vector<std::string>{
                        "zwrk-birthdays-5@zettelwerk.invalid", "zwrk-birthdays-0-1@zettelwerk.invalid",
                        "zwrk-birthdays-5-2@zettelwerk.invalid", "zwrk-birthdays-6@zettelwerk.invalid",
                        "zwrk-birthdays-5-5@zettelwerk.invalid", "zwrk-birthdays-6-6@zettelwerk.invalid"}));
    const std::vector<CalendarEvent> second = exported();
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].text, first[i].text) << i;
}

TEST_F(Export, EveryRemindedBirthdayOfTheCalendarInTheFilesOrder) {
    // Frieda has a valid date and is left out for her flag alone; the three after Änne have their
    // reminder but a day that no year has.
    Person quiet{"Frieda", "Stumm", 15, 6, 1970};
    quiet.remindFlag = 0;
    write(std::vector<Person>{{"Ren\x82", "Wei\xE1", 31, 12, 1999},
                              quiet,
                              {"\x8Enne", "K\x94hler", 29, 2, 1996},
                              {"Kein", "Tag", 31, 4, 1980},
                              {"Auch", "Keiner", 30, 2, 1980},
                              {"Null", "Null", 0, 0, 1980},
                              {"", "Nachname", 1, 1, 0}});
    std::vector<std::string> names;
    for (const CalendarEvent& e : exported()) names.push_back(e.name);
    // The names come out in UTF-8 from the CP850 bytes of the records. 29 February counts as a
    // birthday, a year of 0 doesn't keep a record out, and an empty first name leaves no space
    // before "Nachname".
    EXPECT_EQ(names, (std::vector<std::string>{"Ren\u00E9 Wei\u00DF", "\u00C4nne K\u00F6hler", "Nachname"}));
}

// No write() comes first, so the directory holds no database.
TEST_F(Export, WithoutADatabaseItStopsAsARunDoes) { EXPECT_THROW((void)exported(), database::DatabaseMissing); }

TEST_F(Export, EachEventIsHandedOverBeforeTheNextRecordIsRead) {
    write(std::vector<Person>{{"Erste", "Person", 1, 1, 1980}, {"Zweite", "Person", 2, 2, 1980}});
    std::vector<std::string> handed;
    // Cut the file after the first event: the second record's read fails, so
    // it had not been read when the first event came.
    EXPECT_THROW(forEachCalendarEvent(files, onChristmasEve,
                                      [&](const CalendarEvent& e) {
                                          handed.push_back(e.name);
                                          // Exactly one record is left, so the first stays whole.
                                          // A reader that had fetched both records at the start
                                          // would hand over "Zweite Person" too and throw nothing.
                                          std::filesystem::resize_file(dir / "zwrk1_2.dat", database::recordSize);
                                      }),
                 database::RunTimeError);
    EXPECT_EQ(handed, std::vector<std::string>{"Erste Person"});
}

TEST_F(Export, TheCalendarIsTheHeaderEachPersonsEventsAndTheFooter) {
    write(std::vector<Person>{{"Erste", "Person", 1, 1, 1980}, {"Ohne", "Jahr", 2, 2, 0}});
    std::string whole;
    // The pieces are simply joined: where one ends and the next begins is not part of what is
    // tested.
    writeCalendar(files, onChristmasEve, [&](std::string_view piece) { whole += piece; });
    const std::string header =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zwrk-birthdays//Geburtstage//DE\r\nCALSCALE:GREGORIAN\r\n";
    const std::string footer = "END:VCALENDAR\r\n";
    std::string assembled = header;
    // The text of a single event is a complete calendar of its own. Header and footer are checked,
    // then cut off, so that what is left are the VEVENT blocks that the whole calendar must hold
    // in the same order.
    for (const CalendarEvent& e : exported()) {
        ASSERT_TRUE(e.text.starts_with(header + "BEGIN:VEVENT\r\n"));
        ASSERT_TRUE(e.text.ends_with("END:VEVENT\r\n" + footer));
        assembled += e.text.substr(header.size(), e.text.size() - header.size() - footer.size());
    }
    EXPECT_EQ(whole, assembled + footer);
    (void)unfoldedLines(whole);
}

TEST_F(Export, TheYearlyEventAndTheAgeInTheTitlesOfTheYearsAhead) {
    write(std::vector<Person>{{"Anna", "Schmidt", 17, 6, 1984}});
    const std::vector<CalendarEvent> events = exported();
    ASSERT_EQ(events.size(), 1u);
    const std::string& text = events[0].text;
    // The record has serial 0 at place 0, hence the UID 0-0. DTEND is the day after the birthday,
    // because the end of an event is exclusive in iCalendar.
    const std::string series =
        "BEGIN:VEVENT\r\nUID:zwrk-birthdays-0-0@zettelwerk.invalid\r\nDTSTAMP:20261223T101500Z\r\n"
        "DTSTART;VALUE=DATE:19840617\r\nDTEND;VALUE=DATE:19840618\r\nRRULE:FREQ=YEARLY\r\n"
        "SUMMARY:Geburtstag: Anna Schmidt\r\nDESCRIPTION:Geboren am 17.06.1984\r\nTRANSP:TRANSPARENT\r\n";
    // The alarms say when and what, as the notices of those days do.
    const auto alarms = [](const std::string& what) {
        std::string text;
        // Triggers count from the midnight on which the day begins. 9:00 seven days before is 7 ×
        // 24 - 9 = 159 hours ahead of it, or 6 days and 15 hours; 9:00 on the day itself is 9
        // hours after it, without a minus.
        for (const auto& [trigger, when] : {std::pair{"-P6DT15H", "In einer Woche"},
                                            {"-P1DT15H", "In 2 Tagen"},
                                            {"-PT15H", "Morgen"},
                                            {"PT9H", "Heute"}})
            text += std::string("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:") + when + ": " + what +
                    "\r\nTRIGGER:" + trigger + "\r\nEND:VALARM\r\n";
        return text;
    };
    std::string expected = series + alarms("Geburtstag von Anna Schmidt") + "END:VEVENT\r\n";
    // Eleven overrides: the year of `today` and the ten after it. 2026 is among them although 17
    // June is past on 24 December. The titles run from "wird 42" to "wird 52".
    for (int year = 2026; year <= 2036; ++year) {
        const std::string day = std::to_string(year) + "0617";
        const std::string turns = "Anna Schmidt wird " + std::to_string(year - 1984);
        expected +=
            "BEGIN:VEVENT\r\nUID:zwrk-birthdays-0-0@zettelwerk.invalid\r\nDTSTAMP:20261223T101500Z\r\n"
            "RECURRENCE-ID;VALUE=DATE:" +
            day + "\r\nDTSTART;VALUE=DATE:" + day + "\r\nDTEND;VALUE=DATE:" + std::to_string(year) +
            "0618\r\nSUMMARY:" + turns + "\r\nDESCRIPTION:Geboren am 17.06.1984\r\nTRANSP:TRANSPARENT\r\n" +
            alarms(turns) + "END:VEVENT\r\n";
    }
    // 15 is the length of "END:VCALENDAR\r\n", the footer. The raw text can be compared without
    // unfolding, as every line here is shorter than 75 octets.
    EXPECT_EQ(text.substr(text.find("BEGIN:VEVENT"), text.size() - text.find("BEGIN:VEVENT") - 15), expected);
}

// What the series and its overrides become for each kind of stored birth
// date, with today on 24 December 2026.
TEST_F(Export, DatesOfEveryStoredYear) {
    // 29 February falls on the 28th in common years, so 2026 has 20260228 and 2036 has 20360229. A
    // year of 0 or less, or above 9999, counts as unknown: the series starts in 2000, with no
    // birth date and no overrides. So does 31 December 9999, whose DTEND would need a five-digit
    // year, while the day before still fits. For a birth year from 2026 on, overrides begin a year
    // after the birth, with "wird 1", and births in 3000 and later get none, as overrides end with
    // 2036.
    const struct {
        Person person;
        const char* start;                   // DTSTART of the series
        const char* end;                     // its DTEND
        bool described;                      // "Geboren am ..."
        std::vector<std::string> overrides;  // RECURRENCE-IDs, first and last
        std::vector<std::string> titles;     // their SUMMARYs, first and last
    } rows[] = {
        {{"Lea", "Schalt", 29, 2, 1996},
         "19960229",
         "19960301",
         true,
         {"20260228", "20360229"},
         {"Lea Schalt wird 30", "Lea Schalt wird 40"}},
        {{"Kai", "Gemein", 29, 2, 1997},
         "19970228",
         "19970301",
         true,
         {"20260228", "20360229"},
         {"Kai Gemein wird 29", "Kai Gemein wird 39"}},
        {{"Ohne", "Jahr", 29, 2, 0}, "20000229", "20000301", false, {}, {}},
        {{"Minus", "Jahr", 3, 5, -4}, "20000503", "20000504", false, {}, {}},
        {{"Jahr", "Eins", 1, 1, 1},
         "19700101",
         "19700102",
         true,
         {"20260101", "20360101"},
         {"Jahr Eins wird 2025", "Jahr Eins wird 2035"}},
        // Series start in 1970 at the earliest; the ages keep the real year.
        {{"Alt", "Bekannt", 17, 5, 1942},
         "19700517",
         "19700518",
         true,
         {"20260517", "20360517"},
         {"Alt Bekannt wird 84", "Alt Bekannt wird 94"}},
        {{"Schalt", "Sechzig", 29, 2, 1960},
         "19700228",
         "19700301",
         true,
         {"20260228", "20360229"},
         {"Schalt Sechzig wird 66", "Schalt Sechzig wird 76"}},
        {{"Erst", "Siebzig", 1, 1, 1970},
         "19700101",
         "19700102",
         true,
         {"20260101", "20360101"},
         {"Erst Siebzig wird 56", "Erst Siebzig wird 66"}},
        {{"Neu", "Geboren", 31, 12, 2026},
         "20261231",
         "20270101",
         true,
         {"20271231", "20361231"},
         {"Neu Geboren wird 1", "Neu Geboren wird 10"}},
        {{"Bald", "Geboren", 1, 1, 2030},
         "20300101",
         "20300102",
         true,
         {"20310101", "20360101"},
         {"Bald Geboren wird 1", "Bald Geboren wird 6"}},
        {{"Jahr", "Dreitausend", 15, 6, 3000}, "30000615", "30000616", true, {}, {}},
        {{"Jahr", "Danach", 15, 6, 3001}, "30010615", "30010616", true, {}, {}},
        {{"Letztes", "Jahr", 30, 12, 9999}, "99991230", "99991231", true, {}, {}},
        {{"Letzter", "Tag", 31, 12, 9999}, "20001231", "20010101", false, {}, {}},
        {{"Jahr", "Zehntausend", 29, 2, 10000}, "20000229", "20000301", false, {}, {}},
        {{"Gr\x94\xE1tes", "Jahr", 1, 1, 32767}, "20000101", "20000102", false, {}, {}},
    };
    std::vector<Person> people;
    for (const auto& row : rows) people.push_back(row.person);
    write(people);
    const std::vector<CalendarEvent> events = exported();
    // Each row has a date that gets an event, so event i belongs to row i. A row without one would
    // shift all after it, and this size check would stop the test.
    ASSERT_EQ(events.size(), std::size(rows));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(events[i].name);
        const std::vector<std::string> lines = unfoldedLines(events[i].text);
        const std::vector<std::string> starts = valuesOf(lines, "DTSTART");
        EXPECT_EQ(starts[0], row.start);
        EXPECT_EQ(valuesOf(lines, "DTEND")[0], row.end);
        // Only the series has a rule, so exactly one RRULE is expected however many overrides
        // follow. The test goes by the day alone, which holds as long as 29 appears in the table
        // for February only; -1 stands for the last day of the month, the 28th or 29th.
        EXPECT_EQ(
            valuesOf(lines, "RRULE"),
            std::vector<std::string>{row.person.day == 29 ? "FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2" : "FREQ=YEARLY"});
        const std::vector<std::string> described = valuesOf(lines, "DESCRIPTION");
        // Without a birth date the first DESCRIPTION is that of an alarm, such as "In einer Woche:
        // ...", so the start of the text has to be looked at, not just whether there is one.
        const bool hasBorn = !described.empty() && described[0].starts_with("Geboren am ");
        EXPECT_EQ(hasBorn, row.described);
        const std::vector<std::string> ids = valuesOf(lines, "RECURRENCE-ID");
        const std::vector<std::string> titles = valuesOf(lines, "SUMMARY");
        // Every event has a DTSTART but only overrides have a RECURRENCE-ID, so the one left over
        // is the series.
        EXPECT_EQ(ids.size() + 1, starts.size());
        if (row.overrides.empty()) {
            EXPECT_TRUE(ids.empty());
        } else {
            ASSERT_FALSE(ids.empty());
            EXPECT_EQ((std::vector<std::string>{ids.front(), ids.back()}), row.overrides);
            // titles[0] is the title of the series, so the overrides begin at 1, while `ids` has
            // no entry for the series and begins at 0.
            EXPECT_EQ((std::vector<std::string>{titles[1], titles.back()}), row.titles);
            // Each override starts on its occurrence and ends the next day.
            for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(starts[k + 1], ids[k]);
        }
    }
}

TEST_F(Export, AlarmsAtTheTimeOfDayOnTheDayAndOneTwoAndSevenDaysBefore) {
    // Without a birth year there are no overrides, so the TRIGGER values are those of a single
    // event.
    write(std::vector<Person>{{"Ohne", "Jahr", 5, 5, 0}});
    const struct {
        int minutes;
        std::vector<std::string> triggers;
    } rows[] = {
        {540, {"-P6DT15H", "-P1DT15H", "-PT15H", "PT9H"}},
        {0, {"-P1W", "-P2D", "-P1D", "PT0S"}},
        {23 * 60 + 59, {"-P6DT1M", "-P1DT1M", "-PT1M", "PT23H59M"}},
        {7 * 60 + 30, {"-P6DT16H30M", "-P1DT16H30M", "-PT16H30M", "PT7H30M"}},
    };
    for (const auto& row : rows) {
        ExportSettings settings = onChristmasEve;
        settings.alarmMinutes = row.minutes;
        EXPECT_EQ(valuesOf(unfoldedLines(exported(settings).at(0).text), "TRIGGER"), row.triggers) << row.minutes;
    }
}

// Each alarm says when and who, as the notice of its day does; the
// overrides' alarms name the age of their year, the series' none.
TEST_F(Export, AlarmsOnTheDaysAskedSayWhenAndWho) {
    // One person without a birth year, so with a series only, and one with a year, so with
    // overrides as well: both kinds of alarm text are covered.
    write(std::vector<Person>{{"Oma", "K\x84the", 5, 5, 0}, {"J\x81rgen", "M\x81ller", 3, 1, 1987}});
    const struct {
        std::vector<int> days;
        std::vector<std::string> triggers;  // the earliest first
        std::vector<std::string> whens;
    } rows[] = {
        {{7, 2, 1, 0}, {"-P6DT15H", "-P1DT15H", "-PT15H", "PT9H"}, {"In einer Woche", "In 2 Tagen", "Morgen", "Heute"}},
        {{0, 14, 3}, {"-P13DT15H", "-P2DT15H", "PT9H"}, {"In 14 Tagen", "In 3 Tagen", "Heute"}},
        {{28, 21, 14, 7, 3, 2, 1, 0},
         {"-P27DT15H", "-P20DT15H", "-P13DT15H", "-P6DT15H", "-P2DT15H", "-P1DT15H", "-PT15H", "PT9H"},
         {"In 28 Tagen", "In 21 Tagen", "In 14 Tagen", "In einer Woche", "In 3 Tagen", "In 2 Tagen", "Morgen",
          "Heute"}},
        {{}, {}, {}},  // none
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.days.size());
        ExportSettings settings = onChristmasEve;
        // The default days must be emptied first, or those of the row would only be added to them.
        settings.alarmDays = {};
        // Added in the order of the row, which need not be sorted: 0, 14, 3 must still come out as
        // 14, 3, 0.
        for (const int days : row.days) settings.alarmDays.add(days);
        const std::vector<CalendarEvent> events = exported(settings);
        ASSERT_EQ(events.size(), 2u);
        const auto alarmTexts = [&](const std::string& what) {
            std::vector<std::string> texts;
            for (const std::string& when : row.whens) texts.push_back(when + ": " + what);
            return texts;
        };
        const std::vector<std::string> oma = unfoldedLines(events[0].text);
        // Oma Käthe has no "Geboren am" line, so her DESCRIPTION values are the alarm texts and
        // nothing else; with no days asked the list is empty.
        EXPECT_EQ(valuesOf(oma, "DESCRIPTION"), alarmTexts("Geburtstag von Oma K\u00E4the"));
        EXPECT_EQ(valuesOf(oma, "TRIGGER"), row.triggers);
        // The series, then the overrides of 2026 to 2036, each with its alarms.
        std::vector<std::string> descriptions;
        std::vector<std::string> triggers;
        // 2025 stands for the series, which has no age in its alarms; the twelve passes match the
        // series and eleven overrides. Each adds the event's own description first and its alarms'
        // after it, in the order valuesOf() finds them.
        for (int year = 2025; year <= 2036; ++year) {
            descriptions.emplace_back("Geboren am 03.01.1987");
            const std::vector<std::string> texts =
                alarmTexts(year == 2025 ? "Geburtstag von J\u00FCrgen M\u00FCller"
                                        : "J\u00FCrgen M\u00FCller wird " + std::to_string(year - 1987));
            descriptions.insert(descriptions.end(), texts.begin(), texts.end());
            triggers.insert(triggers.end(), row.triggers.begin(), row.triggers.end());
        }
        const std::vector<std::string> jurgen = unfoldedLines(events[1].text);
        EXPECT_EQ(valuesOf(jurgen, "DESCRIPTION"), descriptions);
        EXPECT_EQ(valuesOf(jurgen, "TRIGGER"), triggers);
        // Compares two truths: the text lacks VALARM exactly when no days were asked.
        EXPECT_EQ(events[1].text.find("VALARM") == std::string::npos, row.days.empty());
    }
}

// Someone born before 1970 has the series from their birthday in 1970, and
// no override in a year before it, when --date lies before 1970.
TEST_F(Export, NoOverrideBeforeTheSeriesBegins) {
    write(std::vector<Person>{{"Alt", "Bekannt", 17, 5, 1942}, {"Schalt", "Sechzig", 29, 2, 1960}});
    ExportSettings settings = onChristmasEve;
    // The years ahead would be 1965 to 1975, but the series begins in 1970, so six overrides
    // remain, the first on the very day the series starts.
    settings.today = {1965, 6, 1, 2};
    const std::vector<CalendarEvent> events = exported(settings);
    ASSERT_EQ(events.size(), 2u);
    const std::vector<std::string> old = unfoldedLines(events[0].text);
    EXPECT_EQ(valuesOf(old, "DTSTART").front(), "19700517");
    EXPECT_EQ(valuesOf(old, "RECURRENCE-ID"),
              (std::vector<std::string>{"19700517", "19710517", "19720517", "19730517", "19740517", "19750517"}));
    // The age counts from the real birth year, not from the start of the series: 1970 - 1942 = 28.
    EXPECT_EQ(valuesOf(old, "SUMMARY")[1], "Alt Bekannt wird 28");
    EXPECT_EQ(valuesOf(old, "DESCRIPTION")[0], "Geboren am 17.05.1942");
    const std::vector<std::string> leap = unfoldedLines(events[1].text);
    EXPECT_EQ(valuesOf(leap, "DTSTART").front(), "19700228");
    // 1972 is the one leap year in this span, so it alone has the 29th.
    EXPECT_EQ(valuesOf(leap, "RECURRENCE-ID"),
              (std::vector<std::string>{"19700228", "19710228", "19720229", "19730228", "19740228", "19750228"}));
    EXPECT_EQ(valuesOf(leap, "SUMMARY")[1], "Schalt Sechzig wird 10");
}

TEST(Folding, ALineIsFoldedAt75OctetsOutsideUtf8Sequences) {
    const std::string ascii(200, 'a');
    // 75 octets still fit, and the result ends without a line break of its own. The 76th goes to a
    // new line after a space.
    EXPECT_EQ(foldedLine(ascii.substr(0, 75)), ascii.substr(0, 75));
    EXPECT_EQ(foldedLine(ascii.substr(0, 76)), ascii.substr(0, 75) + "\r\n a");
    // After the first 75 a continuation has room for 74 more, as its space takes one octet. So 150
    // octets make three lines, the last with a single "a".
    EXPECT_EQ(foldedLine(ascii.substr(0, 75 + 74 + 1)), ascii.substr(0, 75) + "\r\n " + ascii.substr(0, 74) + "\r\n a");
    // A 3-byte sequence over the 75th octet moves to the next line whole.
    EXPECT_EQ(foldedLine(ascii.substr(0, 73) + "\u25A0b"), ascii.substr(0, 73) + "\r\n \u25A0b");
    EXPECT_EQ(foldedLine(""), "");
}

// The fault found by attack: "■■■" and 32 × "ü" as name2, its last run
// without a space 73 UTF-8 bytes long; and every name length that a record
// holds (its length byte runs on into the fields after it) with every
// alignment of 2- and 3-byte characters, in the title and the four alarms.
TEST_F(Export, EveryLineFoldsRightForEveryNameLengthAndAlignment) {
    std::vector<database::AddressRecord> records;
    records.push_back(testing::makeRecord({"Anna", "\xFE\xFE\xFE" + std::string(32, '\x81'), 1, 1, 1990}));
    // `names` runs in step with `records`: entry i is the name expected in event i, starting with
    // this first record.
    std::vector<std::string> names = {"Anna \u25A0\u25A0\u25A0" + std::string() + [] {
        std::string u;
        for (int i = 0; i < 32; ++i) u += "\u00FC";
        return u;
    }()};
    // CP850 0x81 becomes the 2-byte "ü" and 0xFE the 3-byte "■". The leading "a"s and the mixtures
    // shift where the characters begin, so that folds meet them at different offsets.
    const std::string patterns[] = {"\x81", "a\x81", "\xFE", "a\xFE", "aa\xFE", "\x81\xFE", "\xFE\x81"};
    for (int length = 0; length <= 255; ++length) {
        for (const std::string& pattern : patterns) {
            database::AddressRecord record = testing::makeRecord({"", "", 9, 9, 1990});
            // Written through the bytes of the whole record, because lengths up to 255 reach past
            // the name1 field into those behind it.
            std::uint8_t* name1 = record.bytes() + offsetof(database::AddressRecord, name1);
            name1[0] = static_cast<std::uint8_t>(length);
            for (int k = 0; k < length; ++k)
                name1[1 + k] = static_cast<std::uint8_t>(pattern[static_cast<std::size_t>(k) % pattern.size()]);
            records.push_back(record);
            // The expected name is read back from the finished record, not built from the pattern,
            // since the long runs may have overwritten name2 as well.
            const Text first = database::textOf(record, record.name1);
            const Text second = database::textOf(record, record.name2);
            std::string name = textUtf8(first.view());
            // The space stands only between two names that are both there, as in the exported
            // titles.
            if (!name.empty() && !second.empty()) name += " ";
            names.push_back(name + textUtf8(second.view()));
        }
    }
    write(records);
    const std::vector<CalendarEvent> events = exported();
    // 256 lengths times 7 patterns and the first record make 1793 events. The birth date must come
    // through the overwriting intact for each of them, or the count and the age below would not
    // hold.
    ASSERT_EQ(events.size(), names.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> lines = unfoldedLines(events[i].text);
        EXPECT_EQ(valuesOf(lines, "SUMMARY")[0], "Geburtstag: " + names[i]);
        // Entry 0 is "Geboren am ...", so entry 1 is the first alarm of the series. An empty name
        // drops the "von" too.
        EXPECT_EQ(valuesOf(lines, "DESCRIPTION")[1],
                  "In einer Woche: Geburtstag" + (names[i].empty() ? "" : " von " + names[i]))
            << "the first alarm's text";
        // The last entry belongs to the override of 2036: 2036 - 1990 = 46. With an empty name the
        // text is just "Heute: wird 46".
        EXPECT_EQ(valuesOf(lines, "DESCRIPTION").back(),
                  "Heute: " + (names[i].empty() ? "" : names[i] + " ") + "wird 46")
            << "the last override's last alarm";
        // Stops at the first record that fails, as one fault in folding would otherwise be
        // reported for hundreds of them.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace zwrk::exporting
