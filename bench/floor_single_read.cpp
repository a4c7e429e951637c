// SPDX-License-Identifier: MIT
// floor_single_read: the reminder's output with the whole file read at once,
// in one open, one read and one close: what the work would cost if the file
// access were not prescribed record by record. One plain line per due
// birthday, in birthday order.

#include "floor_common.hpp"

int main() {
    using namespace zwrk::floor;

    const int fd = ::open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("fstat");
    const auto count = static_cast<std::size_t>(info.st_size) / recordSize;
    std::vector<std::uint8_t> file(count * recordSize);
    std::size_t got = 0;
    while (got < file.size()) {  // one read for a regular file
        const ssize_t n = ::read(fd, file.data() + got, file.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("read");
        got += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) fail("close");
    const Window window;

    std::vector<std::uint16_t> keys(count);
    for (std::size_t r = 0; r < count; ++r) keys[r] = orderKey(birthdayOf(file.data() + r * recordSize));
    const std::vector<std::int16_t> order = birthdayOrder(keys);

    Output out;
    for (const std::int16_t r : order) noticeFor(out, window, file.data() + static_cast<std::size_t>(r) * recordSize);
    return 0;
}
