// SPDX-License-Identifier: MIT
#pragma once
// What the two floor programs share: today's window of due days, one plain
// line per due birthday, the birthday order and buffered output. The floors
// do the reminder's work in the plainest way there is, so that the whole
// run can be timed beside them; only the way they read the file differs.
// They keep their own calendar (the window by the C library's dates, the
// 29 February rule, the age) rather than src/calendar's: whole-run.sh checks
// that they print the notices the program prints, which says something
// about the program's calendar only while the floors do not share it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zwrk::floor {

inline constexpr const char* databaseName = "zwrk1_2.dat";
inline constexpr std::size_t recordSize = 1221;
inline constexpr std::size_t remindFlagAt = 2;
inline constexpr std::size_t name1At = 74;
inline constexpr std::size_t name2At = 110;
inline constexpr std::size_t nameCapacity = 35;
inline constexpr std::size_t birthDateAt = 513;

[[noreturn]] inline void fail(const char* step) {
    std::fprintf(stderr, "floor: %s: %s\n", step, std::strerror(errno));
    std::exit(2);
}

struct Birthday {
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::int16_t year = 0;
};

inline Birthday birthdayOf(const std::uint8_t* record) {
    const std::uint8_t* d = record + birthDateAt;
    return {d[0], d[1], static_cast<std::int16_t>(static_cast<std::uint16_t>(d[2] | (d[3] << 8)))};
}

// Month first, then day: the order the notices come in.
inline std::uint16_t orderKey(const Birthday& b) { return static_cast<std::uint16_t>(b.month << 8 | b.day); }

// The record numbers 0..count-1 ordered by their keys.
inline std::vector<std::int16_t> birthdayOrder(const std::vector<std::uint16_t>& keys) {
    std::vector<std::int16_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int16_t>(i);
    std::sort(order.begin(), order.end(), [&](std::int16_t a, std::int16_t b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    return order;
}

struct DueDay {
    std::uint8_t day;
    std::uint8_t month;
    std::string_view headline;
    std::string_view weekday;
};

// The four due days in the order they are tested: in a week, in two days,
// tomorrow, today. The week's notice names today's weekday, as it is the same.
class Window {
public:
    Window() {
        using namespace std::chrono;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const year_month_day today = year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
        year_ = static_cast<int>(today.year());
        month_ = static_cast<unsigned>(today.month());
        leap_ = today.year().is_leap();
        static constexpr std::array<std::string_view, 7> names = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                                  "Donnerstag", "Freitag", "Samstag"};
        static constexpr std::array<std::pair<int, std::string_view>, 4> ahead = {
            {{7, "In einer Woche"}, {2, "In 2 Tagen"}, {1, "Morgen"}, {0, "Heute"}}};
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            const sys_days day = sys_days(today) + days(ahead[i].first);
            const year_month_day date(day);
            const unsigned weekday = std::chrono::weekday(day).c_encoding();  // 0 = Sunday
            days_[i] = {static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
                        static_cast<std::uint8_t>(static_cast<unsigned>(date.month())), ahead[i].second,
                        names[static_cast<std::size_t>(weekday)]};
        }
        days_[0].weekday = days_[3].weekday;
    }

    // The due day a birthday falls on, or null. A 29 February birthday is
    // celebrated on 28 February in a common year.
    [[nodiscard]] const DueDay* dueOn(Birthday b) const {
        if (!leap_ && b.day == 29 && b.month == 2) b.day = 28;
        for (const DueDay& d : days_)
            if (d.day == b.day && d.month == b.month) return &d;
        return nullptr;
    }

    // The age reached on the due day; a birthday in an earlier month than
    // today's falls in the next calendar year.
    [[nodiscard]] int ageOf(const Birthday& b) const { return year_ - b.year + (b.month < month_ ? 1 : 0); }

private:
    std::array<DueDay, 4> days_{};
    int year_ = 0;
    unsigned month_ = 0;
    bool leap_ = false;
};

// Output gathered and written in large pieces, as the reminder does.
class Output {
public:
    ~Output() { flush(); }
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void append(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= 64 * 1024) flush();
    }
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail("write");
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

private:
    std::string buffer_;
};

inline std::string_view nameOf(const std::uint8_t* record, std::size_t at) {
    const std::size_t length = std::min<std::size_t>(record[at], nameCapacity);
    return {reinterpret_cast<const char*>(record + at + 1), length};
}

// One notice: a blank line, then the notice on one line.
inline void printNotice(Output& out, const Window& window, const DueDay& due, const std::uint8_t* record) {
    const Birthday b = birthdayOf(record);
    std::string line = "\n";
    line += due.headline;
    line += ", am ";
    line += due.weekday;
    line += ", hat ";
    line += nameOf(record, name1At);
    line += ' ';
    line += nameOf(record, name2At);
    if (b.year > 0) {
        const int age = window.ageOf(b);
        line += " Geburtstag und wird ";
        line += std::to_string(age);
        line += std::abs(age) == 1 ? " Jahr alt!\n" : " Jahre alt!\n";
    } else {
        line += " Geburtstag!\n";
    }
    out.append(line);
}

// The notice, if any, for one record.
inline void noticeFor(Output& out, const Window& window, const std::uint8_t* record) {
    if (record[remindFlagAt] == 0) return;
    if (const DueDay* due = window.dueOn(birthdayOf(record))) printNotice(out, window, *due, record);
}

}  // namespace zwrk::floor
