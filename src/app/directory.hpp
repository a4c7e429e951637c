// SPDX-License-Identifier: MIT
#pragma once
// -C DIR: the folder the run reads its database in.

#include <functional>
#include <string>
#include <vector>

#include "common/stopped_run.hpp"

namespace zwrk::app {

// The stop for a chdir to `folder` that failed with `systemError` (errno):
// the line that names the folder and the reason (UTF-8), and as the exit
// code the error number the database's open would have given, since the
// folder is on the way to the file: 3 for a folder that does not exist or
// is not a folder, 5 for one that may not be entered, and so on.
[[nodiscard]] StoppedRun directoryFailure(const std::string& folder, int systemError);

// Enters the folders one after another, each as `cd` does: a relative one
// inside the one before. So no limit on the length of a path holds for the
// whole chain, only for each folder. A failure stops the run at its step
// (directoryFailure), naming that folder as `shownAs` gives it (as UTF-8
// text).
void enterDirectories(const std::vector<std::string>& folders,
                      const std::function<std::string(const std::string&)>& shownAs);

// The folder the run is in (after -C), as a message names it after "in"
// (UTF-8): the absolute path as getcwd gives it, in the user's codeset
// with every control character as '?'; for a folder removed under the run
// "einem gelöschten Verzeichnis", and for one whose path cannot be had,
// "dem aktuellen Verzeichnis" and the reason.
[[nodiscard]] std::string currentFolderShown();

}  // namespace zwrk::app
