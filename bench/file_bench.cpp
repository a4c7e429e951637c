// SPDX-License-Identifier: MIT
// One record read from a database file: through readRecord as the reminder
// reads it, and as the bare system calls the record-by-record access needs
// (open, seek, read, close), with and without the fstat that SystemFiles
// makes after every open to refuse anything but a regular file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "database/address_record.hpp"
#include "database/database_file.hpp"
#include "database/file_access.hpp"
#include "database_folder.hpp"

namespace {

using namespace zwrk;

constexpr int records = 1001;
// In a DatabaseFolder, by the reminder's relative name.
constexpr const char* databaseName = "zwrk1_2.dat";

// A database of `records` blank records in a folder of its own.
DatabaseFolder blankDatabase() { return DatabaseFolder(std::vector<database::AddressRecord>(records)); }

void readRecordSystemFiles(benchmark::State& state) {
    const DatabaseFolder folder = blankDatabase();
    const Text name(databaseName);
    database::SystemFiles files;
    database::AddressRecord currentRecord{};
    std::int16_t n = 0;
    for (auto _ : state) {
        database::readRecord(files, name, n, currentRecord);
        n = static_cast<std::int16_t>((n + 1) % records);
        benchmark::DoNotOptimize(currentRecord);
    }
}

void bareRecordRead(benchmark::State& state, bool withFstat) {
    const DatabaseFolder folder = blankDatabase();
    const std::string name = databaseName;
    unsigned char buffer[database::recordSize];
    int n = 0;
    for (auto _ : state) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (withFstat) {
            struct stat info {};
            if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) state.SkipWithError("fstat");
        }
        if (::lseek(fd, static_cast<off_t>(n) * static_cast<off_t>(database::recordSize), SEEK_SET) < 0 ||
            ::read(fd, buffer, sizeof buffer) != static_cast<ssize_t>(sizeof buffer) || ::close(fd) != 0)
            state.SkipWithError("file step failed");
        n = (n + 1) % records;
        benchmark::DoNotOptimize(buffer);
    }
}
void bareOpenSeekReadClose(benchmark::State& state) { bareRecordRead(state, false); }
void bareOpenFstatSeekReadClose(benchmark::State& state) { bareRecordRead(state, true); }

// The single calls, on a descriptor kept open.
void fstatAlone(benchmark::State& state) {
    const DatabaseFolder folder = blankDatabase();
    const int fd = ::open(databaseName, O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        struct stat info {};
        benchmark::DoNotOptimize(::fstat(fd, &info));
    }
    ::close(fd);
}
void openCloseAlone(benchmark::State& state) {
    const DatabaseFolder folder = blankDatabase();
    const std::string name = databaseName;
    for (auto _ : state) ::close(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

}  // namespace

BENCHMARK(readRecordSystemFiles);
BENCHMARK(bareOpenSeekReadClose);
BENCHMARK(bareOpenFstatSeekReadClose);
BENCHMARK(fstatAlone);
BENCHMARK(openCloseAlone);
