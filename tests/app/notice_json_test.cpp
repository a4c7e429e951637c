// SPDX-License-Identifier: MIT
// --json's words: a notice as one JSON object, and the string escapes.

#include <gtest/gtest.h>

#include <string>

#include "app/notice_json.hpp"

namespace zwrk::app {
namespace {

using namespace std::string_view_literals;

reminder::Notice notice(std::string_view name, std::optional<std::int16_t> age, int days, SystemDate date) {
    return {Text("Heute"), 10, date.weekday, Text(name), age, days, date};
}

TEST(NoticeJson, OneObjectOnOneLineInUtf8) {
    // Code page 850: 0x81 is ü.
    EXPECT_EQ(
        noticeJson(notice(" J\x81rgen M\x81ller", 40, 0, {2027, 1, 2, 6})),
        "{\"date\": \"2027-01-02\", \"days\": 0, \"weekday\": \"Samstag\", \"name\": \"J\u00FCrgen M\u00FCller\", "
        "\"age\": 40}");
    // No year, no age; a year in the future, a negative one; early years in four digits.
    EXPECT_EQ(noticeJson(notice(" Oma K\x84the", std::nullopt, 7, {2027, 1, 9, 6})),
              "{\"date\": \"2027-01-09\", \"days\": 7, \"weekday\": \"Samstag\", \"name\": \"Oma K\u00E4the\", "
              "\"age\": null}");
    EXPECT_EQ(noticeJson(notice(" Zu Fr\x81h", -5, 366, {212, 3, 1, 4})),
              "{\"date\": \"0212-03-01\", \"days\": 366, \"weekday\": \"Donnerstag\", \"name\": \"Zu Fr\u00FCh\", "
              "\"age\": -5}");
}

TEST(NoticeJson, TheNameWithoutSpacesAtItsEnds) {
    struct Case {
        std::string_view shown;  // as the notice writes it: " " + name1 + " " + name2
        std::string name;
    };
    const Case cases[] = {
        {" Anna Schmidt", "Anna Schmidt"},
        {"  Schmidt", "Schmidt"},                 // no first name
        {" Anna ", "Anna"},                       // no second name
        {"  ", ""},                               // neither
        {" Anna  von Hagen", "Anna  von Hagen"},  // spaces inside stay
        {" \x01 Ende\x7F", "\u263A Ende\u2302"},  // control bytes are their glyphs, as on the screen
        {" Null\000Byte"sv, "Null Byte"},         // a counted text may hold a NUL: a blank, as on the screen
    };
    for (const Case& c : cases) EXPECT_EQ(jsonName(notice(c.shown, {}, 0, {2027, 1, 2, 6})), c.name) << c.shown;
}

TEST(NoticeJson, StringsEscapeQuotesBackslashesAndEveryControlCharacter) {
    EXPECT_EQ(jsonString("Der \"Chef\" C:\\Daten"), "\"Der \\\"Chef\\\" C:\\\\Daten\"");
    std::string controls;
    std::string escaped = "\"";
    for (int c = 0; c < 0x20; ++c) {
        controls += static_cast<char>(c);
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", c);
        escaped += code;
    }
    EXPECT_EQ(jsonString(controls), escaped + "\"");
    // DEL, and UTF-8 beyond ASCII, as they are.
    EXPECT_EQ(jsonString("\x7F\u00E4\u263A"), "\"\x7F\u00E4\u263A\"");
    EXPECT_EQ(jsonString(""), "\"\"");
}

}  // namespace
}  // namespace zwrk::app
