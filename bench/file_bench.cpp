// SPDX-License-Identifier: MIT
// One record read from a database file: through readRecord as the reminder
// reads it, and as the bare system calls the record-by-record access needs
// (open, seek, read, close), with and without the fstat that SystemFiles
// makes after every open to refuse anything but a regular file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "database/address_record.hpp"
#include "database/database_file.hpp"
#include "database/file_access.hpp"

namespace {

using namespace zwrk;

constexpr int records = 1001;

// A database of `records` blank records in a folder of its own, made the
// working folder, so that the file goes by the reminder's relative name.
class DatabaseFile {
public:
    DatabaseFile() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zwrk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::ofstream out(folder_ / "zwrk1_2.dat", std::ios::binary);
        const database::AddressRecord record{};
        for (int i = 0; i < records; ++i) out.write(reinterpret_cast<const char*>(record.bytes()), database::recordSize);
        if (!out) throw std::runtime_error("cannot write the database");
        std::filesystem::current_path(folder_);
    }
    ~DatabaseFile() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;
    [[nodiscard]] std::string path() const { return "zwrk1_2.dat"; }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

void readRecordSystemFiles(benchmark::State& state) {
    const DatabaseFile file;
    const Text name(file.path());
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
    const DatabaseFile file;
    const std::string name = file.path();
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
    const DatabaseFile file;
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        struct stat info {};
        benchmark::DoNotOptimize(::fstat(fd, &info));
    }
    ::close(fd);
}
void openCloseAlone(benchmark::State& state) {
    const DatabaseFile file;
    const std::string name = file.path();
    for (auto _ : state) ::close(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

}  // namespace

BENCHMARK(readRecordSystemFiles);
BENCHMARK(bareOpenSeekReadClose);
BENCHMARK(bareOpenFstatSeekReadClose);
BENCHMARK(fstatAlone);
BENCHMARK(openCloseAlone);
