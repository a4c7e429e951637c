// SPDX-License-Identifier: MIT
#pragma once
// What every mode of a run shares, made once from the command line: the
// options, the run's today (--date's or the clock's) and its database.

#include <ctime>
#include <optional>
#include <utility>

#include "app/options.hpp"
#include "console/system_clock.hpp"
#include "database/database_file.hpp"
#include "database/file_access.hpp"

namespace zwrk::app {

// The one clock of a run: --date's day when the command line names one,
// else the system clock's, asked when a mode asks; and the moment, for the
// calendar's stamp.
class RunClock final : public console::Clock {
public:
    explicit RunClock(std::optional<SystemDate> fixed) : fixed_(fixed) {}
    [[nodiscard]] SystemDate today() override { return fixed_ ? *fixed_ : system_.today(); }
    [[nodiscard]] std::time_t now() const { return system_.now(); }

private:
    console::SystemClock system_;
    std::optional<SystemDate> fixed_;
};

// Made once -C's folders are entered: the database is zwrk1_2.dat in the
// folder the run is in.
struct RunContext {
    explicit RunContext(Options given) : options(std::move(given)), clock(options.today) {}
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    const Options options;
    RunClock clock;
    database::SystemFiles files;
    database::Database database{files};
};

}  // namespace zwrk::app
