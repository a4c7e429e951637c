// SPDX-License-Identifier: MIT
#pragma once
// -C DIR: the folder the run reads its database in.

#include <optional>
#include <string>

#include "common/exit_codes.hpp"

namespace zwrk::reminder {

// Why a folder could not be entered: the line for standard error (German,
// UTF-8, with its line end) and the exit code, which is the error number
// the database's open would have given, since the folder is on the way to
// the file: 3 for a folder that does not exist or is not a folder, 5 for
// one that may not be entered, and so on.
struct DirectoryFailure {
    std::string message;
    ExitCode exitCode = 0;
};

// The failure for a chdir to `folder` that failed with `systemError` (errno).
[[nodiscard]] DirectoryFailure directoryFailure(const std::string& folder, int systemError);

// Makes `folder` the current folder, as `cd` does; nothing on success. A
// failure names the folder as `shownAs` (the folder as UTF-8 text).
[[nodiscard]] std::optional<DirectoryFailure> enterDirectory(const std::string& folder, const std::string& shownAs);

}  // namespace zwrk::reminder
