// SPDX-License-Identifier: MIT
// Whole runs in which one file step fails: in the count, in the reads of
// the view build and in the reads of the notice loop, at the first, a
// middle and the last read. Each ends with the report of that step's
// number at the cursor and that number as the exit code, keeps the notices
// already shown, waits for no key and gives every descriptor back.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/file_access.hpp"
#include "reminder/run.hpp"
#include "support/dates.hpp"
#include "support/faulty_files.hpp"
#include "support/record_builder.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

namespace fs = std::filesystem;
using testing::dump;
using testing::FaultyFiles;
using testing::FileStep;
using testing::nameOf;
using testing::trimmedRow;

const std::string prompt = "$ zwrk-birthdays";

// Stored out of birthday order, so that the loop reads them in another
// order than the view build: at 17 June 2024 (a Monday) the view is Anna
// (not due), Berta (today), Carl (tomorrow), Doris (in two days), Erik (in
// a week), and loop position p shows the notice of view position p.
const std::vector<testing::Person> people = {
    {"Erik", "Engel", 24, 6, 1990}, {"Doris", "Dahl", 19, 6, 1970}, {"Carl", "Cohn", 18, 6, 2000},
    {"Berta", "Bach", 17, 6, 1984}, {"Anna", "Arndt", 1, 1, 1950},
};
constexpr std::size_t records = 5;

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

struct RunResult {
    int exitCode = -1;
    console::Screen screen;
    std::size_t keysRead = 0;
};

class FileFaultsInARun : public ::testing::Test {
protected:
    void SetUp() override { testing::writeDatabase(dir / "zwrk1_2.dat", people); }

    // A run that starts below a shell prompt, as at login.
    RunResult runWith(FaultyFiles& files) {
        console::ScriptedConsole sc(testing::dateOf(2024, 6, 17));
        sc.console.writeText(prompt);
        sc.console.lineEnd();
        RunResult run;
        run.exitCode = runReminder(sc.console, files);
        run.screen = sc.console.screen();
        run.keysRead = sc.keyboard.keysRead;
        return run;
    }

    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
};

// The report "Runtime error NNN at SSSS:OOOO." on `row`, its location
// returned through `location`.
void expectReport(const console::Screen& screen, int row, int number, std::string& location) {
    const std::string text = trimmedRow(screen, row);
    char head[24];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
    ASSERT_EQ(text.size(), 31U) << dump(screen);
    EXPECT_EQ(text.substr(0, 21), head) << dump(screen);
    EXPECT_EQ(text.back(), '.');
    location = text.substr(21, 9);
    for (std::size_t i = 0; i < location.size(); ++i) {
        const char c = location[i];
        if (i == 4) {
            EXPECT_EQ(c, ':') << location;
        } else {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << location;
        }
    }
    EXPECT_EQ(screen.column(), Column(1)) << "the report ends with a line end";
    EXPECT_EQ(screen.row(), Row(row + 1));
}

void expectSameRows(const console::Screen& actual, const console::Screen& expected, int lastRow) {
    for (int r = 1; r <= lastRow; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(actual.rowCells(Row(r)), expected.rowCells(Row(r))) << dump(actual);
    }
}

TEST_F(FileFaultsInARun, WithoutAFaultEveryRecordIsReadTwice) {
    FaultyFiles files;
    const RunResult run = runWith(files);
    ASSERT_EQ(run.exitCode, 0) << dump(run.screen);
    EXPECT_EQ(trimmedRow(run.screen, 2), "Heute, am Montag, hat Berta Bach Geburtstag und wird 40 Jahre alt!");
    EXPECT_EQ(trimmedRow(run.screen, 4), "Morgen, am Dienstag, hat Carl Cohn Geburtstag und wird 24 Jahre alt!");
    EXPECT_EQ(trimmedRow(run.screen, 6), "In 2 Tagen, am Mittwoch, hat Doris Dahl Geburtstag und wird 54 Jahre alt!");
    EXPECT_EQ(trimmedRow(run.screen, 8), "In einer Woche, am Montag, hat Erik Engel Geburtstag und wird 34 Jahre alt!");
    // The counts the table below is built on.
    EXPECT_EQ(files.calls(FileStep::open), 2 + 2 * records);
    EXPECT_EQ(files.calls(FileStep::size), 2U);
    EXPECT_EQ(files.calls(FileStep::seek), 2 * records);
    EXPECT_EQ(files.calls(FileStep::read), 2 * records);
    EXPECT_EQ(files.calls(FileStep::close), 2 + 2 * records);
}

// Which call of a step the fault hits. Opens, sizes and closes: 1 the
// existence check, 2 the count; opens and closes 3-7 the view build, 8-12
// the notice loop; seeks and reads: 1-5 the view build, 6-10 the notice loop.
struct Fault {
    const char* where;
    FileStep step;
    std::size_t nth;
    int noticesBefore;  // -1: the screen has not been cleared yet
};

const Fault faults[] = {
    {"count", FileStep::open, 2, -1},
    {"count", FileStep::size, 2, -1},
    {"count", FileStep::close, 2, -1},
    {"view, first read", FileStep::open, 3, -1},
    {"view, first read", FileStep::seek, 1, -1},
    {"view, first read", FileStep::read, 1, -1},
    {"view, first read", FileStep::close, 3, -1},
    {"view, middle read", FileStep::open, 5, -1},
    {"view, middle read", FileStep::seek, 3, -1},
    {"view, middle read", FileStep::read, 3, -1},
    {"view, middle read", FileStep::close, 5, -1},
    {"view, last read", FileStep::open, 7, -1},
    {"view, last read", FileStep::seek, 5, -1},
    {"view, last read", FileStep::read, 5, -1},
    {"view, last read", FileStep::close, 7, -1},
    {"loop, first read", FileStep::open, 8, 0},
    {"loop, first read", FileStep::seek, 6, 0},
    {"loop, first read", FileStep::read, 6, 0},
    {"loop, first read", FileStep::close, 8, 0},
    {"loop, middle read", FileStep::open, 10, 1},
    {"loop, middle read", FileStep::seek, 8, 1},
    {"loop, middle read", FileStep::read, 8, 1},
    {"loop, middle read", FileStep::close, 10, 1},
    {"loop, last read", FileStep::open, 12, 3},
    {"loop, last read", FileStep::seek, 10, 3},
    {"loop, last read", FileStep::read, 10, 3},
    {"loop, last read", FileStep::close, 12, 3},
};

TEST_F(FileFaultsInARun, AFaultAtAnyStepEndsWithItsReportAndNumber) {
    FaultyFiles plain;
    const RunResult reference = runWith(plain);
    ASSERT_EQ(reference.exitCode, 0);

    const database::ErrorNumber numbers[] = {2, 3, 4, 5, 150, 152, 161, 162};
    const std::size_t descriptorsBefore = openDescriptors();
    std::map<std::string, std::string> locations;  // "count open" -> "0001:0042"
    for (const Fault& f : faults) {
        for (const database::ErrorNumber number : numbers) {
            SCOPED_TRACE(std::string(f.where) + ", " + nameOf(f.step) + " fails with " + std::to_string(number));
            FaultyFiles files;
            files.failAt(f.step, f.nth, number);
            const RunResult run = runWith(files);
            EXPECT_EQ(run.exitCode, number);
            EXPECT_EQ(run.keysRead, 0U) << "no key is waited for after a report";
            EXPECT_EQ(files.stillOpen(), 0U) << "a descriptor was not given back";
            EXPECT_EQ(files.strayHandleUses(), 0U);

            std::string location;
            if (f.noticesBefore < 0) {
                EXPECT_EQ(run.screen.clearCount(), 0U) << "cleared before the reads were done";
                EXPECT_EQ(trimmedRow(run.screen, 1), prompt);
                expectReport(run.screen, 2, number, location);
            } else {
                const int noticeRows = 2 * f.noticesBefore;
                expectSameRows(run.screen, reference.screen, noticeRows);
                expectReport(run.screen, noticeRows + 1, number, location);
            }
            for (int r = run.screen.row().value; r <= screenRows; ++r) EXPECT_EQ(trimmedRow(run.screen, r), "");

            const std::string step =
                (std::string(f.where) == "count" ? "count " : "read ") + std::string(nameOf(f.step));
            const auto [known, fresh] = locations.try_emplace(step, location);
            if (!fresh) {
                EXPECT_EQ(known->second, location) << "one location per step";
            }
        }
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    std::set<std::string> distinct;
    for (const auto& [step, location] : locations) distinct.insert(location);
    EXPECT_EQ(locations.size(), 7U);
    EXPECT_EQ(distinct.size(), 7U) << "two steps share a code location";
}

TEST_F(FileFaultsInARun, AShortReadEndsWith100) {
    FaultyFiles plain;
    const RunResult reference = runWith(plain);

    struct ShortRead {
        const char* where;
        std::size_t nth;  // of the reads
        std::size_t delivered;
        int noticesBefore;
    };
    const ShortRead cases[] = {
        {"view, first read", 1, 0, -1},   {"view, middle read", 3, 610, -1}, {"view, last read", 5, 1220, -1},
        {"loop, first read", 6, 1220, 0}, {"loop, middle read", 8, 1, 1},    {"loop, last read", 10, 610, 3},
    };
    for (const ShortRead& c : cases) {
        SCOPED_TRACE(std::string(c.where) + ", " + std::to_string(c.delivered) + " bytes delivered");
        FaultyFiles files;
        files.shortReadAt(c.nth, c.delivered);
        const RunResult run = runWith(files);
        EXPECT_EQ(run.exitCode, errorShortRead);
        EXPECT_EQ(files.stillOpen(), 0U);
        std::string location;
        const int reportRow = c.noticesBefore < 0 ? 2 : 2 * c.noticesBefore + 1;
        if (c.noticesBefore >= 0) expectSameRows(run.screen, reference.screen, reportRow - 1);
        expectReport(run.screen, reportRow, errorShortRead, location);
    }
}

}  // namespace
}  // namespace zwrk::reminder
