// SPDX-License-Identifier: MIT
// zwrk-fuzz-seeds DIR: writes the seed inputs of the fuzz targets into
// DIR/run and DIR/wrapped. The committed corpus under fuzz/corpus was made
// with it; run it again after changing the input layout of a target.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/record_builder.hpp"

namespace {

namespace fs = std::filesystem;
using zwrk::database::AddressRecord;
using zwrk::testing::makeRecord;
using zwrk::testing::Person;
using zwrk::testing::recordBytes;

// The run target's control bytes: date, file event, Ctrl-C, options.
struct Control {
    std::uint16_t year;
    int month;  // 1-12
    int day;    // 1-31
    std::uint8_t event = 0;
    std::uint8_t nth = 0;
    std::uint8_t amount = 0;
    std::uint8_t breakAt = 0;
    std::uint8_t options = 0;  // bit 0 --days, bit 1 --date, bit 2 DD.MM.YYYY, bit 3 256 more days
    std::uint8_t days = 0;
    std::uint16_t dateYear = 0;
    std::uint8_t dateMonth = 0;
    std::uint8_t dateDay = 0;
};

std::string controlBytes(const Control& c) {
    return {static_cast<char>(c.year & 0xFF), static_cast<char>(c.year >> 8),       static_cast<char>(c.month - 1),
            static_cast<char>(c.day - 1),     static_cast<char>(c.event),           static_cast<char>(c.nth),
            static_cast<char>(c.amount),      static_cast<char>(c.breakAt),         static_cast<char>(c.options),
            static_cast<char>(c.days),        static_cast<char>(c.dateYear & 0xFF), static_cast<char>(c.dateYear >> 8),
            static_cast<char>(c.dateMonth),   static_cast<char>(c.dateDay)};
}

std::string database(const std::vector<AddressRecord>& records, std::string trailing = {}) {
    std::string bytes;
    for (const AddressRecord& r : records) bytes += recordBytes(r);
    return bytes + trailing;
}

std::vector<AddressRecord> records(const std::vector<Person>& people) {
    std::vector<AddressRecord> out;
    for (const Person& p : people) out.push_back(makeRecord(p));
    return out;
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A record whose length bytes run past their fields and whose names hold
// control bytes and code page 850 letters.
AddressRecord oddRecord() {
    AddressRecord r = makeRecord({"J\x81rgen\r\n", "M\x81ller\a\b", 17, 6, 1984, 1});
    r.name1.length = 255;
    r.name2.length = 40;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zwrk-fuzz-seeds DIR\n");
        return 64;
    }
    const fs::path run = fs::path(argv[1]) / "run";
    const fs::path wrapped = fs::path(argv[1]) / "wrapped";
    fs::create_directories(run);
    fs::create_directories(wrapped);

    // 17 June 2024, a Monday: one notice of each kind, one not due, one
    // without a birth year, one not to be reminded of.
    const std::vector<Person> week = {{"Erik", "Engel", 24, 6, 1990},  {"Doris", "Dahl", 19, 6, 1970},
                                      {"Carl", "Cohn", 18, 6, 2023},   {"Berta", "Bach", 17, 6, 1984},
                                      {"Anna", "Arndt", 1, 1, 1950},   {"Ute", "Ohnejahr", 17, 6, 0},
                                      {"Udo", "Still", 18, 6, 1960, 0}};
    write(run / "notices-2024-06-17", controlBytes({2024, 6, 17}) + database(records(week)));
    // The window past New Year, a leap day in a common and in a leap year.
    write(run / "new-year-2023-12-31",
          controlBytes({2023, 12, 31}) + database(records({{"Jan", "Neu", 1, 1, 2000}, {"Silvia", "Alt", 31, 12, 1}})));
    const std::vector<Person> leap = {
        {"Lea", "Schalt", 29, 2, 1996}, {"Mara", "Erst", 1, 3, 1980}, {"Fritz", "Feb", 28, 2, -5}};
    write(run / "leap-day-2023-02-28", controlBytes({2023, 2, 28}) + database(records(leap)));
    write(run / "leap-day-2024-02-28", controlBytes({2024, 2, 28}) + database(records(leap)));
    // Dates no calendar has, ages of 0 and below.
    const std::vector<Person> odd = {{"Null", "Tag", 0, 6, 1950},
                                     {"Hoch", "Monat", 17, 13, 1950},
                                     {"Weit", "Draussen", 250, 250, 1990},
                                     {"Zukunft", "Kind", 17, 6, 2100},
                                     {"Letzte", "Sekunde", 255, 255, -32768}};
    write(run / "odd-dates", controlBytes({1, 6, 17}) + database(records(odd)));
    write(run / "odd-dates-days", controlBytes({2024, 6, 17, 0, 0, 0, 0, 1 | 8, 110}) + database(records(odd)));
    write(run / "empty", controlBytes({2024, 6, 17}));
    write(run / "partial-record", controlBytes({2024, 6, 17}) + database(records(week), std::string(1220, 'x')));
    write(run / "odd-record", controlBytes({2024, 6, 17}) + database({oddRecord(), oddRecord()}));
    // More notices than the screen holds.
    std::vector<Person> crowd;
    for (int i = 0; i < 14; ++i)
        crowd.push_back({"Person" + std::to_string(i), "Mit einem recht langen Nachnamen", 17, 6,
                         static_cast<std::int16_t>(1950 + i)});
    write(run / "scrolling", controlBytes({2024, 6, 17}) + database(records(crowd)));
    // File events: a read fault in the notice loop, a shrink between the
    // count and the reads, a replacement, a size beyond 32767 records, and
    // Ctrl-C during the notices.
    write(run / "read-fault", controlBytes({2024, 6, 17, 4, 8, 15}) + database(records(week)));
    write(run / "shrinks", controlBytes({2024, 6, 17, 7, 2, 100}) + database(records(week)));
    write(run / "replaced", controlBytes({2024, 6, 17, 9, 5, 3}) + database(records(week)));
    write(run / "too-large", controlBytes({2024, 6, 17, 10, 1, 0}) + database(records(week)));
    write(run / "break", controlBytes({2024, 6, 17, 0, 0, 0, 12}) + database(records(week)));
    // Options: --days across the year's end, --date in both forms, a day
    // --date cannot be, --days out of range, and a read fault under --days.
    write(run / "days-366", controlBytes({2024, 12, 28, 0, 0, 0, 0, 1 | 8, 110}) + database(records(week)));
    write(run / "days-and-date",
          controlBytes({2024, 6, 17, 0, 0, 0, 0, 1 | 2, 30, 2023, 12, 31}) + database(records(leap)));
    write(run / "date-german",
          controlBytes({2024, 6, 17, 0, 0, 0, 0, 2 | 4, 0, 2024, 2, 28}) + database(records(leap)));
    write(run / "date-lacking", controlBytes({2024, 6, 17, 0, 0, 0, 0, 2, 0, 2023, 2, 29}) + database(records(week)));
    write(run / "days-out-of-range", controlBytes({2024, 6, 17, 0, 0, 0, 0, 1 | 8, 111}) + database(records(week)));
    write(run / "days-read-fault", controlBytes({2024, 6, 17, 4, 8, 15, 0, 1, 40}) + database(records(week)));

    // writeWrapped: control bytes (left, row, unused, width, unused, offset,
    // cursor column - 1, cursor row - 1, flags) and the text.
    auto wrappedInput = [&](const std::string& name, int column, int row, const std::string& text) {
        const std::string control = {1,
                                     static_cast<char>(row),
                                     0,
                                     80,
                                     25,
                                     static_cast<char>(column - 1),
                                     static_cast<char>(column - 1),
                                     static_cast<char>(row - 1),
                                     1};
        write(wrapped / name, control + text);
    };
    wrappedInput("fits", 30, 5, " Geburtstag und wird");
    wrappedInput("exact-fit", 61, 5, " Geburtstag und wird");
    wrappedInput("space-past-edge", 66, 5, " Geburtstag und wird");
    wrappedInput("leading-space-break", 75, 5, " Geburtstag und wird");
    wrappedInput("bottom-row", 65, 25, " Geburtstag und wird");
    std::string groups;
    for (int i = 0; i < 10; ++i) groups += " abcdefghi";
    wrappedInput("ten-groups", 30, 5, groups);
    wrappedInput("no-space", 1, 10, " " + std::string(100, 'x'));
    wrappedInput("long-name", 22, 24,
                 " Gr\204fin von Hohenzollern-Sigmaringen und Waldburg-Zeil zu Wolfegg " + std::string(200, 'W'));
    wrappedInput("control-bytes", 70, 25, " a\r\nb\bc\a  d  ");
    const std::string narrow = {10, 3, 40, 20, 5, 4, 0, 0, 0};
    write(wrapped / "narrow-margins", narrow + std::string(" Jahre alt! ") + std::string(120, 'q'));
    // A first line with no room on row 25: the offset takes the whole width.
    const std::string noRoom = {71, 25, 0, 10, 0, 10, 70, 24, 0};
    write(wrapped / "no-room-on-row-25", noRoom + std::string("abc def"));
    return 0;
}
