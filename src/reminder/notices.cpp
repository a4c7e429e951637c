// The notice run: counts the records, has the birthday view built, clears
// the screen and prints one coloured notice for every due birthday.

#include <array>
#include <cstdlib>

#include "database/database_file.hpp"
#include "reminder/run.hpp"
#include "textutil/text_helpers.hpp"
#include "textutil/wrapped_writer.hpp"

namespace zwrk::reminder {

namespace {

enum class NoticeKind { InAWeek, InTwoDays, Tomorrow, Today };

struct NoticeStyle {
    NoticeKind kind;
    std::int16_t DateWindow::*dayNumber;
    std::string_view headline;
    int colour;
    std::uint16_t DateWindow::*weekday;
};

// Tested in this order; at most one can match a record.
constexpr std::array<NoticeStyle, 4> noticeKinds = {{
    {NoticeKind::InAWeek, &DateWindow::inAWeekNumber, "In einer Woche", 9, &DateWindow::todayWeekday},  // in a week
    {NoticeKind::InTwoDays, &DateWindow::inTwoDaysNumber, "In 2 Tagen", 6, &DateWindow::inTwoDaysWeekday},
    {NoticeKind::Tomorrow, &DateWindow::tomorrowNumber, "Morgen", 14, &DateWindow::tomorrowWeekday},
    {NoticeKind::Today, &DateWindow::todayNumber, "Heute", 10, &DateWindow::todayWeekday},
}};

constexpr int plainColour = 7;

// Day and month as the window compares them. In a common year a birthday
// stored as 29 February is celebrated on 28 February, so that it is not
// passed over three years out of four.
std::pair<std::uint8_t, std::uint8_t> celebratedOn(const DayTable& table, const database::RecordDate& birthDate) {
    if (!table.isLeap() && birthDate.day == 29 && birthDate.month == 2) return {28, 2};
    return {birthDate.day, birthDate.month};
}

// The birth day and month as the day table's entries spell them, made once
// per record for the four window tests.
struct BirthdayTexts {
    textutil::DigitText day;
    textutil::DigitText month;
};

bool matches(const DayEntry& entry, const BirthdayTexts& birthday) {
    if (entry.slice(1, 2) != birthday.day) return false;
    return entry.slice(3, 2) == birthday.month;
}

// Writes one piece of a notice so that it continues at the cursor.
void writePiece(console::ConsoleServices& console, const Text& piece) {
    const auto row = static_cast<std::uint8_t>(console.whereRow().value);
    const auto offset = static_cast<std::uint8_t>(console.whereColumn().value - 1);
    textutil::writeWrapped(console, 1, row, screenColumns, piece, offset);
}

void printNotice(RunState& state, console::ConsoleServices& console, const NoticeStyle& style) {
    database::AddressRecord& record = state.currentRecord;
    console.textColour(plainColour);
    console.lineEnd();
    console.textColour(style.colour);
    console.writeText(style.headline);
    console.textColour(plainColour);
    console.writeText(", am ");
    console.writeText(WeekdayNames[state.window.*style.weekday]);
    console.writeText(", hat");
    console.textColour(style.colour);
    writePiece(console,
               " " + database::textOf(record, record.name1) + " " + database::textOf(record, record.name2));
    console.textColour(plainColour);
    if (record.birthDate.year.value() > 0) {
        writePiece(console, " Geburtstag und wird");  // "has birthday and turns"
        console.textColour(style.colour);
        std::int16_t year = record.birthDate.year.value();
        // A birthday in an earlier month than today's falls in the next calendar year.
        if (record.birthDate.month < state.window.todayMonth) {
            year = static_cast<std::int16_t>(year - 1);
            record.birthDate.year.set(year);
        }
        const std::int16_t age = ageInYears(console, static_cast<std::uint8_t>(state.window.todayDay),
                                            static_cast<std::uint8_t>(state.window.todayMonth), year);
        writePiece(console, " " + textutil::numberText(age, 0));
        console.textColour(plainColour);
        writePiece(console, std::abs(age) == 1 ? " Jahr alt!" : " Jahre alt!");  // "year(s) old!"
    } else {
        writePiece(console, " Geburtstag!");  // "has birthday!"
    }
    console.lineEnd();
}

}  // namespace

void noticeRun(RunState& state, console::ConsoleServices& console, database::FileAccess& files) {
    state.noticeShown = false;
    state.lastPosition = static_cast<std::int16_t>(database::countRecords(files, database::databaseName) - 1);
    order::buildBirthdayView(state.view, state.lastPosition, {console, files, state.currentRecord});
    console.clearScreen();

    const std::int16_t last = state.lastPosition;
    for (std::int32_t position = 0; position <= last; ++position) {
        database::readRecord(files, database::databaseName, state.view.viewIndex[static_cast<std::size_t>(position)],
                             state.currentRecord);
        const auto [day, month] = celebratedOn(*state.dayTable, state.currentRecord.birthDate);
        const BirthdayTexts birthday{textutil::twoDigitDigits(day), textutil::twoDigitDigits(month)};
        const NoticeStyle* matched = nullptr;
        for (const NoticeStyle& style : noticeKinds) {
            if (matches(state.dayTable->entry(state.window.*style.dayNumber), birthday)) matched = &style;
        }
        if (matched != nullptr && state.currentRecord.remindFlag != 0) {
            printNotice(state, console, *matched);
            state.noticeShown = true;
        }
    }

    if (state.noticeShown) console.readKey();
}

}  // namespace zwrk::reminder
