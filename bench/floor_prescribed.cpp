// SPDX-License-Identifier: MIT
// floor_prescribed: the reminder's file access and nothing else around it.
// The file is opened 2 x count + 2 times: once to test it, once to count it
// (each open, fstat, close), then once per record to make the keys and once
// per record, in birthday order, to print the notices (each open, one seek,
// one read of one record, close). It prints one plain line per due birthday.

#include "floor_common.hpp"

namespace {

using namespace zwrk::floor;

std::uint64_t openAndSize() {
    const int fd = ::open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("fstat");
    if (::close(fd) != 0) fail("close");
    return static_cast<std::uint64_t>(info.st_size);
}

void readRecord(std::int16_t n, std::uint8_t* into) {
    const int fd = ::open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    if (::lseek(fd, static_cast<off_t>(n) * static_cast<off_t>(recordSize), SEEK_SET) < 0) fail("lseek");
    if (::read(fd, into, recordSize) != static_cast<ssize_t>(recordSize)) fail("read");
    if (::close(fd) != 0) fail("close");
}

}  // namespace

int main() {
    (void)openAndSize();  // the test
    const auto count = static_cast<std::size_t>(openAndSize() / recordSize);
    const Window window;

    std::uint8_t record[recordSize];
    std::vector<std::uint16_t> keys(count);
    for (std::size_t r = 0; r < count; ++r) {
        readRecord(static_cast<std::int16_t>(r), record);
        keys[r] = orderKey(birthdayOf(record));
    }
    const std::vector<std::int16_t> order = birthdayOrder(keys);

    Output out;
    for (const std::int16_t r : order) {
        readRecord(r, record);
        noticeFor(out, window, record);
    }
    return 0;
}
