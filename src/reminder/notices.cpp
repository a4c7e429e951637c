// SPDX-License-Identifier: MIT
// The notice run: counts the records, has the birthday view built, clears
// the screen and finds every due birthday; and the one way a notice is
// written, on the screen and as plain text.

#include "reminder/notices.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "database/database_file.hpp"
#include "reminder/run.hpp"
#include "textutil/text_helpers.hpp"
#include "textutil/wrapped_writer.hpp"

namespace zwrk::reminder {

namespace {

constexpr int plainColour = 7;

// What the usual window announces: one of four days, each with its own look.
struct NoticeStyle {
    std::int16_t DateWindow::*dayNumber;
    std::string_view headline;
    int colour;
    std::uint16_t DateWindow::*weekday;
    int daysAhead;  // the same day under --days
};

// Tested in this order; at most one can match a record.
constexpr std::array<NoticeStyle, 4> noticeKinds = {{
    {&DateWindow::inAWeekNumber, "In einer Woche", 9, &DateWindow::todayWeekday, 7},  // in a week
    {&DateWindow::inTwoDaysNumber, "In 2 Tagen", 6, &DateWindow::inTwoDaysWeekday, 2},  // in two days
    {&DateWindow::tomorrowNumber, "Morgen", 14, &DateWindow::tomorrowWeekday, 1},      // tomorrow
    {&DateWindow::todayNumber, "Heute", 10, &DateWindow::todayWeekday, 0},             // today
}};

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

Text displayedName(const database::AddressRecord& record) {
    return " " + database::textOf(record, record.name1) + " " + database::textOf(record, record.name2);
}

// A piece of a notice: its text, its colour, and whether it goes through the
// word-wrapping writer (the name and the phrase) or is written directly.
struct Piece {
    Text text;
    int colour;
    bool wrapped;
};

// The notice as the pieces it is written in, in order: the one description
// of a notice's words and colours, for the screen and for plain text.
std::vector<Piece> piecesOf(const Notice& notice) {
    std::vector<Piece> pieces = {
        {notice.headline, notice.colour, false},
        {", am ", plainColour, false},
        {WeekdayNames[notice.weekday], plainColour, false},
        {", hat", plainColour, false},
        {notice.name, notice.colour, true},
    };
    if (notice.age) {
        pieces.push_back({" Geburtstag und wird", plainColour, true});  // "has birthday and turns"
        pieces.push_back({" " + textutil::numberText(*notice.age, 0), notice.colour, true});
        pieces.push_back({std::abs(*notice.age) == 1 ? " Jahr alt!" : " Jahre alt!", plainColour, true});  // "year(s) old!"
    } else {
        pieces.push_back({" Geburtstag!", plainColour, true});  // "has birthday!"
    }
    return pieces;
}

// Writes one piece of a notice so that it continues at the cursor.
void writePiece(console::ConsoleServices& console, const Text& piece) {
    const auto row = static_cast<std::uint8_t>(console.whereRow().value);
    const auto offset = static_cast<std::uint8_t>(console.whereColumn().value - 1);
    textutil::writeWrapped(console, 1, row, screenColumns, piece, offset);
}

// The notice of the usual window for the record in the buffer.
Notice windowNotice(RunState& state, console::ConsoleServices& console, const NoticeStyle& style) {
    database::AddressRecord& record = state.currentRecord;
    const DateWindow& window = *state.window;
    Notice notice{Text(style.headline), style.colour, window.*style.weekday, displayedName(record), std::nullopt,
                  style.daysAhead};
    if (record.birthDate.year.value() > 0) {
        std::int16_t year = record.birthDate.year.value();
        // A birthday in an earlier month than today's falls in the next
        // calendar year. ageInYears is asked with today's own day and month,
        // so that it counts whole years to today; from a birth year one
        // lower that is the age reached on that birthday next year. The
        // lowered year is written into the record buffer, where the next
        // read replaces it; nothing reads it in between.
        if (record.birthDate.month < window.todayMonth) {
            year = static_cast<std::int16_t>(year - 1);
            record.birthDate.year.set(year);
        }
        notice.age = ageInYears(console, static_cast<std::uint8_t>(window.todayDay),
                                static_cast<std::uint8_t>(window.todayMonth), year);
    }
    return notice;
}

// The usual window: the records in birthday order, each announced as it is read.
bool windowRun(RunState& state, console::ConsoleServices& console, database::FileAccess& files,
               const std::function<void(const Notice&)>& shown) {
    bool any = false;
    const std::int16_t last = state.lastPosition;
    for (std::int32_t position = 0; position <= last; ++position) {
        database::readRecord(files, database::databaseName, state.view.viewIndex[static_cast<std::size_t>(position)],
                             state.currentRecord);
        if (!state.window) continue;
        const auto [day, month] = celebratedOn(*state.dayTable, state.currentRecord.birthDate);
        const BirthdayTexts birthday{textutil::twoDigitText(day), textutil::twoDigitText(month)};
        const NoticeStyle* matched = nullptr;
        for (const NoticeStyle& style : noticeKinds) {
            if (matches(state.dayTable->entry(state.window.value().*style.dayNumber), birthday)) matched = &style;
        }
        if (matched != nullptr && state.currentRecord.remindFlag != 0) {
            shown(windowNotice(state, console, *matched));
            any = true;
        }
    }
    return any;
}

// The headline and colour of the day `days` ahead under --days: the usual
// window's own where it has one.
std::pair<Text, int> lookAhead(int days) {
    for (const NoticeStyle& style : noticeKinds)
        if (style.daysAhead == days) return {Text(style.headline), style.colour};
    return {"In " + textutil::numberText(static_cast<std::int16_t>(days), 0) + " Tagen", furtherAheadColour};
}

// --days: every birthday from today to `daysAhead` days ahead, by the real
// calendar, in date order from today; on one day in birthday order.
bool daysRun(RunState& state, database::FileAccess& files, int daysAhead,
             const std::function<void(const Notice&)>& shown) {
    // For each birth day and month, the days ahead it is celebrated on: at
    // most twice, when the days reach the same date a year later.
    std::array<std::array<std::vector<int>, 32>, 13> celebrations;
    std::vector<console::SystemDate> dates;
    for (int ahead = 0; ahead <= daysAhead; ++ahead) {
        const console::SystemDate date = daysAfter(state.today, ahead);
        dates.push_back(date);
        celebrations[date.month][date.day].push_back(ahead);
        // 29 February birthdays fall on 28 February in a common year, as in the usual window.
        if (date.month == 2 && date.day == 28 && !isLeapYear(date.year)) celebrations[2][29].push_back(ahead);
    }
    struct Due {
        int ahead;
        Notice notice;
    };
    std::vector<Due> due;
    const std::int16_t last = state.lastPosition;
    for (std::int32_t position = 0; position <= last; ++position) {
        const database::AddressRecord& record = state.currentRecord;
        database::readRecord(files, database::databaseName, state.view.viewIndex[static_cast<std::size_t>(position)],
                             state.currentRecord);
        const std::uint8_t day = record.birthDate.day;
        const std::uint8_t month = record.birthDate.month;
        if (record.remindFlag == 0 || month > 12 || day > 31) continue;
        for (const int ahead : celebrations[month][day]) {
            const console::SystemDate& on = dates[static_cast<std::size_t>(ahead)];
            auto [headline, colour] = lookAhead(ahead);
            Notice notice{headline, colour, on.weekday, displayedName(record), std::nullopt, ahead};
            const std::int16_t year = record.birthDate.year.value();
            if (year > 0) notice.age = ageOn(on, static_cast<std::uint8_t>(on.day), static_cast<std::uint8_t>(on.month), year);
            due.push_back({ahead, notice});
        }
    }
    // Stable: the birthday order of the view stays within a day.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.ahead < b.ahead; });
    for (const Due& d : due) shown(d.notice);
    return !due.empty();
}

}  // namespace

std::string noticeText(const Notice& notice) {
    std::string text;
    for (const Piece& piece : piecesOf(notice)) text += piece.text.view();
    return text;
}

void printNotice(console::ConsoleServices& console, const Notice& notice) {
    console.textColour(plainColour);
    console.lineEnd();
    for (const Piece& piece : piecesOf(notice)) {
        console.textColour(piece.colour);
        if (piece.wrapped)
            writePiece(console, piece.text);
        else
            console.writeText(piece.text);
    }
    console.lineEnd();
}

void setToday(RunState& state, const console::SystemDate& today) {
    state.today = today;
    state.dayTable = &DayTable::forYear(today.year);
    state.window = computeDateWindow(*state.dayTable, today);
}

bool forEachDueNotice(RunState& state, console::ConsoleServices& console, database::FileAccess& files,
                      std::optional<int> daysAhead, const std::function<void(const Notice&)>& shown) {
    state.noticeShown = false;
    state.lastPosition = static_cast<std::int16_t>(database::countRecords(files, database::databaseName) - 1);
    // Its progress display is replaced by the clear below before anyone sees it.
    console.drawUnseen(
        [&] { order::buildBirthdayView(state.view, state.lastPosition, {console, files, state.currentRecord}); });
    console.clearScreen();
    if (daysAhead && state.window)
        state.noticeShown = daysRun(state, files, *daysAhead, shown);
    else
        state.noticeShown = windowRun(state, console, files, shown);
    return state.noticeShown;
}

namespace {

// A console that nobody sees, for the runs without a screen.
class Unseen final : public console::Display, public console::Keyboard {
public:
    void show(const console::Screen&) override {}
    void flush(const console::Screen&) override {}
    void waitForKey() override {}
    bool breakRequested() override { return false; }
};

// Every due notice as it is announced, with `keyboard` asked for a break
// during the sort.
void eachDueNotice(const Options& options, database::FileAccess& files, console::Clock& systemClock,
                   console::Keyboard& keyboard, const std::function<void(const Notice&)>& each) {
    requireDatabase(files);
    Unseen unseen;
    RunClock clock(systemClock, options.today);
    console::ConsoleServices console(unseen, keyboard, clock);
    auto state = std::make_unique<RunState>();
    setToday(*state, console.date());
    forEachDueNotice(*state, console, files, options.daysAhead, each);
}

}  // namespace

void forEachDueNoticeText(const Options& options, database::FileAccess& files, console::Clock& systemClock,
                          console::Keyboard& keyboard, const std::function<void(const std::string&)>& shown) {
    eachDueNotice(options, files, systemClock, keyboard, [&](const Notice& notice) { shown(noticeText(notice)); });
}

std::vector<std::string> dueNoticeTexts(const Options& options, database::FileAccess& files,
                                        console::Clock& systemClock) {
    Unseen nobody;
    std::vector<std::string> texts;
    forEachDueNoticeText(options, files, systemClock, nobody, [&](const std::string& text) { texts.push_back(text); });
    return texts;
}

std::vector<Notice> dueNotices(const Options& options, database::FileAccess& files, console::Clock& systemClock) {
    Unseen nobody;
    std::vector<Notice> notices;
    eachDueNotice(options, files, systemClock, nobody, [&](const Notice& notice) { notices.push_back(notice); });
    return notices;
}

}  // namespace zwrk::reminder
