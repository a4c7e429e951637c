// SPDX-License-Identifier: MIT
#include "caldav/calendar_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "caldav/state_file.hpp"
#include "caldav/sync.hpp"
#include "common/system_error_text.hpp"

namespace zwrk::caldav {

namespace {

constexpr auto pollEvery = std::chrono::milliseconds(100);

// The folder the lock goes in: the user's runtime folder, else the state
// folder, which outlives a reboot but serves as well.
std::string lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/zwrk-birthdays";
    return stateFolder();
}

}  // namespace

CalendarLock::CalendarLock(const CollectionUrl& collection, std::chrono::milliseconds wait,
                           const std::function<void()>& waiting) {
    const std::string folder = lockFolder();
    path_ = folder + "/sync-" + calendarHash(collection) + ".lock";
    if (madeFolders(folder)) descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0)
        // no lock for the sync: PATH: reason
        throw SyncFailure(exitUnavailable,
                          "keine Sperre f\u00FCr den Abgleich: " + path_ + ": " + systemErrorText(errno));
    const auto end = std::chrono::steady_clock::now() + wait;
    bool told = false;
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= end) {
            const int error = errno;
            ::close(descriptor_);
            if (error != EWOULDBLOCK)
                throw SyncFailure(exitUnavailable,
                                  "keine Sperre f\u00FCr den Abgleich: " + path_ + ": " + systemErrorText(error));
            // another sync of this calendar is still running; a later run tries again
            throw SyncFailure(
                exitTemporaryFailure,
                "ein anderer Abgleich dieses Kalenders l\u00E4uft noch; ein sp\u00E4terer Lauf versucht es wieder");
        }
        if (!told) waiting();
        told = true;
        std::this_thread::sleep_for(pollEvery);
    }
}

CalendarLock::~CalendarLock() { ::close(descriptor_); }

}  // namespace zwrk::caldav
