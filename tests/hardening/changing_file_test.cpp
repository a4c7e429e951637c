// SPDX-License-Identifier: MIT
// Whole runs on a real database file that another program changes while
// the reminder reads it, without a lock: deleted, truncated, grown,
// replaced by a folder or by a different database, at a chosen point of
// the run. The run sees the file as it is at each operation, and either
// shows what it read or ends with the report of what failed; it never
// crashes and gives every descriptor back.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
using testing::Person;
using testing::writeDatabase;

// At 17 June 2024, a Monday. Stored against birthday order, so that the
// view reads them as records 2, 1, 0.
const std::vector<Person> original = {
    {"Doris", "Dahl", 19, 6, 1970}, {"Carl", "Cohn", 18, 6, 2000}, {"Berta", "Bach", 17, 6, 1984}};
const std::string berta = "Heute, am Montag, hat Berta Bach Geburtstag und wird 40 Jahre alt!";
const std::string carl = "Morgen, am Dienstag, hat Carl Cohn Geburtstag und wird 24 Jahre alt!";
const std::string doris = "In 2 Tagen, am Mittwoch, hat Doris Dahl Geburtstag und wird 54 Jahre alt!";

// Another database of as many records: the loop reads it in the view order
// that the original gave, records 2, 1, 0.
const std::vector<Person> successor = {
    {"Xaver", "Xylander", 17, 6, 1974}, {"Yvonne", "Yildiz", 1, 1, 1980}, {"Zora", "Zander", 18, 6, 1990}};
const std::string zora = "Morgen, am Dienstag, hat Zora Zander Geburtstag und wird 34 Jahre alt!";
const std::string xaver = "Heute, am Montag, hat Xaver Xylander Geburtstag und wird 50 Jahre alt!";

// Appended later: Emil is not due, Frida is in a week.
const std::vector<Person> latecomers = {{"Emil", "Ernst", 1, 2, 1999}, {"Frida", "Frey", 24, 6, 1998}};
const std::string frida = "In einer Woche, am Montag, hat Frida Frey Geburtstag und wird 26 Jahre alt!";

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The rows that hold something, a report cut after its number.
std::vector<std::string> shownLines(const console::Screen& screen) {
    std::vector<std::string> lines;
    for (const std::string& row : testing::screenRows(screen)) {
        if (row.empty()) continue;
        lines.push_back(row.rfind("Runtime error ", 0) == 0 ? row.substr(0, 21) : row);
    }
    return lines;
}

class ChangingFile : public ::testing::Test {
public:  // the changes of the table below reach in through a reference
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
    const fs::path file = dir / "zwrk1_2.dat";

    // Written aside and renamed over the file, as a careful writer does.
    void replaceWith(const std::vector<Person>& people) {
        writeDatabase(dir / "zwrk1_2.new", people);
        fs::rename(dir / "zwrk1_2.new", file);
    }
    void append(const std::vector<Person>& people) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        for (const Person& p : people) out << testing::recordBytes(testing::makeRecord(p));
    }
};

// Opens: 1 the check, 2 the count, 3-5 the view build, 6-8 the notice loop.
TEST_F(ChangingFile, TheRunSeesEachChangeAtItsNextOperation) {
    struct Case {
        const char* what;
        std::size_t beforeOpen;
        std::function<void(ChangingFile&)> change;
        int exitCode;
        std::vector<std::string> shown;
    };
    const auto remove = [](ChangingFile& t) { fs::remove(t.file); };
    const auto toFolder = [](ChangingFile& t) { fs::remove(t.file), fs::create_directory(t.file); };
    const std::string missing = "Runtime error 002 at ", refused = "Runtime error 005 at ",
                      errorShortRead = "Runtime error 100 at ";
    const Case cases[] = {
        {"deleted after the check", 2, remove, 2, {missing}},
        {"deleted between the count and the reads", 3, remove, 2, {missing}},
        {"deleted after the first notice", 7, remove, 2, {berta, missing}},
        {"truncated to a record and a half before the reads",
         3,
         [](ChangingFile& t) { fs::resize_file(t.file, 1221 + 610); },
         100,
         {errorShortRead}},
        {"truncated to nothing between the view and the notices",
         6,
         [](ChangingFile& t) { fs::resize_file(t.file, 0); },
         100,
         {errorShortRead}},
        {"truncated to one record after the first notice",
         7,
         [](ChangingFile& t) { fs::resize_file(t.file, 1221); },
         100,
         {berta, errorShortRead}},
        {"grown before the count", 2, [](ChangingFile& t) { t.append(latecomers); }, 0, {berta, carl, doris, frida}},
        {"grown between the count and the reads",
         3,
         [](ChangingFile& t) { t.append(latecomers); },
         0,
         {berta, carl, doris}},
        {"grown by half a record before the count",
         2,
         [](ChangingFile& t) { std::ofstream(t.file, std::ios::app) << std::string(610, 'x'); },
         0,
         {berta, carl, doris}},
        {"a folder after the check", 2, toFolder, 5, {refused}},
        {"a folder between the count and the reads", 3, toFolder, 5, {refused}},
        {"a folder after the first notice", 7, toFolder, 5, {berta, refused}},
        {"another database between the view and the notices",
         6,
         [](ChangingFile& t) { t.replaceWith(successor); },
         0,
         {zora, xaver}},
        {"another database between the count and the reads",
         3,
         [](ChangingFile& t) { t.replaceWith(successor); },
         0,
         {xaver, zora}},
        {"a smaller database between the count and the reads",
         3,
         [](ChangingFile& t) { t.replaceWith({successor[0]}); },
         100,
         {errorShortRead}},
        {"a larger database between the count and the reads",
         3,
         [](ChangingFile& t) {
             t.replaceWith({successor[0], successor[1], successor[2], latecomers[0]});
         },
         0,
         {xaver, zora}},
    };
    const std::size_t descriptorsBefore = openDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(file, ignored);
        writeDatabase(file, original);
        testing::FaultyFiles files;
        files.before(testing::FileStep::open, c.beforeOpen, [&] { c.change(*this); });
        console::ScriptedConsole sc(testing::dateOf(2024, 6, 17));
        const int code = runReminder(sc.console, files);
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(shownLines(sc.console.screen()), c.shown) << testing::dump(sc.console.screen());
        EXPECT_GE(files.calls(testing::FileStep::open), c.beforeOpen) << "the change never happened";
        EXPECT_EQ(sc.keyboard.keysRead, code == 0 ? 1U : 0U);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
    }
}

TEST_F(ChangingFile, AFolderBeforeTheCheckGivesTheErrorScreen) {
    fs::create_directory(file);
    testing::FaultyFiles files;
    console::ScriptedConsole sc(testing::dateOf(2024, 6, 17));
    EXPECT_EQ(runReminder(sc.console, files), 5);
    EXPECT_EQ(testing::trimmedRow(sc.console.screen(), 1), "FEHLER!");
    EXPECT_EQ(files.calls(testing::FileStep::open), 1U);
}

}  // namespace
}  // namespace zwrk::reminder
