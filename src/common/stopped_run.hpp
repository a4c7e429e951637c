// SPDX-License-Identifier: MIT
#pragma once
// The one way a run stops before its end, at every module's border: what
// the run says about it and the code it ends with. It is thrown where the
// facts are known and caught where the run's output is: the screen run
// writes the lines at the cursor, every other run writes them to standard
// error.

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/exit_codes.hpp"

namespace zwrk {

struct StoppedRun : std::exception {
    // What the lines are written in: the screen's bytes (code page 850), as
    // the reminder's own texts and the database's are, or UTF-8, as the
    // program's messages about its command line and its modes are, which
    // quote what the user typed.
    enum class Charset { screen, utf8 };

    StoppedRun(std::vector<std::string> lines, ExitCode exitCode, Charset charset = Charset::screen)
        : lines(std::move(lines)), exitCode(exitCode), charset(charset) {}

    // The stop with a message of the program: UTF-8 text of whole lines,
    // each ending in "\n" (none for a stop that says nothing).
    [[nodiscard]] static StoppedRun saying(std::string_view message, ExitCode exitCode) {
        std::vector<std::string> lines;
        for (std::size_t from = 0; from < message.size();) {
            const std::size_t end = std::min(message.find('\n', from), message.size());
            lines.emplace_back(message.substr(from, end - from));
            from = end + 1;
        }
        return {std::move(lines), exitCode, Charset::utf8};
    }

    [[nodiscard]] const char* what() const noexcept override {
        return lines.empty() ? "run stopped" : lines.front().c_str();
    }

    std::vector<std::string> lines;  // without line ends
    ExitCode exitCode;
    Charset charset;
};

}  // namespace zwrk
