// SPDX-License-Identifier: MIT
#include "database/file_access.hpp"

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "common/ascii_case.hpp"

namespace zwrk::database {

ErrorNumber errorNumberFor(int systemError) {
    switch (systemError) {
        case 0:
            return noError;
        case ENOENT:
            return errorFileNotFound;
        // "Path not found": the name cannot be followed. The database's name
        // holds no folder, so only a symbolic link in its place leads here:
        // a loop of links, a target too long, or one through a plain file.
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return errorPathNotFound;
        case EMFILE:
        case ENFILE:
            return errorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return errorAccessDenied;
        case EIO:
            return errorReadFault;
        default:
            return errorGeneralFailure;
    }
}

namespace {

// Only a regular file is a database: a folder, a FIFO, a socket or a device
// under its name is refused with 5, whichever step notices it. The steps of
// a record read do not ask (an fstat per record would cost a sixth of the
// read); they ask only once they have failed, so that a file replaced by
// one of these during the run gives 5 too, and not the number of whatever
// the step tripped over (ESPIPE from a FIFO's seek, ENXIO from a socket's
// or a terminal's open).
bool isRegular(const struct stat& info) { return S_ISREG(info.st_mode); }

bool isOpenOnNonRegular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && !isRegular(info);
}

ErrorNumber failedStep(int fd, int systemError) {
    return isOpenOnNonRegular(fd) ? errorAccessDenied : errorNumberFor(systemError);
}

}  // namespace

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Only ASCII: a locale's case rules would let other names in.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

std::vector<std::string> FileAccess::spellingsOf(const std::string&) { return {}; }

namespace {

ErrorNumber openAs(const std::string& name, FileAccess::Handle& handle) {
    // Reading only: the reminder never writes the database, so a read-only
    // file or medium is as good as any. O_NONBLOCK keeps a FIFO planted under
    // the name from hanging the open; the size query refuses it like any
    // other file that is not a regular one.
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int openError = errno;
        // A socket, or /dev/tty in a process without a terminal, cannot be
        // opened at all (ENXIO); it is still no regular file.
        struct stat info {};
        if (::stat(name.c_str(), &info) == 0 && !isRegular(info)) return errorAccessDenied;
        return errorNumberFor(openError);
    }
    handle = fd;
    return noError;
}

}  // namespace

ErrorNumber SystemFiles::open(const std::string& name, Handle& handle) {
    if (last_ != nullptr && last_->first == name) return openAs(last_->second, handle);
    const auto [entry, first] = openedAs_.try_emplace(name, name);
    last_ = &*entry;
    const ErrorNumber opened = openAs(entry->second, handle);
    if (!first || opened != errorFileNotFound) return opened;
    const std::vector<std::string> spellings = spellingsOf(name);
    if (spellings.size() != 1) return opened;
    // The folder's own entry, used as it is: a name without a folder in it,
    // ASCII like the one asked for.
    entry->second = spellings.front();
    return openAs(entry->second, handle);
}

std::vector<std::string> SystemFiles::spellingsOf(const std::string& name) {
    std::vector<std::string> spellings;
    if (name.find('/') != std::string::npos) return spellings;
    DIR* folder = ::opendir(".");
    // A folder that cannot be listed has no other spellings to offer.
    if (folder == nullptr) return spellings;
    while (const dirent* entry = ::readdir(folder))
        if (sameIgnoringAsciiCase(entry->d_name, name)) spellings.emplace_back(entry->d_name);
    ::closedir(folder);
    std::sort(spellings.begin(), spellings.end());
    return spellings;
}

ErrorNumber SystemFiles::sizeInBytes(Handle handle, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return errorNumberFor(errno);
    // Only a regular file has a size in records.
    if (!isRegular(info)) return errorAccessDenied;
    size = static_cast<std::uint64_t>(info.st_size);
    return noError;
}

ErrorNumber SystemFiles::seek(Handle handle, std::uint64_t offset) {
    if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return failedStep(handle, errno);
    return noError;
}

ErrorNumber SystemFiles::read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) {
    got = 0;
    while (got < into.size()) {
        const ssize_t n = ::read(handle, into.data() + got, into.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failedStep(handle, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // A device that reads as empty (/dev/null put in the file's place) is
    // no database either, rather than a file that shrank.
    if (got < into.size() && isOpenOnNonRegular(handle)) return errorAccessDenied;
    return noError;
}

ErrorNumber SystemFiles::close(Handle handle) {
    // The descriptor is gone after close even when it reports EINTR, so no retry.
    if (::close(handle) != 0 && errno != EINTR) return errorNumberFor(errno);
    return noError;
}

}  // namespace zwrk::database
