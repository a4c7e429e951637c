// SPDX-License-Identifier: MIT
#pragma once
// The three operations on the database file, and the stop that follows a
// failed file step. The file is opened and closed again for every single
// operation and never written.

#include <cstdint>
#include <string>
#include <vector>

#include "common/counted_string.hpp"
#include "common/stopped_run.hpp"
#include "database/address_record.hpp"
#include "database/file_access.hpp"

namespace zwrk::database {

inline const Text databaseName = "zwrk1_2.dat";

// The largest number of records the 16-bit record count can express.
inline constexpr std::int32_t maximumRecords = 32767;

// Where in the program a failed file step happened; the report shows it as
// two groups of four hexadecimal digits. Each failing step has its own.
struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    constexpr bool operator==(const CodeLocation&) const = default;
};

// A failed file step: the run stops with the report, "Runtime error NNN at
// SSSS:OOOO.", as its one line and `number` as the exit code.
struct RunTimeError : StoppedRun {
    RunTimeError(ErrorNumber number, CodeLocation location);
    ErrorNumber number;
    CodeLocation location;
};

// The database holds more records than the record count can express: the
// run stops with two lines that say so.
struct DatabaseTooLarge : StoppedRun {
    explicit DatabaseTooLarge(std::uint64_t records);
    std::uint64_t records;
};

// Stops the run when the step before it failed.
void ioCheck(ErrorNumber result, CodeLocation location);

// Whether the database can be opened: 0 when it can, else why not. The
// reminder shows its error screen for anything but 0 and ends with it.
[[nodiscard]] ErrorNumber openProbe(FileAccess& files, const Text& name);
// The entries of the folder that could each be the missing database, when
// `name` itself is not there and two or more entries spell it in other
// cases, so that none is taken (see SystemFiles); else none. For the
// error screen, which names them.
[[nodiscard]] std::vector<std::string> rivalSpellings(FileAccess& files, const Text& name);
// The number of whole records; a trailing partial record is not counted.
[[nodiscard]] std::int16_t countRecords(FileAccess& files, const Text& name);
// Fills `currentRecord` with record n (0-based).
void readRecord(FileAccess& files, const Text& name, std::int16_t n, AddressRecord& currentRecord);

// The one byte DOS programs wrote after a file's last byte to mark its end.
inline constexpr std::uint8_t dosEndOfFile = 0x1A;

// How the file ends: its size in bytes, and whether the bytes after its
// whole records are a record cut short. A lone end-of-file byte of DOS
// after the last record is none.
struct FileEnd {
    std::uint64_t bytes = 0;
    bool cutRecord = false;
};

// The file's end, found as the count finds its size, the byte after the
// last record read only when it is the file's last; stops the run through
// ioCheck, as the count does, each step at a location of its own. The
// reminder never asks: a partial record is simply never read. Only the
// calendar sync does, which would remove the people after the cut.
[[nodiscard]] FileEnd fileEnd(FileAccess& files, const Text& name);

// The database of a run: zwrk1_2.dat in the current folder, reached through
// the run's files. Every step of a run reaches the file through it, so that
// its name is said in this one place. A small handle, passed by value.
class Database {
public:
    // Implicit: a run's files lead to its one database.
    Database(FileAccess& files) : files_(&files) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] ErrorNumber openProbe() const { return database::openProbe(*files_, databaseName); }
    [[nodiscard]] std::vector<std::string> rivalSpellings() const {
        return database::rivalSpellings(*files_, databaseName);
    }
    [[nodiscard]] std::int16_t countRecords() const { return database::countRecords(*files_, databaseName); }
    void readRecord(std::int16_t n, AddressRecord& currentRecord) const {
        database::readRecord(*files_, databaseName, n, currentRecord);
    }
    [[nodiscard]] FileEnd fileEnd() const { return database::fileEnd(*files_, databaseName); }

private:
    FileAccess* files_;
};

}  // namespace zwrk::database
