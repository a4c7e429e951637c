// SPDX-License-Identifier: MIT
#pragma once
// The reminder's file access in its plainest form, for the floors that do
// it as the reminder does: every step opens the file anew and closes it.

#include "floor_common.hpp"

namespace zwrk::floor {

// The file's size in bytes: open, fstat, close.
inline std::uint64_t openAndSize() {
    const int fd = ::open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("fstat");
    if (::close(fd) != 0) fail("close");
    return static_cast<std::uint64_t>(info.st_size);
}

// Record n: open, one seek, one read of one record, close.
inline void readRecord(std::int16_t n, std::uint8_t* into) {
    const int fd = ::open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    if (::lseek(fd, static_cast<off_t>(n) * static_cast<off_t>(recordSize), SEEK_SET) < 0) fail("lseek");
    if (::read(fd, into, recordSize) != static_cast<ssize_t>(recordSize)) fail("read");
    if (::close(fd) != 0) fail("close");
}

}  // namespace zwrk::floor
