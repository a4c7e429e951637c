// SPDX-License-Identifier: MIT
// zwrk-bench-db FILE COUNT DUE: writes an address database of COUNT records
// for the whole-run benchmark. DUE of them, spread evenly through the file,
// have their birthday today, tomorrow, in two days or in a week (in turn);
// every tenth of those has no reminder asked for, every fifth no birth year.
// The others fall on random days at least nine days ahead (a 29 February among
// them is then never celebrated on a due 28 February). Prints the
// number of notices a run today shows. Replaces FILE.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>

#include "database/address_record.hpp"
#include "tools/record_writer.hpp"

namespace {

using namespace std::chrono;
using zwrk::database::AddressRecord;
using zwrk::tools::storeNumber;
using zwrk::tools::storeText;

constexpr const char* firstNames[] = {"Anna", "Bernd", "Clara", "Dieter", "Elke",  "Frank",   "Gisela", "Hans",
                                      "Ilse", "Jens",  "Karin", "Lutz",   "Maria", "Norbert", "Olga",   "Peter"};
constexpr const char* lastNames[] = {"Schmidt",
                                     "Meyer",
                                     "Wagner",
                                     "Becker",
                                     "Hoffmann",
                                     "Koch",
                                     "Richter",
                                     "Klein",
                                     "Wolf",
                                     "Neumann",
                                     "Schwarzenberg-Hohenlohe und Langenburg",  // long enough to wrap a notice
                                     "Zimmermann",
                                     "Braun",
                                     "Hartmann",
                                     "Lange",
                                     "Krause"};

year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
}

void setBirthday(AddressRecord& record, sys_days day, int birthYear) {
    const year_month_day date(day);
    record.birthDate.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
    record.birthDate.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
    storeNumber(record.birthDate.year, static_cast<std::int16_t>(birthYear));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zwrk-bench-db FILE COUNT DUE\n");
        return 64;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    const long due = std::strtol(argv[3], nullptr, 10);
    if (count < 0 || count > 32767 || due < 0 || due > count) {
        std::fprintf(stderr, "zwrk-bench-db: COUNT must be 0-32767 and DUE 0-COUNT\n");
        return 64;
    }
    static constexpr int dueOffsets[] = {0, 1, 2, 7};
    const sys_days today = sys_days(localToday());
    std::mt19937 random(static_cast<unsigned>(count));
    std::uniform_int_distribution<int> laterDay(9, 364);
    std::uniform_int_distribution<int> birthYear(1935, 2015);
    std::uniform_int_distribution<std::size_t> first(0, std::size(firstNames) - 1);
    std::uniform_int_distribution<std::size_t> last(0, std::size(lastNames) - 1);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    long dueSoFar = 0;
    long notices = 0;
    for (long i = 0; i < count; ++i) {
        AddressRecord record{};
        storeNumber(record.serial, static_cast<std::int16_t>(i + 1));
        storeText(record.name1, firstNames[first(random)]);
        storeText(record.name2, lastNames[last(random)]);
        storeText(record.text1, "Musterstrasse 12");
        storeText(record.text2, "12345 Musterstadt");
        storeText(record.note, "Aus dem Adressbuch des Vereins; bitte zum Geburtstag anrufen.");
        record.remindFlag = 1;
        // Record i is due when the even spread of DUE over COUNT steps here.
        const bool isDue = (i + 1) * due / count > i * due / count;
        if (isDue) {
            const long k = dueSoFar++;
            const int offset = dueOffsets[k % 4];
            setBirthday(record, today + days(offset), k % 5 == 4 ? 0 : birthYear(random));
            if (k % 10 == 9) record.remindFlag = 0;
            if (record.remindFlag != 0) ++notices;
        } else {
            setBirthday(record, today + days(laterDay(random)), birthYear(random));
        }
        out.write(reinterpret_cast<const char*>(record.bytes()), zwrk::database::recordSize);
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "zwrk-bench-db: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%ld\n", notices);
    return 0;
}
