// SPDX-License-Identifier: MIT
#pragma once
// People whose birthdays fall in the window of the harness's fixed Monday,
// 15 June 2026, and the notices they get.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/record_builder.hpp"

namespace zwrk::e2e {

// One of each kind, plus two that are not announced.
inline std::vector<testing::Person> weekOfBirthdays() {
    return {
        {"Karl", "Kein", 1, 1, 1950, 1},             // not in the window
        {"Ute", "M\x94ller", 22, 6, 2024, 1},        // in a week
        {"J\x81rgen", "M\x81ller", 15, 6, 1986, 1},  // today
        {"Frieda", "Stumm", 15, 6, 1970, 0},         // today, but no reminder wanted
        {"\x8Enne", "K\x94hler", 17, 6, 1993, 1},    // in two days
        {"Ren\x82", "Wei\xE1", 16, 6, 2025, 1},      // tomorrow
    };
}

struct Notice {
    const char* text;  // the notice's one line, UTF-8
    const char* headline;
    int colour;  // the headline's palette colour
};

inline const std::vector<Notice>& weekNotices() {
    static const std::vector<Notice> notices = {
        {"Heute, am Montag, hat J\u00FCrgen M\u00FCller Geburtstag und wird 40 Jahre alt!", "Heute", 10},
        {"Morgen, am Dienstag, hat Ren\u00E9 Wei\u00DF Geburtstag und wird 1 Jahr alt!", "Morgen", 14},
        {"In 2 Tagen, am Mittwoch, hat \u00C4nne K\u00F6hler Geburtstag und wird 33 Jahre alt!", "In 2 Tagen", 6},
        {"In einer Woche, am Montag, hat Ute M\u00F6ller Geburtstag und wird 2 Jahre alt!", "In einer Woche", 9},
    };
    return notices;
}

// Databases with nothing to announce on the harness's Monday.
struct QuietDatabase {
    const char* name;
    std::vector<testing::Person> people;
};

inline const std::vector<QuietDatabase>& quietDatabases() {
    static const std::vector<QuietDatabase> databases = {
        {"empty database", {}},
        {"no birthday in the window", {{"Karl", "Kein", 1, 1, 1950, 1}}},
        {"no reminder wanted", {{"Frieda", "Stumm", 15, 6, 1970, 0}}},
    };
    return databases;
}

// Someone whose birthday is today by the real clock.
inline std::vector<testing::Person> bornOnTheRealToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {{"J\x81rgen", "M\x81ller", static_cast<std::uint8_t>(local.tm_mday),
             static_cast<std::uint8_t>(local.tm_mon + 1), 1986, 1}};
}

// `count` people whose birthday is today.
inline std::vector<testing::Person> crowdToday(int count) {
    std::vector<testing::Person> people;
    for (int i = 1; i <= count; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        people.push_back({"Person", "Nummer " + number, 15, 6, 1986, 1});
    }
    return people;
}

inline std::string crowdNotice(int i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    return "Heute, am Montag, hat Person Nummer " + number + " Geburtstag und wird 40 Jahre alt!";
}

}  // namespace zwrk::e2e
