// SPDX-License-Identifier: MIT
#pragma once
// The birthday-ordered view of the database: every record number, ordered
// by month and then day of birth, with the sort's progress told to an
// observer: on the screen, a progress display on rows 23 and 24.

#include <cstdint>
#include <vector>

#include "common/counted_string.hpp"
#include "console/console_services.hpp"
#include "database/address_record.hpp"
#include "database/database_file.hpp"

namespace zwrk::order {

// Month text, the byte 255, day text: 1 to 7 bytes.
using BirthdayKey = CountedString<12>;

// The colours of the status area: black on black, so that of the progress
// display only the yellow bar shows.
inline constexpr int statusForeground = 0;
inline constexpr int statusBackground = 0;

struct SortedView {
    // Positions 0 to lastPosition: every record number once, in birthday order.
    std::vector<std::int16_t> viewIndex;
    // Entry r: the key of record r. Looked up through viewIndex, never moved.
    std::vector<BirthdayKey> viewKeys;
    // The value of the last progress drawing; 0 before the first one.
    std::uint8_t lastProgress = 0;
};

// Told how far the sort has come: as it begins, after each of its passes
// (`done` of `total`), and as it ends. The screen run draws the progress
// display with it (ProgressDisplay); a run without a screen gives none, or
// one that only looks for a break.
class SortProgress {
public:
    virtual ~SortProgress() = default;
    virtual void begun() {}
    virtual void passDone(std::uint16_t done, std::uint16_t total) = 0;
    virtual void ended() {}
};

// The progress display: the status area blanked as the sort begins and as
// it ends, the caption and the bar after each pass (showProgress), drawn
// with `console`. Leaves the text colour and the background at 0.
class ProgressDisplay final : public SortProgress {
public:
    ProgressDisplay(SortedView& view, console::ConsoleServices& console) : view_(view), console_(console) {}
    void begun() override;
    void passDone(std::uint16_t done, std::uint16_t total) override;
    void ended() override;

private:
    SortedView& view_;
    console::ConsoleServices& console_;
};

// What the build on the screen needs from the rest of the run.
struct ViewContext {
    console::ConsoleServices& console;
    database::Database database;
    database::AddressRecord& currentRecord;
};

[[nodiscard]] BirthdayKey birthdayKey(const database::RecordDate& birthDate);

// Reads every record once into `currentRecord`, makes its key and sorts the
// record numbers, telling `progress` (when given) how far it has come.
// lastPosition is the record count minus 1: from -1 up to 32766, so that the
// view holds every record the 16-bit record count can express.
void buildBirthdayView(SortedView& view, std::int16_t lastPosition, database::Database database,
                       database::AddressRecord& currentRecord, SortProgress* progress);
// The same with the progress display on the context's console. Leaves the
// text colour and the background at 0.
void buildBirthdayView(SortedView& view, std::int16_t lastPosition, ViewContext context);
// Sorts viewIndex[0..lastPosition] by the keys it refers to. viewIndex and
// viewKeys must hold at least lastPosition + 1 entries.
void sortView(SortedView& view, std::int16_t lastPosition, SortProgress* progress);
// Draws the caption line on row 23 and the bar on row 24, unless the
// display would show what it last drew. Expects done <= total.
void showProgress(SortedView& view, console::ConsoleServices& console, std::uint16_t done, std::uint16_t total,
                  const Text& caption);
void clearStatusArea(console::ConsoleServices& console);

// How many passes the sort makes for a given lastPosition.
[[nodiscard]] std::uint16_t passCount(std::int16_t lastPosition);

}  // namespace zwrk::order
