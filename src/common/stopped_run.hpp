// SPDX-License-Identifier: MIT
#pragma once
// The one way a run stops before its end, at every module's border: what
// the run says about it and the code it ends with. It is thrown where the
// run stops and caught where the run's output is: the screen run writes the
// lines at the cursor, the runs without a screen write them to standard
// error.

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "common/exit_codes.hpp"

namespace zwrk {

struct StoppedRun : std::exception {
    StoppedRun(std::vector<std::string> lines, ExitCode exitCode) : lines(std::move(lines)), exitCode(exitCode) {}
    [[nodiscard]] const char* what() const noexcept override {
        return lines.empty() ? "run stopped" : lines.front().c_str();
    }

    std::vector<std::string> lines;  // code page 850, without line ends
    ExitCode exitCode;
};

}  // namespace zwrk
