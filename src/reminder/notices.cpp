// SPDX-License-Identifier: MIT
// The notice run: counts the records, has the birthday view built, clears
// the screen and finds every due birthday; and the one way a notice is
// written, on the screen and as plain text.

#include "reminder/notices.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "database/database_file.hpp"
#include "database/database_missing.hpp"
#include "textutil/text_helpers.hpp"
#include "textutil/wrapped_writer.hpp"

namespace zwrk::reminder {

namespace {

using calendar::DateWindow;

constexpr int plainColour = 7;

// What the usual window announces: one of four days, each with its own
// look. Its headline is the day's words (calendar::dayAheadText): "In einer
// Woche", "In 2 Tagen", "Morgen", "Heute".
struct NoticeStyle {
    std::int16_t DateWindow::*dayNumber;
    int colour;
    std::uint16_t DateWindow::*weekday;
    int daysAhead;  // how many days after today: the same day under --days
};

// Tested in this order; at most one can match a record.
constexpr std::array<NoticeStyle, 4> noticeKinds = {{
    {&DateWindow::inAWeekNumber, 9, &DateWindow::todayWeekday, 7},        // in a week
    {&DateWindow::inTwoDaysNumber, 6, &DateWindow::inTwoDaysWeekday, 2},  // in two days
    {&DateWindow::tomorrowNumber, 14, &DateWindow::tomorrowWeekday, 1},   // tomorrow
    {&DateWindow::todayNumber, 10, &DateWindow::todayWeekday, 0},         // today
}};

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

// The pieces of one notice, at most eight, kept in place: a notice is made
// for every due person, and a list on the heap cost more than its words.
class Pieces {
public:
    Pieces(std::initializer_list<Piece> first) {
        for (const Piece& piece : first) add(piece);
    }
    void add(const Piece& piece) { items_.at(count_++) = piece; }
    [[nodiscard]] const Piece* begin() const { return items_.data(); }
    [[nodiscard]] const Piece* end() const { return items_.data() + count_; }

private:
    std::array<Piece, 8> items_{};
    std::size_t count_ = 0;
};

// The notice as the pieces it is written in, in order: the one description
// of a notice's words and colours, for the screen and for plain text.
Pieces piecesOf(const Notice& notice) {
    Pieces pieces = {
        {notice.headline, notice.colour, false},
        {", am ", plainColour, false},
        {calendar::WeekdayNames[notice.weekday], plainColour, false},
        {", hat", plainColour, false},
        {notice.name, notice.colour, true},
    };
    if (notice.age) {
        pieces.add({" Geburtstag und wird", plainColour, true});  // "has birthday and turns"
        pieces.add({" " + textutil::numberText(*notice.age, 0), notice.colour, true});
        pieces.add({std::abs(*notice.age) == 1 ? " Jahr alt!" : " Jahre alt!", plainColour, true});  // "year(s) old!"
    } else {
        pieces.add({" Geburtstag!", plainColour, true});  // "has birthday!"
    }
    return pieces;
}

// Writes one piece of a notice so that it continues at the cursor.
void writePiece(console::ConsoleServices& console, const Text& piece) {
    const auto row = static_cast<std::uint8_t>(console.whereRow().value);
    const auto offset = static_cast<std::uint8_t>(console.whereColumn().value - 1);
    textutil::writeWrapped(console, 1, row, screenColumns, piece, offset);
}

// The headline and colour of the day `days` ahead: the usual window's
// colour where it has one.
std::pair<Text, int> lookAhead(int days) {
    for (const NoticeStyle& style : noticeKinds)
        if (style.daysAhead == days) return {calendar::dayAheadText(days), style.colour};
    return {calendar::dayAheadText(days), furtherAheadColour};
}

// One day a run looks at: how far ahead of today, its date with the weekday
// its notice names, and its day table entry "DDMM".
struct LookedAtDay {
    int ahead;
    SystemDate date;
    calendar::DayEntry entry;
};

// The usual window's four days, in the order its kinds are tested.
std::vector<LookedAtDay> windowDays(const RunState& state) {
    std::vector<LookedAtDay> days;
    if (!state.window) return days;
    const DateWindow& window = *state.window;
    for (const NoticeStyle& style : noticeKinds) {
        SystemDate date = calendar::daysAfter(state.today, style.daysAhead);
        date.weekday = window.*style.weekday;
        days.push_back({style.daysAhead, date, state.dayTable->entry(window.*style.dayNumber)});
    }
    return days;
}

// --days: today and every day up to `daysAhead` days ahead, by the real
// calendar, in date order.
std::vector<LookedAtDay> daysFromToday(const RunState& state, int daysAhead) {
    std::vector<LookedAtDay> days;
    // Without a window today is no day of the calendar: nothing lies ahead of it.
    if (!state.window) return days;
    for (int ahead = 0; ahead <= daysAhead; ++ahead) {
        const SystemDate date = calendar::daysAfter(state.today, ahead);
        days.push_back({ahead, date, calendar::entryOf(date.day, date.month)});
    }
    return days;
}

// Due on which day, reaching which age: the one computation behind the
// usual window and --days. A birthday is due on a day whose entry its day
// and month spell as two digits each, day first, so that a day or month of
// 0 or above 99 is due on none. A birthday stored as 29 February is also
// due where the calendar celebrates it in a common year, on 28 February.
class DueDays {
public:
    explicit DueDays(std::vector<LookedAtDay> days) : days_(std::move(days)) {
        for (std::size_t i = 0; i < days_.size(); ++i) {
            const SystemDate& date = days_[i].date;
            if (const auto slot = slotOf(days_[i].entry)) {
                byBirthday_[*slot].push_back(i);
                any_ = true;
            }
            // The day of the day's year that 29 February is celebrated on,
            // when that is not 29 February itself (whose entry holds it).
            if (const SystemDate leapDay = calendar::celebratedIn(29, 2, date.year);
                leapDay.day != 29 && leapDay.month == date.month && leapDay.day == date.day)
                byBirthday_[*slotOf(29, 2)].push_back(i);
        }
    }

    // Hands each day the birthday falls on to `due`, in the order the days
    // were given, with the age reached that day: none without a stored
    // birth year.
    template <typename Due>
    void forEachDue(const database::RecordDate& born, Due&& due) const {
        if (!any_) return;
        const auto slot = slotOf(born.day, born.month);
        if (!slot) return;
        const std::int16_t year = born.year.value();
        for (const std::size_t i : byBirthday_[*slot]) {
            const LookedAtDay& on = days_[i];
            std::optional<std::int16_t> age;
            // The year as stored; the age is the whole years at the day's own date.
            if (year > 0)
                age = calendar::ageInYears(on.date, static_cast<std::uint8_t>(on.date.day),
                                           static_cast<std::uint8_t>(on.date.month), year);
            due(on, age);
        }
    }

private:
    // Where a day and month are kept. Two texts of two digits each are the
    // same exactly when the numbers are, and no entry of the calendar has a
    // day above 31 or a month above 12, so the numbers stand for the entry's
    // text without spelling a text for every record.
    static std::optional<std::size_t> slotOf(int day, int month) {
        if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
        return static_cast<std::size_t>(month * 32 + day);
    }
    // An entry's slot: its day and month, as "DDMM" spells them.
    static std::optional<std::size_t> slotOf(const calendar::DayEntry& entry) {
        const std::string_view text = entry.view();
        const auto digit = [&](std::size_t k) { return text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -100; };
        if (text.size() != 4) return std::nullopt;
        return slotOf(digit(0) * 10 + digit(1), digit(2) * 10 + digit(3));
    }

    std::vector<LookedAtDay> days_;
    std::array<std::vector<std::size_t>, 13 * 32> byBirthday_{};
    bool any_ = false;
};

Notice noticeOn(const LookedAtDay& day, const database::AddressRecord& record, std::optional<std::int16_t> age) {
    auto [headline, colour] = lookAhead(day.ahead);
    return {headline, colour, day.date.weekday, displayedName(record), age, day.ahead, day.date};
}

// Reads the records in birthday order and hands every due birthday that
// asks for a reminder to `due` as it is read: the day, the record's number
// (the record itself in currentRecord) and the age reached that day.
template <typename Due>
void forEachDueRecord(RunState& state, database::Database database, const DueDays& dueDays, Due&& due) {
    const std::int16_t last = state.lastPosition;
    for (std::int32_t position = 0; position <= last; ++position) {
        const std::int16_t number = state.view.viewIndex[static_cast<std::size_t>(position)];
        database.readRecord(number, state.currentRecord);
        if (state.currentRecord.remindFlag == 0) continue;
        dueDays.forEachDue(state.currentRecord.birthDate,
                           [&](const LookedAtDay& day, std::optional<std::int16_t> age) { due(day, number, age); });
    }
}

// The usual window: the records in birthday order, each announced as it is
// read. Its four days are four different entries, so a record is due on at
// most one of them.
bool windowRun(RunState& state, database::Database database, const std::function<void(const Notice&)>& shown) {
    bool any = false;
    forEachDueRecord(state, database, DueDays(windowDays(state)),
                     [&](const LookedAtDay& day, std::int16_t, std::optional<std::int16_t> age) {
                         shown(noticeOn(day, state.currentRecord, age));
                         any = true;
                     });
    return any;
}

// --days: every birthday from today to `daysAhead` days ahead, in date
// order from today; on one day in birthday order. A birthday is due twice
// when the days reach the same date a year later. Until they are sorted the
// due birthdays are kept as their days and record numbers, a few bytes
// each (at 366 days every record may be due, some twice); each notice is
// made from its record, read again, as it is shown.
bool daysRun(RunState& state, database::Database database, int daysAhead,
             const std::function<void(const Notice&)>& shown) {
    struct Due {
        std::int16_t ahead;  // the sort key
        std::int16_t record;
        std::optional<std::int16_t> age;
    };
    const std::vector<LookedAtDay> days = daysFromToday(state, daysAhead);
    std::vector<Due> due;
    forEachDueRecord(state, database, DueDays(days),
                     [&](const LookedAtDay& day, std::int16_t record, std::optional<std::int16_t> age) {
                         due.push_back({static_cast<std::int16_t>(day.ahead), record, age});
                     });
    // Stable: the birthday order of the view stays within a day.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.ahead < b.ahead; });
    for (const Due& d : due) {
        database.readRecord(d.record, state.currentRecord);
        shown(noticeOn(days[static_cast<std::size_t>(d.ahead)], state.currentRecord, d.age));
    }
    return !due.empty();
}

// The notices of the views's records: the usual window's, or those of --days.
bool announce(RunState& state, database::Database database, std::optional<int> daysAhead,
              const std::function<void(const Notice&)>& shown) {
    return daysAhead ? daysRun(state, database, *daysAhead, shown) : windowRun(state, database, shown);
}

}  // namespace

std::string noticeText(const Notice& notice) {
    std::string text;
    text.reserve(2 * Text::capacity);  // the longest name and the words around it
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

void setToday(RunState& state, const SystemDate& today) {
    state.today = today;
    state.dayTable = &calendar::DayTable::forYear(today.year);
    state.window = calendar::computeDateWindow(*state.dayTable, today);
}

bool forEachDueNotice(RunState& state, console::ConsoleServices& console, database::Database database,
                      std::optional<int> daysAhead, const std::function<void(const Notice&)>& shown) {
    state.noticeShown = false;
    state.lastPosition = static_cast<std::int16_t>(database.countRecords() - 1);
    // Its progress display is replaced by the clear below before anyone sees it.
    console.drawUnseen([&] {
        order::buildBirthdayView(state.view, state.lastPosition, {console, database, state.currentRecord});
    });
    console.clearScreen();
    state.noticeShown = announce(state, database, daysAhead, shown);
    return state.noticeShown;
}

void forEachDueNotice(std::optional<int> daysAhead, database::Database database, console::Clock& clock,
                      order::SortProgress* progress, const std::function<void(const Notice&)>& shown) {
    database::requireDatabase(database);
    // The run's state is large (the view), so it lives on the heap.
    auto state = std::make_unique<RunState>();
    setToday(*state, clock.today());
    state->lastPosition = static_cast<std::int16_t>(database.countRecords() - 1);
    order::buildBirthdayView(state->view, state->lastPosition, database, state->currentRecord, progress);
    state->noticeShown = announce(*state, database, daysAhead, shown);
}

std::vector<Notice> dueNotices(std::optional<int> daysAhead, database::Database database, console::Clock& clock) {
    std::vector<Notice> notices;
    forEachDueNotice(daysAhead, database, clock, nullptr, [&](const Notice& notice) { notices.push_back(notice); });
    return notices;
}

}  // namespace zwrk::reminder
