// SPDX-License-Identifier: MIT
// zwrk-sample-db: writes a small address database with a dozen people whose
// birthdays lie around today, so that the reminder always has something to
// show. It never overwrites an existing file.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "database/address_record.hpp"
#include "tools/record_writer.hpp"

namespace {

using namespace std::chrono;
using zwrk::database::AddressRecord;
using zwrk::tools::storeNumber;
using zwrk::tools::storeText;

struct SamplePerson {
    std::string_view name1;  // code page 850: 0x84 a-umlaut, 0x94 o-umlaut, 0x81 u-umlaut, 0xE1 sharp s
    std::string_view name2;
    int daysFromToday;
    int age;  // the age reached on that birthday; 0: no birth year stored
    bool remind;
};

// Due today, tomorrow, in two days and in a week, one whose name wraps, one
// without a birth year, one who asked not to be reminded, and some who are
// not due at all.
constexpr SamplePerson people[] = {
    {"J\x81rgen", "M\x81ller", 0, 40, true},
    {"Gr\204fin Adelheid-Sophie", "von Hohenzollern-Sigmaringen", 0, 85, true},
    {"Sch\x94ne", "Bl\x81menstra\341e", 0, 0, true},
    {"Ren\x82", "Wei\xE1", 1, 1, true},
    {"\x8Enne", "K\x94hler", 2, 33, true},
    {"\x99zlem", "Y\xD5lmaz", 7, 27, true},  // 0xD5: dotless i
    {"Heinz", "Stille", 1, 60, false},
    {"Fr\x84nzi", "Br\x84u", 3, 19, true},
    {"G\x81nther", "Gr\x94\xE1", 10, 72, true},
    {"Lena", "Sch\204fer", -1, 25, true},
    {"Bj\x94rn", "\x8Erger", 30, 44, true},
    {"Ute", "M\x94ller", 7, 2, true},
};

// `serial`: the number the address book gives each record, as the calendar's
// UIDs use it.
AddressRecord recordFor(const SamplePerson& person, std::int16_t serial, year_month_day today) {
    const year_month_day birthday{sys_days(today) + days(person.daysFromToday)};
    AddressRecord record;
    storeNumber(record.serial, serial);
    record.remindFlag = person.remind ? 1 : 0;
    storeText(record.name1, person.name1);
    storeText(record.name2, person.name2);
    record.birthDate.day = static_cast<std::uint8_t>(static_cast<unsigned>(birthday.day()));
    record.birthDate.month = static_cast<std::uint8_t>(static_cast<unsigned>(birthday.month()));
    const int birthYear = person.age == 0 ? 0 : static_cast<int>(birthday.year()) - person.age;
    storeNumber(record.birthDate.year, static_cast<std::int16_t>(birthYear));
    return record;
}

year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: zwrk-sample-db FILE\n");
        return argc == 2 ? 0 : 64;
    }
    const char* path = argv[1];
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "zwrk-sample-db: %s: %s\n", path,
                     errno == EEXIST ? "exists already, not overwritten" : std::strerror(errno));
        return 1;
    }
    const year_month_day today = localToday();
    std::vector<std::uint8_t> bytes;
    std::int16_t serial = 0;
    for (const SamplePerson& person : people) {
        const AddressRecord record = recordFor(person, ++serial, today);
        bytes.insert(bytes.end(), record.bytes(), record.bytes() + zwrk::database::recordSize);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "zwrk-sample-db: %s: %s\n", path, std::strerror(errno));
            ::close(fd);
            ::unlink(path);
            return 1;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        std::fprintf(stderr, "zwrk-sample-db: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    return 0;
}
