#pragma once
// The birthday-ordered view of the database: every record number, ordered
// by month and then day of birth, with a progress display on rows 23 and 24
// while the record numbers are sorted.

#include <cstdint>
#include <vector>

#include "common/counted_string.hpp"
#include "console/console_services.hpp"
#include "database/address_record.hpp"
#include "database/file_access.hpp"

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

// What the build needs from the rest of the run.
struct ViewContext {
    console::ConsoleServices& console;
    database::FileAccess& files;
    database::AddressRecord& currentRecord;
};

[[nodiscard]] BirthdayKey birthdayKey(const database::RecordDate& birthDate);

// Reads every record once, makes its key and sorts the record numbers.
// Leaves the text colour and the background at 0.
void buildBirthdayView(SortedView& view, std::int16_t lastPosition, ViewContext context);
void sortView(SortedView& view, std::int16_t lastPosition, console::ConsoleServices& console);
void showProgress(SortedView& view, console::ConsoleServices& console, std::uint16_t done, std::uint16_t total,
                  const Text& caption);
void clearStatusArea(console::ConsoleServices& console);

// How many passes the sort makes for a given lastPosition.
[[nodiscard]] std::uint16_t passCount(std::int16_t lastPosition);

}  // namespace zwrk::order
