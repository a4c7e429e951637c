// SPDX-License-Identifier: MIT
#pragma once
// -C DIR: the folder the run reads its database in.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_codes.hpp"

namespace zwrk::app {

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

// Enters the folders one after another, each as `cd` does: a relative one
// inside the one before. So no limit on the length of a path holds for the
// whole chain, only for each folder. Nothing on success; a failure stops at
// its step and names that folder as `shownAs` gives it (as UTF-8 text).
[[nodiscard]] std::optional<DirectoryFailure> enterDirectories(
    const std::vector<std::string>& folders, const std::function<std::string(const std::string&)>& shownAs);

}  // namespace zwrk::app
