// SPDX-License-Identifier: MIT
#pragma once
// Where the sync keeps what it leaves for the next run of a calendar, and
// how: one file for each calendar in the user's state folder, for the
// user alone, replaced whole (a new file beside it, synced to the disk,
// renamed over it), so that a run stopped anywhere leaves the old one or
// the new one, never a part.

#include <optional>
#include <string>

#include "caldav/collection_url.hpp"
#include "caldav/sync_state.hpp"

namespace zwrk::caldav {

// $XDG_STATE_HOME/zwrk-birthdays, else ~/.local/state/zwrk-birthdays.
[[nodiscard]] std::string stateFolder();
// Each folder of `path` that is missing, made for the user alone (0700).
[[nodiscard]] bool madeFolders(const std::string& path);

// stateFolder()/sync-<the calendar's hash>.state
[[nodiscard]] std::string stateFilePath(const CollectionUrl& collection);

// The state in the file at `path`; nothing when it is missing, cannot be
// read, is no regular file or no whole state.
[[nodiscard]] std::optional<SyncState> loadState(const std::string& path);
// Writes `state` to `path`, making its folder when it is missing. Why it
// could not, in German; nothing when it is written.
[[nodiscard]] std::optional<std::string> saveState(const std::string& path, const SyncState& state);

}  // namespace zwrk::caldav
