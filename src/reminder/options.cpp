// SPDX-License-Identifier: MIT
#include "reminder/options.hpp"

#include <array>
#include <charconv>

#include "reminder/calendar.hpp"

namespace zwrk::reminder {

namespace {

// Turns the argument words into an Options value or the first UsageError met, and holds the
// parsers for single dates and times of day. parseOptions builds a Parser whose run() walks the
// words, looks each option up in optionTable and sends it through longOption or shortOption, which
// settle where its value comes from. Both routes end in apply(), which checks the value by its
// Takes kind and stores it. A mode is settled last, in conflicts(), because only then are all the
// requested outputs known; help and version skip that step.
enum class Takes { nothing, number, date, folder, time, url };

// One row of the option table. The kind in `takes` decides whether a following word is consumed,
// how the value is checked and which noun the message for a missing value uses.
struct KnownOption {
    std::string_view longName;  // without the leading "--"
    char shortName;             // 0: none
    Takes takes;
};

// A row makes an option known to the lookup, but apply() gives it its effect. A new Takes::nothing
// row also needs its own name test at the end of apply(), or it is accepted and changes nothing.
constexpr std::array<KnownOption, 11> optionTable = {{
    {"days", 0, Takes::number},
    {"alarm-time", 0, Takes::time},
    {"caldav", 0, Takes::url},
    {"insecure-http", 0, Takes::nothing},
    {"quiet", 'q', Takes::nothing},
    {"date", 0, Takes::date},
    {"directory", 'C', Takes::folder},
    {"ics", 0, Takes::nothing},
    {"notify", 0, Takes::nothing},
    {"help", 0, Takes::nothing},
    {"version", 0, Takes::nothing},
}};

// In German quotation marks, as every message names what the user typed.
std::string quoted(std::string_view text) { return "\u201E" + std::string(text) + "\u201C"; }

// What a missing value is called in "zu --days fehlt die Zahl".
std::string_view valueNoun(Takes takes) {
    switch (takes) {
        case Takes::number:
            return "die Zahl";  // the number
        case Takes::date:
            return "das Datum";  // the date
        case Takes::time:
            return "die Uhrzeit";  // the time of day
        case Takes::url:
            return "die URL";  // the URL
        default:
            // Reached for Takes::folder. Takes::nothing does not get here, as missing() is called
            // only for options that take a value.
            return "der Ordner";  // the folder
    }
}

// Whole names only: "--day" does not find "days". The pointer stays good because the table is
// static.
const KnownOption* findLong(std::string_view name) {
    for (const KnownOption& known : optionTable)
        if (known.longName == name) return &known;
    return nullptr;
}

// Rows without a short name hold 0, so 0 is excluded first; otherwise a NUL character after the
// dash would match the first such row.
const KnownOption* findShort(char name) {
    for (const KnownOption& known : optionTable)
        if (known.shortName != 0 && known.shortName == name) return &known;
    return nullptr;
}

// Digits only: a sign or a space is as wrong as a letter.
std::optional<int> wholeNumber(std::string_view text) {
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus and stops quietly at the first non-digit, so "-5" and "12x"
    // need the sign test and the end test to be refused.
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    return value;
}

class Parser {
public:
    explicit Parser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    ParsedOptions run() {
        bool optionsEnded = false;
        // No step in the loop head: next_ moves on here and again in withValue() when an option
        // takes the following word as its value.
        for (next_ = 0; next_ < arguments_.size();) {
            const std::string_view argument = arguments_[next_++];
            // A lone "-" has to be caught here, since shortOption() reads the character after the
            // dash. After "--" every further word is refused, even one that looks like an option.
            if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
                // "unexpected argument ... (give the database's folder with -C)"
                return UsageError{"unerwartetes Argument " + quoted(argument) +
                                  " (den Ordner der Datenbank mit -C angeben)"};
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            std::optional<UsageError> failure =
                argument.starts_with("--") ? longOption(argument) : shortOption(argument);
            if (failure) return *failure;
            // Returns before conflicts(), so "--ics --notify --help" gives the help. An error in
            // an earlier word has already ended the run by then.
            if (options_.mode == Mode::help || options_.mode == Mode::version) return options_;
        }
        if (std::optional<UsageError> conflict = conflicts()) return *conflict;
        return options_;
    }

private:
    std::optional<UsageError> longOption(std::string_view argument) {
        const std::size_t equals = argument.find('=');
        // With "--days=7" the "=" is at 6, so the name is the 4 characters from position 2. The
        // "=" cannot come before position 2, because the word starts with "--". Only the first "="
        // splits, so a value may contain more of them.
        const std::string_view name = argument.substr(2, equals == std::string_view::npos ? equals : equals - 2);
        const std::string written = "--" + std::string(name);
        const KnownOption* known = findLong(name);
        if (known == nullptr) return UsageError{"unbekannte Option " + quoted(written)};  // unknown option
        if (equals != std::string_view::npos) {
            // "option --ics takes no value"
            if (known->takes == Takes::nothing) return UsageError{"die Option " + quoted(written) + " nimmt keinen Wert"};
            return apply(*known, written, argument.substr(equals + 1));
        }
        return withValue(*known, written);
    }

    // Short options cannot be bundled: whatever follows the letter is its value, so "-qC" is
    // refused because -q takes none.
    std::optional<UsageError> shortOption(std::string_view argument) {
        const std::string written = "-" + std::string(1, argument[1]);
        const KnownOption* known = findShort(argument[1]);
        if (known == nullptr) return UsageError{"unbekannte Option " + quoted(written)};
        // -C takes a value: "-Cdir" or "-C dir".
        if (argument.size() > 2) {
            if (known->takes == Takes::nothing) return UsageError{"die Option " + quoted(written) + " nimmt keinen Wert"};
            return apply(*known, written, argument.substr(2));
        }
        return withValue(*known, written);
    }

    // The value in the next argument, for an option that takes one.
    std::optional<UsageError> withValue(const KnownOption& known, const std::string& written) {
        if (known.takes == Takes::nothing) return apply(known, written, {});
        if (next_ >= arguments_.size()) return missing(known, written);
        // The next word is taken whatever it looks like: "--days --ics" fails with "--ics" as a
        // bad number, and "-C --ics" names a folder.
        return apply(known, written, arguments_[next_++]);
    }

    static UsageError missing(const KnownOption& known, const std::string& written) {
        // "the number for --days is missing"
        return UsageError{"zu " + quoted(written) + " fehlt " + std::string(valueNoun(known.takes))};
    }

    // The one place where options_ is filled from a word. A repeated --days, --date or other
    // single value replaces the earlier one, while folders are appended in the order given.
    std::optional<UsageError> apply(const KnownOption& known, const std::string& written, std::string_view value) {
        // Catches "--days=" as well as an empty word after "--days", so the value checks below see
        // at least one character.
        if (known.takes != Takes::nothing && value.empty()) return missing(known, written);
        switch (known.takes) {
            case Takes::number: {
                const std::optional<int> days = wholeNumber(value);
                // The text of the message spells out 1 and 366, so it has to change together with
                // the two constants.
                if (!days || *days < fewestDaysAhead || *days > mostDaysAhead) {
                    // "--days expects a number from 1 to 366, not ..."
                    return UsageError{quoted(written) + " erwartet eine Zahl von 1 bis 366, nicht " + quoted(value)};
                }
                options_.daysAhead = *days;
                daysWritten_ = written;
                return std::nullopt;
            }
            case Takes::date: {
                const std::optional<console::SystemDate> date = parseDate(value);
                if (!date) {
                    // "--date expects a date such as ..., not ..."
                    return UsageError{quoted(written) + " erwartet ein Datum wie 2026-12-24 oder 24.12.2026, nicht " +
                                      quoted(value)};
                }
                options_.today = *date;
                dateWritten_ = written;
                return std::nullopt;
            }
            case Takes::time: {
                const std::optional<int> minutes = parseTimeOfDay(value);
                if (!minutes) {
                    // "--alarm-time expects a time from 00:00 to 23:59, not ..."
                    return UsageError{quoted(written) + " erwartet eine Uhrzeit von 00:00 bis 23:59, nicht " +
                                      quoted(value)};
                }
                options_.alarmMinutes = *minutes;
                return std::nullopt;
            }
            case Takes::url:
                options_.caldavUrl = std::string(value);
                return std::nullopt;
            case Takes::folder:
                options_.directories.emplace_back(value);
                return std::nullopt;
            case Takes::nothing:
                break;
        }
        if (known.longName == "help") options_.mode = Mode::help;
        if (known.longName == "version") options_.mode = Mode::version;
        // Output requests are kept as flags and not written to the mode at once; the later of two
        // would overwrite the earlier, and conflicts() could not see both.
        if (known.longName == "ics") ics_ = true;
        if (known.longName == "notify") notify_ = true;
        if (known.longName == "quiet") options_.quiet = true;
        if (known.longName == "insecure-http") options_.insecureHttp = true;
        return std::nullopt;
    }

    // The modes that exclude each other; sets the mode when they do not.
    std::optional<UsageError> conflicts() {
        // "... and ... exclude each other"
        auto exclusive = [](std::string_view a, std::string_view b) {
            return UsageError{quoted(a) + " und " + quoted(b) + " schlie\u00DFen einander aus"};
        };
        const bool caldav = options_.caldavUrl.has_value();
        // The order of the tests decides which pair is named when several clash: --ics, --notify
        // and --days together report the first two. --notify with --days is allowed.
        if (ics_ && notify_) return exclusive("--ics", "--notify");
        if (ics_ && options_.daysAhead) return exclusive("--ics", daysWritten_);
        if (caldav && ics_) return exclusive("--caldav", "--ics");
        if (caldav && notify_) return exclusive("--caldav", "--notify");
        if (caldav && options_.daysAhead) return exclusive("--caldav", daysWritten_);
        // At most one of the three holds here, so their order does not matter. With none of them
        // the mode stays at its default.
        if (caldav) options_.mode = Mode::caldav;
        if (ics_) options_.mode = Mode::ics;
        if (notify_) options_.mode = Mode::notify;
        return std::nullopt;
    }

    // A view of the caller's words, which must outlive the parser.
    std::span<const std::string_view> arguments_;
    // Index of the first word not yet consumed.
    std::size_t next_ = 0;
    Options options_;
    bool ics_ = false;
    bool notify_ = false;
    // The option as typed, for the conflict messages; set together with daysAhead and read only
    // when that has a value.
    std::string daysWritten_;
    std::string dateWritten_;
};

}  // namespace

std::optional<console::SystemDate> parseDate(std::string_view text) {
    // Reads the characters from `from` up to but not including `to`, and refuses a part whose
    // length is outside the given limits before looking at its digits.
    auto part = [&](std::size_t from, std::size_t to, std::size_t fewest, std::size_t most) -> std::optional<int> {
        const std::string_view digits = text.substr(from, to - from);
        if (digits.size() < fewest || digits.size() > most) return std::nullopt;
        return wholeNumber(digits);
    };
    std::optional<int> year, month, day;
    // The length is tested first, which keeps positions 4 and 7 in range. "24.12.2026" is also 10
    // long but has no dashes there, so it goes to the other branch.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        year = part(0, 4, 4, 4);
        month = part(5, 7, 2, 2);
        day = part(8, 10, 2, 2);
    } else {
        const std::size_t first = text.find('.');
        const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
        if (second == std::string_view::npos) return std::nullopt;
        day = part(0, first, 1, 2);
        month = part(first + 1, second, 1, 2);
        // Everything after the second dot must be exactly four digits, which also refuses a third
        // dot. In "4.1.2026" the dots are at 1 and 3, giving day 4, month 1, year 2026.
        year = part(second + 1, text.size(), 4, 4);
    }
    if (!year || !month || !day) return std::nullopt;
    return calendarDate(*year, *month, *day);
}

// Minutes since midnight, 0 to 1439: "7:05" gives 7 * 60 + 5 = 425. "24:00" is refused.
std::optional<int> parseTimeOfDay(std::string_view text) {
    const std::size_t colon = text.find(':');
    // One or two characters before the colon and exactly two after it, so "7:5" and "07:05:00"
    // fail here.
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return std::nullopt;
    const std::optional<int> hours = wholeNumber(text.substr(0, colon));
    const std::optional<int> minutes = wholeNumber(text.substr(colon + 1));
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return *hours * 60 + *minutes;
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments) { return Parser(arguments).run(); }

// The message goes in as it stands, so it must not bring a line end of its own.
std::string usageErrorLine(const UsageError& error) {
    // "... - see ..."
    return "zwrk-birthdays: " + error.message + " \u2013 siehe \u201Ezwrk-birthdays --help\u201C\n";
}

}  // namespace zwrk::reminder
