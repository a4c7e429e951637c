// SPDX-License-Identifier: MIT
#include "app/notice_json.hpp"

#include <cstdio>

#include "calendar/calendar.hpp"
#include "common/cp850.hpp"

namespace zwrk::app {

std::string jsonString(std::string_view utf8) {
    std::string text = "\"";
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{byte});
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string jsonName(const reminder::Notice& notice) {
    const std::string name = textUtf8(notice.name.view());
    const std::size_t first = name.find_first_not_of(' ');
    // For an empty or all-space name, substr below would throw std::out_of_range.
    if (first == std::string::npos) return "";
    // Spaces inside stay: " Ana " has first 1 and last 3, so the length is 3 + 1 - 1 = 3.
    return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

std::string noticeJson(const reminder::Notice& notice) {
    char date[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", unsigned{notice.date.year}, unsigned{notice.date.month},
                  unsigned{notice.date.day});
    // Only the weekday and name need jsonString; the rest is digits and hyphens. The age is tested
    // for presence, so 0 stays 0, not null.
    return "{\"date\": \"" + std::string(date) + "\", \"days\": " + std::to_string(notice.daysAhead) +
           ", \"weekday\": " + jsonString(textUtf8(calendar::WeekdayNames[notice.weekday].view())) +
           ", \"name\": " + jsonString(jsonName(notice)) +
           ", \"age\": " + (notice.age ? std::to_string(*notice.age) : "null") + "}";
}

}  // namespace zwrk::app
