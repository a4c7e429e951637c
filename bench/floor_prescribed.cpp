// SPDX-License-Identifier: MIT
// floor_prescribed: the reminder's file access and nothing else around it.
// The file is opened 2 x count + 2 times: once to test it, once to count it
// (each open, fstat, close), then once per record to make the keys and once
// per record, in birthday order, to print the notices (each open, one seek,
// one read of one record, close). It prints one plain line per due birthday.

#include "floor_record_access.hpp"

using namespace zwrk::floor;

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
