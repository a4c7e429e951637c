// SPDX-License-Identifier: MIT
#include "caldav/state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "caldav/netrc.hpp"
#include "common/system_error_text.hpp"

namespace zwrk::caldav {

namespace {

// A state is some 100 bytes for each event, and the database holds at most
// 32767 people: anything larger is no state of ours.
constexpr off_t largestState = 16 * 1024 * 1024;

struct Descriptor {
    int value = -1;
    explicit Descriptor(int value) : value(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (value >= 0) ::close(value);
    }
};

bool writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/') return std::string(state) + "/zwrk-birthdays";
    const std::string netrc = netrcPath();  // the home, as the login finds it
    return netrc.substr(0, netrc.rfind('/')) + "/.local/state/zwrk-birthdays";
}

bool madeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string stateFilePath(const CollectionUrl& collection) {
    return stateFolder() + "/sync-" + calendarHash(collection) + ".state";
}

std::optional<SyncState> loadState(const std::string& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (file.value < 0 || ::fstat(file.value, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > largestState)
        return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(file.value, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > static_cast<std::size_t>(largestState)) return std::nullopt;
    }
    return parseState(text);
}

std::optional<std::string> saveState(const std::string& path, const SyncState& state) {
    const std::string folder = path.substr(0, path.rfind('/'));
    // the sync's state cannot be kept: PATH: reason
    const auto problem = [&](const std::string& where, int error) {
        return "der Stand des Abgleichs l\u00E4sst sich nicht speichern: " + where + ": " + systemErrorText(error) +
               "; der n\u00E4chste Lauf liest alle Termine wieder";
    };
    if (!madeFolders(folder)) return problem(folder, errno);
    // Beside it, under a name of its own: the calendar's lock keeps every
    // other run of it away, and what a run killed here left is replaced.
    const std::string temporary = folder + "/." + path.substr(folder.size() + 1) + ".new";
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return problem(temporary, errno);
    const Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.value < 0) return problem(temporary, errno);
    const std::string text = stateText(state);
    if (!writeAll(file.value, text) || ::fsync(file.value) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return problem(path, error);
    }
    // The rename on the disk too, before the run says it is done.
    const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.value >= 0) (void)::fsync(directory.value);
    return std::nullopt;
}

}  // namespace zwrk::caldav
