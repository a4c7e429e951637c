// SPDX-License-Identifier: MIT
#include "common/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace zwrk {

// Drops from `bytes` what each write took, so that after a stop or an error the view holds exactly
// the unwritten rest.
bool writeFront(int fd, std::string_view& bytes, bool (*stop)()) {
    while (!bytes.empty()) {
        if (stop != nullptr && stop()) return true;
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waits at most 100 ms, so that `stop` is asked again even while nothing drains.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace zwrk
