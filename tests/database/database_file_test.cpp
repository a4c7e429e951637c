// SPDX-License-Identifier: MIT
// The existence check, countRecords and readRecord on real files in a fresh folder:
// sizes, the last record, files that change between steps, things that are
// not a database file, and permissions as an unprivileged user sees them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "database/database_file.hpp"
#include "support/child_process.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::database {
namespace {

namespace fs = std::filesystem;
using testing::makeRecord;
using testing::recordBytes;
using testing::writeDatabase;

void writeBytes(const fs::path& file, std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<AddressRecord> threePeople() {
    return {makeRecord({"Anna", "Bauer", 1, 1, 1950, 1}), makeRecord({"Bernd", "Czerny", 2, 2, 1960, 0}),
            makeRecord({"Clara", "D\x94rr", 3, 3, 1970, 1})};
}

// A record buffer full of a pattern no file of these tests holds.
AddressRecord garbage() {
    AddressRecord record;
    for (std::size_t i = 0; i < recordSize; ++i) record.bytes()[i] = 0xAA;
    return record;
}

// Each test runs in its own folder, which also holds the database, as the
// reminder finds it: "zwrk1_2.dat" in the current directory.
class DatabaseFile : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
    SystemFiles files;
    const fs::path file = dir / "zwrk1_2.dat";

    RunTimeError countFailure() {
        try {
            (void)countRecords(files, databaseName);
        } catch (const RunTimeError& e) {
            return e;
        }
        ADD_FAILURE() << "countRecords did not stop";
        return RunTimeError(noError, {});
    }
    RunTimeError readFailure(std::int16_t n, AddressRecord& into) {
        try {
            readRecord(files, databaseName, n, into);
        } catch (const RunTimeError& e) {
            return e;
        }
        ADD_FAILURE() << "readRecord did not stop";
        return RunTimeError(noError, {});
    }
};

TEST_F(DatabaseFile, CountsWholeRecordsOnly) {
    struct Case {
        std::size_t bytes;
        std::int16_t records;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {1220, 0}, {1221, 1}, {1222, 1}, {2442, 2}, {2443, 2}, {3662, 2}, {3663, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
        writeBytes(file, c.bytes);
        EXPECT_EQ(openProbe(files, databaseName), noError);
        EXPECT_EQ(countRecords(files, databaseName), c.records);
    }
}

TEST_F(DatabaseFile, TheEndTellsARecordCutShortFromTheEndOfFileMarkOfDos) {
    struct Case {
        std::size_t records;
        std::string trailing;
        bool cutRecord;
    };
    const Case cases[] = {
        {0, "", false},        {0, "\x1A", false}, {0, std::string(1, '\0'), true},
        {0, "x", true},        {3, "", false},     {3, "\x1A", false},
        {3, "\x1A\x1A", true}, {3, "Z", true},     {3, std::string(recordSize - 1, '\x1A'), true},
        {3, "\x1Ax", true},
    };
    const std::vector<AddressRecord> three = threePeople();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records and " + std::to_string(c.trailing.size()) + " bytes");
        writeDatabase(file, std::vector<AddressRecord>(three.begin(), three.begin() + static_cast<long>(c.records)),
                      c.trailing);
        const FileEnd end = fileEnd(files, databaseName);
        EXPECT_EQ(end.bytes, c.records * recordSize + c.trailing.size());
        EXPECT_EQ(end.cutRecord, c.cutRecord);
        // The count is as ever: whole records only.
        EXPECT_EQ(countRecords(files, databaseName), static_cast<std::int16_t>(c.records));
    }
    // A record whose last byte happens to be 0x1A is a whole record.
    AddressRecord last = three[2];
    last.bytes()[recordSize - 1] = dosEndOfFile;
    writeDatabase(file, {three[0], last});
    EXPECT_FALSE(fileEnd(files, databaseName).cutRecord);
}

TEST_F(DatabaseFile, CountUpToTheLargest16BitNumberThenTooLarge) {
    // Sparse files: the size is what counts, not the bytes on disk.
    std::ofstream(file).close();
    fs::resize_file(file, 32767ULL * recordSize + recordSize - 1);
    EXPECT_EQ(countRecords(files, databaseName), 32767);
    fs::resize_file(file, 32768ULL * recordSize);
    EXPECT_THROW((void)countRecords(files, databaseName), DatabaseTooLarge);
}

TEST_F(DatabaseFile, ReadsEveryRecordWholeUpToTheLast) {
    const std::vector<AddressRecord> people = threePeople();
    writeDatabase(file, people, std::string(recordSize - 1, '\x55'));
    ASSERT_EQ(countRecords(files, databaseName), 3);
    // Last first: the read must seek, not just go on from where it was.
    for (const std::int16_t n : {2, 0, 1}) {
        SCOPED_TRACE("record " + std::to_string(n));
        AddressRecord current = garbage();
        readRecord(files, databaseName, n, current);
        EXPECT_EQ(recordBytes(current), recordBytes(people[static_cast<std::size_t>(n)]));
    }
}

TEST_F(DatabaseFile, ReadsWhateverBytesARecordHolds) {
    // Length bytes of 255, dates of 0, 32 and 255, negative years: read as
    // they are, nothing checked.
    std::string bytes(recordSize, '\xFF');
    bytes.replace(513, 4, std::string("\x20\x00\x00\x80", 4));
    std::ofstream(file, std::ios::binary) << bytes;
    AddressRecord current;
    readRecord(files, databaseName, 0, current);
    EXPECT_EQ(recordBytes(current), bytes);
    EXPECT_EQ(current.birthDate.day, 32);
    EXPECT_EQ(current.birthDate.month, 0);
    EXPECT_EQ(current.birthDate.year.value(), -32768);
    EXPECT_EQ(textOf(current, current.name2).length(), 255U);
}

TEST_F(DatabaseFile, AFileThatShrankAfterTheCountStopsWithAShortRead) {
    const std::size_t sizes[] = {recordSize + 1220, recordSize, 0};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("shrunk to " + std::to_string(size) + " bytes");
        writeDatabase(file, threePeople());
        ASSERT_EQ(countRecords(files, databaseName), 3);
        fs::resize_file(file, size);
        AddressRecord current = garbage();
        const RunTimeError stop = readFailure(1, current);
        EXPECT_EQ(stop.number, errorShortRead);
        EXPECT_EQ(recordBytes(current), recordBytes(garbage())) << "a failed read leaves the buffer alone";
    }
}

TEST_F(DatabaseFile, AFileDeletedAfterTheCheckStopsWithNumber2) {
    writeDatabase(file, threePeople());
    ASSERT_EQ(openProbe(files, databaseName), noError);
    fs::remove(file);
    const RunTimeError counting = countFailure();
    EXPECT_EQ(counting.number, errorFileNotFound);
    EXPECT_EQ(std::string(counting.what()).substr(0, 21), "Runtime error 002 at ");
    AddressRecord current;
    EXPECT_EQ(readFailure(0, current).number, errorFileNotFound);
}

// DOS never told upper from lower case: a database copied from a DOS disk
// or a FAT stick arrives as ZWRK1_2.DAT.
TEST(DatabaseName, SameIgnoringAsciiCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"zwrk1_2.dat", "zwrk1_2.dat", true},
        {"zwrk1_2.dat", "ZWRK1_2.DAT", true},
        {"zwrk1_2.dat", "Zwrk1_2.Dat", true},
        {"zwrk1_2.dat", "zwrk1_2.da", false},
        {"zwrk1_2.dat", "zwrk1_2.dat ", false},
        {"zwrk1_2.dat", "zwrk1_2.dat.bak", false},
        {"zwrk1_2.dat", "zwrk1-2.dat", false},
        // Bytes a "| 0x20" comparison would pair: '_' with DEL, '.' with 0x0E,
        // '1' with 0x11, '@' with '`', '[' with '{'.
        {"zwrk1_2.dat", "zwrk1\1772.dat", false},
        {"zwrk1_2.dat", "zwrk1_2\016dat", false},
        {"zwrk1_2.dat", "zwrk\x11_2.dat", false},
        {"@[", "`{", false},
        // Letters outside ASCII are never folded: no Kelvin sign for "k", no
        // Latin-1 capitals.
        {"zwrk1_2.dat", "zwr\xE2\x84\2521_2.dat", false},
        {"\xE4x", "\xC4x", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sameIgnoringAsciiCase(c.a, c.b), c.same);
        EXPECT_EQ(sameIgnoringAsciiCase(c.b, c.a), c.same);
    }
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// On a file system that tells cases apart (ext4, the temporary folder's).
TEST_F(DatabaseFile, ADatabaseInCapitalsIsReadUnderItsOwnName) {
    const fs::path capitals = dir / "ZWRK1_2.DAT";
    writeDatabase(capitals, threePeople());
    if (::access(file.c_str(), F_OK) == 0) GTEST_SKIP() << "the temporary folder ignores case";
    const std::size_t descriptors = openDescriptors();
    EXPECT_EQ(openProbe(files, databaseName), noError);
    EXPECT_EQ(countRecords(files, databaseName), 3);
    AddressRecord current = garbage();
    readRecord(files, databaseName, 2, current);
    EXPECT_EQ(recordBytes(current), recordBytes(threePeople()[2]));
    EXPECT_EQ(openDescriptors(), descriptors) << "the folder is closed again, as the file is";
    EXPECT_TRUE(rivalSpellings(files, databaseName).empty());

    // The run stays with the file it found: a zwrk1_2.dat that turns up
    // later is not read, and once the capitals are gone the step fails as
    // for a file deleted during the run, with its own location.
    writeDatabase(file, {makeRecord({"Neu", "Hinzu", 4, 4, 1980, 1})});
    readRecord(files, databaseName, 0, current);
    EXPECT_EQ(recordBytes(current), recordBytes(threePeople()[0]));
    fs::remove(capitals);
    const RunTimeError stop = readFailure(0, current);
    EXPECT_EQ(stop.number, errorFileNotFound);
    EXPECT_EQ(stop.location, (CodeLocation{0x0001, 0x00A3}));
}

TEST_F(DatabaseFile, WhichSpellingIsTaken) {
    struct Case {
        const char* what;
        std::vector<const char*> entries;  // files in the folder
        ErrorNumber probe;
        std::vector<std::string> rivals;
    };
    const Case cases[] = {
        {"the name itself beside capitals", {"zwrk1_2.dat", "ZWRK1_2.DAT"}, noError, {}},
        {"one other spelling", {"Zwrk1_2.Dat", "zwrk1_2.dat.bak", "ZWRK1_2.BAK"}, noError, {}},
        {"two other spellings",
         {"ZWRK1_2.DAT", "Zwrk1_2.dat", "other.dat"},
         errorFileNotFound,
         {"ZWRK1_2.DAT", "Zwrk1_2.dat"}},
        {"three",
         {"zWRK1_2.DAT", "ZWRK1_2.DAT", "ZWRK1_2.dat"},
         errorFileNotFound,
         {"ZWRK1_2.DAT", "ZWRK1_2.dat", "zWRK1_2.DAT"}},
        {"no spelling at all", {"zwrk1_2.da", "zwrk12.dat"}, errorFileNotFound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TempDir folder;
        const testing::ScopedWorkingDir inFolder(folder.path());
        for (const char* entry : c.entries) writeDatabase(folder / entry, threePeople());
        if (c.entries.size() > 1 && !fs::exists(folder / c.entries[1])) GTEST_SKIP() << "the folder ignores case";
        SystemFiles fresh;
        EXPECT_EQ(openProbe(fresh, databaseName), c.probe);
        EXPECT_EQ(rivalSpellings(fresh, databaseName), c.rivals);
    }
    // Only the current folder is looked through.
    fs::create_directory(dir / "sub");
    writeDatabase(dir / "sub" / "ZWRK1_2.DAT", threePeople());
    EXPECT_EQ(openProbe(files, Text("sub/zwrk1_2.dat")), errorFileNotFound);
    EXPECT_TRUE(files.spellingsOf("sub/zwrk1_2.dat").empty());
}

TEST_F(DatabaseFile, AFolderUnderTheNameIsNoDatabase) {
    fs::create_directory(file);
    EXPECT_EQ(openProbe(files, databaseName), errorAccessDenied);
    EXPECT_EQ(countFailure().number, errorAccessDenied);
}

TEST_F(DatabaseFile, WhatTheOpenMakesOfTheName) {
    writeDatabase(file, threePeople());
    std::ofstream(dir / "plain").close();
    fs::create_symlink("zwrk1_2.dat", dir / "link");
    fs::create_symlink("gone", dir / "dangling");
    fs::create_symlink("loop", dir / "loop");
    fs::create_symlink("zwrk1_2.dat/inside", dir / "through-a-file");
    fs::create_symlink(std::string(300, 'x'), dir / "too-long");  // a name past 255
    struct Case {
        const char* name;
        ErrorNumber number;
    };
    const Case cases[] = {
        {"zwrk1_2.dat", noError},
        {"./zwrk1_2.dat", noError},
        {"link", noError},
        {"missing.dat", errorFileNotFound},
        {"dangling", errorFileNotFound},
        {"nofolder/zwrk1_2.dat", errorFileNotFound},
        {"plain/zwrk1_2.dat", errorPathNotFound},
        {"", errorFileNotFound},
        {"loop", errorPathNotFound},
        {"through-a-file", errorPathNotFound},
        {"too-long", errorPathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        EXPECT_EQ(openProbe(files, Text(c.name)), c.number);
    }
}

TEST_F(DatabaseFile, AFifoUnderTheNameIsRefusedWithoutHanging) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    // In a child, so that a hanging open fails the test instead of stalling it.
    const auto probe = testing::runInChild([&] { return openProbe(files, databaseName); }, testing::patience);
    ASSERT_TRUE(probe.has_value()) << "the open hung";
    EXPECT_EQ(*probe, errorAccessDenied);
}

// Whatever sits under the name instead of a regular file, and whenever it
// comes: the check and the count refuse it, and so does a record read when
// it took the database's place after the count. Each in a child of its own
// that has left its session, so that /dev/tty is a terminal it does not
// have, and so that an open that hangs fails the test instead of stalling it.
TEST_F(DatabaseFile, EveryFileThatIsNotARegularOneGives5) {
    const auto makeSocket = [](const fs::path& where) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", where.c_str());
        const bool bound = s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (s >= 0) ::close(s);
        return bound;
    };
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
        {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
        {"a Unix socket", makeSocket},
        {"/dev/tty without a controlling terminal",
         [](const fs::path& p) { return ::symlink("/dev/tty", p.c_str()) == 0; }},
        {"/dev/null", [](const fs::path& p) { return ::symlink("/dev/null", p.c_str()) == 0; }},
    };
    const auto inOwnSession = [](const std::function<int()>& body) {
        return testing::runInChild(
            [&] {
                if (::setsid() < 0) return 98;
                return body();
            },
            testing::patience);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(file, ignored);
        ASSERT_TRUE(c.make(file));
        EXPECT_EQ(inOwnSession([&] { return openProbe(files, databaseName); }), errorAccessDenied) << "the check";
        EXPECT_EQ(inOwnSession([&] {
                      try {
                          (void)countRecords(files, databaseName);
                      } catch (const RunTimeError& e) {
                          return e.number;
                      }
                      return 0;
                  }),
                  errorAccessDenied)
            << "the count";

        fs::remove_all(file);
        writeDatabase(file, threePeople());
        ASSERT_EQ(countRecords(files, databaseName), 3);
        fs::remove(file);
        ASSERT_TRUE(c.make(file));
        EXPECT_EQ(inOwnSession([&] {
                      AddressRecord current;
                      try {
                          readRecord(files, databaseName, 1, current);
                      } catch (const RunTimeError& e) {
                          return e.number;
                      }
                      return 0;
                  }),
                  errorAccessDenied)
            << "a record read after the count";
    }
}

TEST_F(DatabaseFile, TooManyOpenFilesGives4) {
    writeDatabase(file, threePeople());
    const auto probe = testing::runInChild([&] {
        // Once with room to spare: the undefined-behaviour checker learns the
        // types involved now, as it needs descriptors of its own for that.
        if (openProbe(files, databaseName) != noError) return 97;
        // Let the process keep what it has open, and nothing more.
        const int lowestFree = ::dup(0);
        if (lowestFree < 0) return 99;
        ::close(lowestFree);
        const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 98;
        return openProbe(files, databaseName);
    });
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(*probe, errorTooManyOpenFiles);
}

// Permission bits apply only to an unprivileged user: as root the checks
// run in a child that has become user nobody.
class DatabaseFileUnprivileged : public DatabaseFile {
protected:
    void SetUp() override { fs::permissions(dir.path(), fs::perms(0755)); }
};

TEST_F(DatabaseFileUnprivileged, AReadOnlyFileIsADatabase) {
    const std::vector<AddressRecord> people = threePeople();
    writeDatabase(file, people);
    fs::permissions(file, fs::perms(0444));
    const auto result = testing::runUnprivileged([&] {
        if (::open(file.c_str(), O_RDWR) >= 0) return 99;  // writable after all: proves nothing
        if (openProbe(files, databaseName) != noError) return 1;
        if (countRecords(files, databaseName) != 3) return 2;
        AddressRecord current;
        readRecord(files, databaseName, 2, current);
        if (recordBytes(current) != recordBytes(people[2])) return 3;
        return 0;
    });
    ASSERT_TRUE(result.has_value());
    if (*result == testing::childCannotDrop) GTEST_SKIP() << "cannot become an unprivileged user here";
    if (*result == 99) GTEST_SKIP() << "permission bits do not apply to this user";
    EXPECT_EQ(*result, 0) << "1: the check refused it, 2: wrong count, 3: wrong record, 250: stopped";
}

TEST_F(DatabaseFileUnprivileged, AFileThatCannotBeReadIsRefusedWith5) {
    struct Case {
        const char* what;
        fs::perms fileMode;
        fs::perms folderMode;
        bool ownerMayRead;  // refused only to a user other than the owner
    };
    const Case cases[] = {
        {"mode 0000", fs::perms(0000), fs::perms(0755), false},
        {"write only", fs::perms(0222), fs::perms(0755), false},
        {"readable by its owner only", fs::perms(0600), fs::perms(0755), true},
        {"in a folder only its owner may enter", fs::perms(0444), fs::perms(0700), true},
    };
    const bool otherUser = ::geteuid() == 0;  // the child becomes nobody, who owns nothing here
    int checked = 0;
    for (const Case& c : cases) {
        if (c.ownerMayRead && !otherUser) continue;
        SCOPED_TRACE(c.what);
        fs::permissions(dir.path(), fs::perms(0755));
        writeDatabase(file, threePeople());
        fs::permissions(file, c.fileMode);
        fs::permissions(dir.path(), c.folderMode);
        const auto result = testing::runUnprivileged([&] {
            if (::open(file.c_str(), O_RDONLY) >= 0) return 99;
            return openProbe(files, databaseName);
        });
        fs::permissions(dir.path(), fs::perms(0755));
        fs::permissions(file, fs::perms(0644));
        ASSERT_TRUE(result.has_value());
        if (*result == testing::childCannotDrop) GTEST_SKIP() << "cannot become an unprivileged user here";
        if (*result == 99) continue;  // permission bits do not apply to this user
        EXPECT_EQ(*result, errorAccessDenied);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "permission bits do not apply to this user";
}

}  // namespace
}  // namespace zwrk::database
