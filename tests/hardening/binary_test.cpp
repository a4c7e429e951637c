// SPDX-License-Identifier: MIT
// The real binary, in the plain form a script or cron job sees, on a
// database it must only ever read: its bytes, size and modification time
// stay as they were after every run, with notices, with odd contents and
// with faults; a file the user may read but not write, one on a read-only
// mount, and a process with no descriptor to spare.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "binary_run.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::hardening {
namespace {

namespace fs = std::filesystem;
using testing::Person;

// Birthdays around the local today, as the binary's clock sees it: one of
// each kind, one not due, one without a birth year. Should the date change
// during the test, some of them are still due.
std::vector<Person> dueAroundToday() {
    using namespace std::chrono;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const sys_days today = sys_days(year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday);
    std::vector<Person> people;
    const struct {
        const char* name;
        int days;
        int age;
    } due[] = {{"Anna", 0, 40}, {"Bernd", 1, 21}, {"Clara", 2, 65}, {"Dora", 7, 1}, {"Emil", 4, 30}, {"Fritz", 0, 0}};
    for (const auto& d : due) {
        const year_month_day date{today + days(d.days)};
        const int birthYear = d.age == 0 ? 0 : static_cast<int>(date.year()) - d.age;
        people.push_back({d.name, "Probe", static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
                          static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
                          static_cast<std::int16_t>(birthYear)});
    }
    return people;
}

std::string recordsOf(const std::vector<Person>& people) {
    std::string bytes;
    for (const Person& p : people) bytes += testing::recordBytes(testing::makeRecord(p));
    return bytes;
}

std::string arbitraryBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t x = 2463534242U;
    for (char& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All that a write, a truncation or a replacement of the file would change.
struct FileState {
    std::string bytes;
    off_t size = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    timespec modified{};
    std::set<std::string> folder;  // no lock, backup or temporary file beside it

    static FileState of(const fs::path& file) {
        FileState s;
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return s;
        s.bytes = contentOf(file);
        s.size = info.st_size;
        s.inode = info.st_ino;
        s.mode = info.st_mode;
        s.modified = info.st_mtim;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) s.folder.insert(entry.path().filename());
        return s;
    }
    bool operator==(const FileState& o) const {
        return bytes == o.bytes && size == o.size && inode == o.inode && mode == o.mode &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec && folder == o.folder;
    }
};

class RealBinary : public ::testing::Test {
protected:
    void SetUp() override {
        // Reachable for user nobody: the folder, and a copy of the binary
        // outside the build tree, whose folders nobody may not enter.
        fs::permissions(dir.path(), fs::perms(0755));
        fs::permissions(binDir.path(), fs::perms(0755));
        fs::copy_file(ZWRK_BINARY, binary);
        fs::permissions(binary, fs::perms(0755));
    }

    // Writes the database with `mode` and a modification time long past,
    // so that any write would show even within the same second.
    void writeFile(const std::string& bytes, fs::perms mode = fs::perms(0644)) {
        if (fs::exists(file)) fs::permissions(file, fs::perms(0644));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const timespec times[2] = {{981173106, 123456789}, {981173106, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        fs::permissions(file, mode);
    }

    BinaryRun how() const {
        BinaryRun plain;
        plain.binary = binary;
        plain.folder = dir.path();
        return plain;
    }

    testing::TempDir dir;
    testing::TempDir binDir;
    const fs::path file = dir / "zwrk1_2.dat";
    const fs::path binary = binDir / "zwrk-birthdays";
};

const std::string notice = " Geburtstag und wird ";
const std::string errorScreen = "FEHLER!\n\nZettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.\n";

TEST_F(RealBinary, RunsLeaveTheFileAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        int exitCode;
        std::string shows;  // "": prints nothing at all
    };
    const std::string database = recordsOf(dueAroundToday());
    const Case cases[] = {
        {"notices", database, 0, notice},
        {"a trailing partial record", database + std::string(610, 'x'), 0, notice},
        {"cut inside its first record", database.substr(0, 600), 0, ""},
        {"empty", "", 0, ""},
        {"arbitrary bytes", arbitraryBytes(7 * 1221 + 17), 0, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.bytes);
        const FileState before = FileState::of(file);
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("run " + std::to_string(round));
            const BinaryResult r = run(how());
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
            if (c.shows.empty()) {
                EXPECT_EQ(r.out, "");
            } else if (c.shows != "*") {
                EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
            }
            EXPECT_EQ(r.err, "");
        }
        EXPECT_TRUE(FileState::of(file) == before) << "the run changed the file or its folder";
    }
}

// A file the user may read but not write, one the user may not read, a
// read-only mount and a process with no descriptor to spare: the notices or
// the error screen with the code of what went wrong, and the file as it was.
TEST_F(RealBinary, WhereTheFileOrTheProcessIsOutOfTheOrdinary) {
    struct Case {
        const char* what;
        fs::perms mode;
        void (*adjust)(BinaryRun&);
        int exitCode;     // 0: the notices, otherwise the error screen
        int skippedWith;  // the child's status when this machine cannot set the case up
        const char* skipReason;
    };
    const Case cases[] = {
        {"readable but not writable, as user nobody", fs::perms(0444), [](BinaryRun& r) { r.asNobody = true; }, 0,
         cannotDrop, "cannot become user nobody here"},
        {"not readable, as user nobody", fs::perms(0200), [](BinaryRun& r) { r.asNobody = true; }, 5, cannotDrop,
         "cannot become user nobody here"},
        {"on a read-only mount", fs::perms(0644), [](BinaryRun& r) { r.readOnlyMount = true; }, 0, cannotMount,
         "no read-only bind mount in this sandbox (needs root)"},
        {"no descriptor to spare", fs::perms(0644), [](BinaryRun& r) { r.preload = ZWRK_FD_LIMIT_PRELOAD; }, 4, -1,
         nullptr},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.exitCode == 4 && ZWRK_SANITIZED) {
            // The undefined-behaviour checker opens a pipe to check each
            // virtual call, so a checked binary cannot run without spare
            // descriptors; the plain build runs this case.
            skipped += std::string(c.what) + ": a sanitized build; ";
            continue;
        }
        writeFile(recordsOf(dueAroundToday()), c.mode);
        const FileState before = FileState::of(file);
        BinaryRun r = how();
        c.adjust(r);
        const BinaryResult result = run(r);
        if (result.exitCode == c.skippedWith) {
            skipped += std::string(c.what) + ": " + c.skipReason + "; ";
            continue;
        }
        ASSERT_NE(result.exitCode, cannotExec) << "the binary could not be run";
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        if (c.exitCode == 0) {
            EXPECT_NE(result.out.find(notice), std::string::npos) << result.out;
        } else {
            // Behind a pipe the error screen goes to standard error.
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind(errorScreen, 0), 0U) << result.err;
        }
        EXPECT_TRUE(FileState::of(file) == before) << "the run changed the file or its folder";
    }
    if (!skipped.empty()) std::cout << "[ SKIPPED  ] " << skipped << "\n";
}

}  // namespace
}  // namespace zwrk::hardening
