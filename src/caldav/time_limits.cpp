// SPDX-License-Identifier: MIT
#include "caldav/time_limits.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace zwrk::caldav {

// Starts from the default limits and lowers those that the variable names, part by part from left
// to right. A part without '=' or with an unknown name is passed over and the others still count.
TimeLimits timeLimits() {
    TimeLimits limits;
    const char* given = ::secure_getenv(testLimitsVariable);
    std::string_view rest = given != nullptr ? given : "";
    while (!rest.empty()) {
        const std::string_view part = rest.substr(0, rest.find(','));
        // Takes the comma along; the last part has none, so min keeps the cut within the text.
        rest.remove_prefix(std::min(rest.size(), part.size() + 1));
        const std::size_t equals = part.find('=');
        long long milliseconds = 0;
        const std::string_view number = part.substr(equals + 1);
        if (equals == std::string_view::npos ||
            std::from_chars(number.data(), number.data() + number.size(), milliseconds).ptr !=
                number.data() + number.size() ||
            milliseconds < 0)
            continue;
        const std::string_view name = part.substr(0, equals);
        std::chrono::milliseconds* limit = name == "request" ? &limits.request
                                           : name == "run"   ? &limits.run
                                           : name == "lock"  ? &limits.lockWait
                                                             : nullptr;
        // Can only lower a limit: "run=3600000" leaves the 30 minutes, and of "lock=50,lock=90"
        // the 50 stays.
        if (limit != nullptr) *limit = std::min(*limit, std::chrono::milliseconds(milliseconds));
    }
    return limits;
}

}  // namespace zwrk::caldav
