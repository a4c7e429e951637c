// SPDX-License-Identifier: MIT
// A fault at every step of countRecords, readRecord and fileEnd stops with that
// step's number at that step's own code location, and gives every
// descriptor back.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "database/database_file.hpp"
#include "support/faulty_files.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::database {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFiles;
using testing::FileStep;
using testing::makeRecord;
using testing::nameOf;
using testing::recordBytes;

// Drives the database file functions through FaultyFiles, a file layer told which call of which
// step is to fail and with what number. The fixture writes a small real database into a temporary
// folder and makes it the working directory, since the functions get just the file's name. Each
// test arms a fault, runs an operation, and checks the number and location it stopped with, the
// handles still open and the record buffer. Faults are counted per FaultyFiles object, so a fresh
// object starts the count again.
std::size_t openDescriptors() {
    std::size_t n = 0;
    // The iterator's own open descriptor is among the entries, so the result serves to compare two
    // calls, not as an exact number.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class FileFaults : public ::testing::Test {
protected:
    // Two records, so index 1 is the last one readRecord can be asked for.
    void SetUp() override {
        testing::writeDatabase(dir / "zwrk1_2.dat", {makeRecord({"Anna", "Bauer", 1, 1, 1950, 1}),
                                                     makeRecord({"Bernd", "Czerny", 2, 2, 1960, 1})});
        // A pattern unlike a cleared buffer, so that even a partial overwrite shows in the
        // comparison with a copy.
        for (std::size_t i = 0; i < recordSize; ++i) before.bytes()[i] = 0xAA;
    }

    testing::TempDir dir;
    // Declared after dir because it needs its path; being destroyed first, it ends before the
    // folder does.
    testing::ScopedWorkingDir inDir{dir.path()};
    AddressRecord before;  // what the record buffer held before a failed read
};

struct Operation {
    const char* name;
    std::vector<FileStep> steps;  // every step it makes, in order
};

const Operation counting{"countRecords", {FileStep::open, FileStep::size, FileStep::close}};
const Operation reading{"readRecord", {FileStep::open, FileStep::seek, FileStep::read, FileStep::close}};
// With a byte after the last record, which it reads.
const Operation ending{"fileEnd", {FileStep::open, FileStep::size, FileStep::seek, FileStep::read, FileStep::close}};

TEST_F(FileFaults, EveryStepStopsWithItsNumberAtItsOwnLocation) {
    const ErrorNumber numbers[] = {2, 3, 4, 5, 100, 150, 152, 154, 161, 162};
    const std::size_t descriptorsBefore = openDescriptors();
    std::map<std::string, CodeLocation> locations;
    for (const Operation* op : {&counting, &reading, &ending}) {
        // The rewrite leaves one record and a trailing byte, so fileEnd has to come last:
        // readRecord's index 1 would no longer exist.
        if (op == &ending)
            testing::writeDatabase(dir / "zwrk1_2.dat", {makeRecord({"Anna", "Bauer", 1, 1, 1950, 1})}, "\x1A");
        for (const FileStep step : op->steps) {
            const std::string where = std::string(op->name) + " " + nameOf(step);
            for (const ErrorNumber number : numbers) {
                SCOPED_TRACE(where + " fails with " + std::to_string(number));
                FaultyFiles files;
                // Fails the first call of this step; the steps before it succeed, which leaves a
                // file to give back whenever open is not the one failing.
                files.failAt(step, 1, number);
                AddressRecord current = before;
                try {
                    if (op == &counting)
                        (void)countRecords(files, databaseName);
                    else if (op == &reading)
                        readRecord(files, databaseName, 1, current);
                    else
                        (void)fileEnd(files, databaseName);
                    ADD_FAILURE() << "no stop";
                    continue;
                } catch (const RunTimeError& stop) {
                    EXPECT_EQ(stop.number, number);
                    // Compares with a report built from the same number and location, so the
                    // wording itself is not tested here.
                    EXPECT_EQ(stop.lines, RunTimeError(number, stop.location).lines);
                    // The first number tried stores the step's location; the nine after it must
                    // stop at the same one.
                    const auto [known, fresh] = locations.try_emplace(where, stop.location);
                    if (!fresh) {
                        EXPECT_EQ(known->second, stop.location) << "one location per step";
                    }
                }
                EXPECT_EQ(files.stillOpen(), 0U) << "descriptor not given back";
                EXPECT_EQ(files.strayHandleUses(), 0U) << "a handle used that was not open";
                EXPECT_EQ(recordBytes(current), recordBytes(before)) << "a failed read changed the buffer";
            }
        }
    }
    // Segment and offset as a pair, which has the ordering a set needs.
    std::set<std::pair<std::uint16_t, std::uint16_t>> distinct;
    for (const auto& [where, location] : locations) distinct.emplace(location.segment, location.offset);
    // 3 steps of countRecords, 4 of readRecord and 5 of fileEnd.
    EXPECT_EQ(locations.size(), 12U);
    EXPECT_EQ(distinct.size(), locations.size()) << "two steps share a code location";
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

// A read that delivers too little must be reported at the same place as one that fails outright,
// so the location is first learned from a failing read.
TEST_F(FileFaults, AShortReadStopsWith100AtTheReadsLocation) {
    FaultyFiles failing;
    failing.failAt(FileStep::read, 1, errorReadFault);
    AddressRecord current = before;
    CodeLocation readLocation;
    try {
        readRecord(failing, databaseName, 0, current);
    } catch (const RunTimeError& stop) {
        readLocation = stop.location;
    }
    // Nothing at all, a single byte, and one byte short of a whole record.
    for (const std::size_t delivered : {std::size_t{0}, std::size_t{1}, recordSize - 1}) {
        SCOPED_TRACE(std::to_string(delivered) + " bytes delivered");
        FaultyFiles files;
        files.shortReadAt(1, delivered);
        try {
            readRecord(files, databaseName, 0, current);
            ADD_FAILURE() << "no stop";
        } catch (const RunTimeError& stop) {
            EXPECT_EQ(stop.number, errorShortRead);
            EXPECT_EQ(stop.location, readLocation);
        }
        EXPECT_EQ(files.stillOpen(), 0U);
        EXPECT_EQ(recordBytes(current), recordBytes(before));
    }
}

// Here the number comes back as the return value; an exception would leave the loop and fail the
// test. A failed close is reported like a failed open.
TEST_F(FileFaults, TheExistenceCheckNeverStopsAndReportsTheNumber) {
    struct Case {
        FileStep step;
        ErrorNumber number;
    };
    const Case cases[] = {
        {FileStep::open, 2}, {FileStep::open, 4}, {FileStep::open, 5}, {FileStep::close, 161}, {FileStep::close, 162}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.step)) + " fails with " + std::to_string(c.number));
        FaultyFiles files;
        files.failAt(c.step, 1, c.number);
        EXPECT_EQ(openProbe(files, databaseName), c.number);
        EXPECT_EQ(files.stillOpen(), 0U);
        EXPECT_EQ(files.strayHandleUses(), 0U);
    }
}

// The calls are counted across operations, as a run makes them: the check,
// the count, then one read per record.
TEST_F(FileFaults, TheNthCallFailsAndTheOnesBeforeItDoNot) {
    FaultyFiles files;
    // openProbe makes the first open, countRecords the second and the two reads the third and
    // fourth, so just the last operation stops.
    files.failAt(FileStep::open, 4, errorTooManyOpenFiles);
    EXPECT_EQ(openProbe(files, databaseName), noError);
    EXPECT_EQ(countRecords(files, databaseName), 2);
    AddressRecord current;
    readRecord(files, databaseName, 0, current);
    EXPECT_EQ(textOf(current, current.name1), "Anna");
    try {
        readRecord(files, databaseName, 1, current);
        ADD_FAILURE() << "no stop";
    } catch (const RunTimeError& stop) {
        EXPECT_EQ(stop.number, errorTooManyOpenFiles);
    }
    EXPECT_EQ(files.calls(FileStep::open), 4U);
    // The failed fourth open counts as a call but yields no handle, hence three opened and three
    // closed.
    EXPECT_EQ(files.opened(), 3U);
    EXPECT_EQ(files.closed(), 3U);
    // Neither the check nor the count reads, and the last operation stops before its read, which
    // leaves the one for Anna.
    EXPECT_EQ(files.calls(FileStep::read), 1U);
}

}  // namespace
}  // namespace zwrk::database
