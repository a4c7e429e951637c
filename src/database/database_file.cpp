// SPDX-License-Identifier: MIT
#include "database/database_file.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace zwrk::database {

namespace {
// One location per failing step.
constexpr CodeLocation countOpen{0x0001, 0x0042};
constexpr CodeLocation countSize{0x0001, 0x0057};
constexpr CodeLocation countClose{0x0001, 0x0066};
constexpr CodeLocation readOpen{0x0001, 0x00A3};
constexpr CodeLocation readSeek{0x0001, 0x00C1};
constexpr CodeLocation readRead{0x0001, 0x00D8};
constexpr CodeLocation readClose{0x0001, 0x00E7};
constexpr CodeLocation endOpen{0x0001, 0x0112};
constexpr CodeLocation endSize{0x0001, 0x0127};
constexpr CodeLocation endSeek{0x0001, 0x0139};
constexpr CodeLocation endRead{0x0001, 0x014E};
constexpr CodeLocation endClose{0x0001, 0x015D};

std::string reportLine(ErrorNumber number, CodeLocation location) {
    char line[48];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", number % 1000, location.segment,
                  location.offset);
    return line;
}
}  // namespace

RunTimeError::RunTimeError(ErrorNumber number, CodeLocation location)
    : StoppedRun({reportLine(number, location)}, number), number(number), location(location) {}

DatabaseTooLarge::DatabaseTooLarge(std::uint64_t records)
    : StoppedRun(
          {// "The database file zwrk1_2.dat has more than 32767 records and cannot be read."
           "Zettelwerk-Datenbankdatei zwrk1_2.dat hat mehr als 32767 Eintr\x84ge", "und kann nicht gelesen werden."},
          exitDatabaseTooLarge),
      records(records) {}

void ioCheck(ErrorNumber result, CodeLocation location) {
    if (result != noError) throw RunTimeError(result, location);
}

ErrorNumber openProbe(FileAccess& files, const Text& name) {
    // The same open the count and the reads make, and the size query that
    // tells a regular file from a folder or a FIFO under the same name.
    FileAccess::Handle handle = -1;
    if (const ErrorNumber opened = files.open(name.str(), handle); opened != noError) return opened;
    std::uint64_t bytes = 0;
    const ErrorNumber sized = files.sizeInBytes(handle, bytes);
    const ErrorNumber closed = files.close(handle);
    return sized != noError ? sized : closed;
}

std::vector<std::string> rivalSpellings(FileAccess& files, const Text& name) {
    std::vector<std::string> spellings = files.spellingsOf(name.str());
    if (spellings.size() < 2 || std::find(spellings.begin(), spellings.end(), name.str()) != spellings.end()) return {};
    return spellings;
}

std::int16_t countRecords(FileAccess& files, const Text& name) {
    FileAccess::Handle handle = -1;
    ioCheck(files.open(name.str(), handle), countOpen);
    std::uint64_t bytes = 0;
    const ErrorNumber sized = files.sizeInBytes(handle, bytes);
    if (sized != noError) {
        (void)files.close(handle);
        ioCheck(sized, countSize);
    }
    ioCheck(files.close(handle), countClose);
    const std::uint64_t records = bytes / recordSize;
    if (records > static_cast<std::uint64_t>(maximumRecords)) throw DatabaseTooLarge(records);
    return static_cast<std::int16_t>(records);
}

void readRecord(FileAccess& files, const Text& name, std::int16_t n, AddressRecord& currentRecord) {
    FileAccess::Handle handle = -1;
    ioCheck(files.open(name.str(), handle), readOpen);
    // The descriptor is given back on every way out, even when a step fails.
    auto fail = [&](ErrorNumber number, CodeLocation location) {
        (void)files.close(handle);
        ioCheck(number, location);
    };
    if (const ErrorNumber sought = files.seek(handle, static_cast<std::uint64_t>(n) * recordSize); sought != noError)
        fail(sought, readSeek);
    // Read into a buffer of the operation's own, left uninitialised as the
    // read fills it; currentRecord only changes once every step succeeded.
    std::array<std::uint8_t, recordSize> record;
    std::size_t got = 0;
    const ErrorNumber read = files.read(handle, record, got);
    if (read != noError) fail(read, readRead);
    if (got < recordSize) fail(errorShortRead, readRead);
    ioCheck(files.close(handle), readClose);
    std::memcpy(currentRecord.bytes(), record.data(), recordSize);
}

FileEnd fileEnd(FileAccess& files, const Text& name) {
    FileAccess::Handle handle = -1;
    ioCheck(files.open(name.str(), handle), endOpen);
    const auto fail = [&](ErrorNumber number, CodeLocation location) {
        (void)files.close(handle);
        ioCheck(number, location);
    };
    FileEnd end;
    if (const ErrorNumber sized = files.sizeInBytes(handle, end.bytes); sized != noError) fail(sized, endSize);
    const std::uint64_t rest = end.bytes % recordSize;
    end.cutRecord = rest > 1;
    if (rest == 1) {
        if (const ErrorNumber sought = files.seek(handle, end.bytes - 1); sought != noError) fail(sought, endSeek);
        std::array<std::uint8_t, 1> last{};
        std::size_t got = 0;
        if (const ErrorNumber read = files.read(handle, last, got); read != noError) fail(read, endRead);
        // Cut between the size and the read: a short read, as a record's.
        if (got < last.size()) fail(errorShortRead, endRead);
        end.cutRecord = last[0] != dosEndOfFile;
    }
    ioCheck(files.close(handle), endClose);
    return end;
}

}  // namespace zwrk::database
