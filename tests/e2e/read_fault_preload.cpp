// SPDX-License-Identifier: MIT
// Taken into the reminder with LD_PRELOAD by the end-to-end test of a file
// step that fails in a terminal: the n-th read of a whole record (n from
// ZWRK_FAIL_READ) fails with EIO, as a bad sector would make it.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr size_t recordSize = 1221;

using ReadFunction = ssize_t (*)(int, void*, size_t);

long failingRead() {
    const char* n = std::getenv("ZWRK_FAIL_READ");
    return n != nullptr ? std::atol(n) : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    static const long failAt = failingRead();
    static long recordReads = 0;
    if (count == recordSize && ++recordReads == failAt) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}
