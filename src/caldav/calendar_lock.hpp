// SPDX-License-Identifier: MIT
#pragma once
// One sync at a time for each calendar: a second run, by hand beside the
// timer's, waits for the first to end, so that the two never decide on
// the same events at once.

#include <chrono>
#include <functional>
#include <string>

#include "caldav/collection_url.hpp"

namespace zwrk::caldav {

// The lock of one calendar, held while it lives: an flock on
// $XDG_RUNTIME_DIR/zwrk-birthdays/sync-<the URL's hash>.lock (without
// XDG_RUNTIME_DIR, in $XDG_STATE_HOME or ~/.local/state). The file stays;
// only the flock says whether a sync runs.
class CalendarLock {
public:
    // Takes the lock, waiting up to `wait` for another run to let it go;
    // `waiting` is told once when the wait begins. Throws SyncFailure: 75
    // when the other run went on for longer, 69 when there is no place
    // for the lock.
    CalendarLock(const CollectionUrl& collection, std::chrono::milliseconds wait, const std::function<void()>& waiting);
    ~CalendarLock();
    CalendarLock(const CalendarLock&) = delete;
    CalendarLock& operator=(const CalendarLock&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace zwrk::caldav
