#include "database/file_access.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zwrk::database {

ErrorNumber errorNumberFor(int systemError) {
    switch (systemError) {
        case 0:
            return noError;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return pathNotFound;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return accessDenied;
        case EIO:
            return readFault;
        default:
            return generalFailure;
    }
}

ErrorNumber SystemFiles::open(const std::string& name, Handle& handle) {
    // Reading only: the reminder never writes the database, so a read-only
    // file or medium is as good as any. O_NONBLOCK keeps a FIFO planted under
    // the name from hanging the open; the size query refuses it like any
    // other file that is not a regular one.
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errorNumberFor(errno);
    handle = fd;
    return noError;
}

ErrorNumber SystemFiles::sizeInBytes(Handle handle, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return errorNumberFor(errno);
    // Only a regular file has a size in records: a folder, a FIFO or a
    // device under the database's name is not a database.
    if (!S_ISREG(info.st_mode)) return accessDenied;
    size = static_cast<std::uint64_t>(info.st_size);
    return noError;
}

ErrorNumber SystemFiles::seek(Handle handle, std::uint64_t offset) {
    if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return errorNumberFor(errno);
    return noError;
}

ErrorNumber SystemFiles::read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) {
    got = 0;
    while (got < into.size()) {
        const ssize_t n = ::read(handle, into.data() + got, into.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errorNumberFor(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return noError;
}

ErrorNumber SystemFiles::close(Handle handle) {
    // The descriptor is gone after close even when it reports EINTR, so no retry.
    if (::close(handle) != 0 && errno != EINTR) return errorNumberFor(errno);
    return noError;
}

}  // namespace zwrk::database
