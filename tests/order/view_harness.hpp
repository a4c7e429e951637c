// SPDX-License-Identifier: MIT
#pragma once
// What the birthday view tests share: a database in a fresh working folder,
// the real files with every seek noted, a console whose display counts each
// blanking of the status area, and a record of every progress call with
// what it left on rows 23 and 24.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "console/console_services.hpp"
#include "database/file_access.hpp"
#include "order/birthday_view.hpp"
#include "support/faulty_files.hpp"
#include "support/record_builder.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::testing {

inline constexpr unsigned char barGlyph = 178;
inline constexpr char mark = '#';

// Counts the times the cursor is put at the start of the status area, which
// only the blanking does: the caption line starts a column further left.
class StatusWatch final : public console::Display {
public:
    void show(const console::Screen& screen) override;
    void flush(const console::Screen&) override {}
    int blankings = 0;

private:
    Column lastColumn_{1};
    Row lastRow_{1};
};

// One progress call and the status area as it left it.
struct ProgressCall {
    std::uint16_t done = 0;
    std::uint16_t total = 0;
    std::string caption;     // row 23, columns 2 to 79, without the blanks around it
    int barCells = 0;        // cells of the yellow bar on row 24 from column 3
    bool restBlank = false;  // row 24 blank in black from the bar's end to column 78
    bool operator==(const ProgressCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ProgressCall& call);

[[nodiscard]] std::string captionOf(const console::Screen& screen);
[[nodiscard]] int barCellsOf(const console::Screen& screen);
// Columns `from` to `to` of `row` are blanks in black on black.
[[nodiscard]] bool blankInBlack(const console::Screen& screen, int row, int from, int to);
// Fills rows 23 and 24 with marks in light grey and puts the cursor at (1,1).
void markStatusRows(console::ConsoleServices& console);

class ViewHarness {
public:
    ViewHarness();

    // Writes "zwrk1_2.dat" in the working folder.
    void write(const std::vector<Person>& people);
    // Builds the view of the records just written.
    void build(std::int16_t lastPosition);
    // Writes the people and builds their view; returns viewIndex.
    std::vector<std::int16_t> build(const std::vector<Person>& people);
    // Sorts prepared keys, without any file.
    void sortKeys(const std::vector<order::BirthdayKey>& keys);

    TempDir dir;
    ScopedWorkingDir workingDir{dir.path()};
    StatusWatch watch;
    console::ScriptedKeyboard keyboard;
    console::FixedClock clock{{2024, 3, 1, 5}};
    console::ConsoleServices console{watch, keyboard, clock};
    FaultyFiles files;  // the real files, every seek noted
    std::vector<std::uint64_t> seeks;
    database::AddressRecord currentRecord{};
    order::SortedView view;
    std::vector<ProgressCall> calls;
};

// The screen run's progress display on the harness's console, with every
// progress call noted in `calls` just after it, whether it drew or not.
class NotedProgress final : public order::SortProgress {
public:
    explicit NotedProgress(ViewHarness& harness) : harness_(harness), display_(harness.view, harness.console) {}
    void begun() override { display_.begun(); }
    void passDone(std::uint16_t done, std::uint16_t total) override;
    void ended() override { display_.ended(); }

private:
    ViewHarness& harness_;
    order::ProgressDisplay display_;
};

}  // namespace zwrk::testing
