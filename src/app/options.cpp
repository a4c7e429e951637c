// SPDX-License-Identifier: MIT
#include "app/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <vector>

#include "calendar/calendar.hpp"

namespace zwrk::app {

namespace {

enum class Takes { nothing, number, date, directory, time, dayList, url, when };

// What getopt_long returns for each option: the short name where there is
// one, a number above every character for the others.
enum Code : int {
    codeHelp = 'h',
    codeQuiet = 'q',
    codeDirectory = 'C',
    codeDays = 256,
    codeDate,
    codeIcs,
    codeNotify,
    codeJson,
    codeCaldav,
    codeAlarmTime,
    codeAlarmDays,
    codeInsecureHttp,
    codeForceDelete,
    codeColour,
    codeVersion,
};

// The runs an option belongs to, one bit each: an option given to a run it
// does not belong to is a usage error, not a silent no-op.
enum Runs : unsigned {
    inScreen = 1U << 0,  // without a mode's option: the notices on the screen or as lines
    inIcs = 1U << 1,
    inNotify = 1U << 2,
    inJson = 1U << 3,
    inCaldav = 1U << 4,
    inEvery = inScreen | inIcs | inNotify | inJson | inCaldav,
};

struct KnownOption {
    const char* longName;  // without the leading "--"
    int code;
    Takes takes;
    unsigned runs;  // the runs it is taken in (Runs)
};

constexpr std::array<KnownOption, 16> optionTable = {{
    {"directory", codeDirectory, Takes::directory, inEvery},
    {"days", codeDays, Takes::number, inScreen | inNotify | inJson},
    {"date", codeDate, Takes::date, inEvery},
    {"ics", codeIcs, Takes::nothing, inIcs},
    {"notify", codeNotify, Takes::nothing, inNotify},
    {"json", codeJson, Takes::nothing, inJson},
    {"caldav", codeCaldav, Takes::url, inCaldav},
    {"alarm-time", codeAlarmTime, Takes::time, inIcs | inCaldav},
    {"alarm-days", codeAlarmDays, Takes::dayList, inIcs | inCaldav},
    {"insecure-http", codeInsecureHttp, Takes::nothing, inCaldav},
    {"force-delete", codeForceDelete, Takes::nothing, inCaldav},
    {"quiet", codeQuiet, Takes::nothing, inCaldav},
    {"color", codeColour, Takes::when, inScreen},
    {"colour", codeColour, Takes::when, inScreen},  // the same option: "--col" is no ambiguity
    {"help", codeHelp, Takes::nothing, inEvery},
    {"version", codeVersion, Takes::nothing, inEvery},
}};

// The options that choose a run other than the screen's, in the order a
// message names two of them.
struct ModeOption {
    int code;
    Mode mode;
    unsigned run;
};
constexpr std::array<ModeOption, 4> modeOptions = {{
    {codeCaldav, Mode::caldav, inCaldav},
    {codeIcs, Mode::ics, inIcs},
    {codeNotify, Mode::notify, inNotify},
    {codeJson, Mode::json, inJson},
}};
// The leading ':' makes a missing value ':' rather than '?', so that it is
// told apart from an unknown option.
constexpr const char* shortOptions = ":hqC:";

constexpr int argumentKind(Takes takes) {
    switch (takes) {
        case Takes::nothing:
            return no_argument;
        case Takes::when:
            return optional_argument;
        default:
            return required_argument;
    }
}

// The table as getopt_long reads it, ending in an entry of zeros.
constexpr std::array<option, optionTable.size() + 1> longOptions = [] {
    std::array<option, optionTable.size() + 1> options{};
    for (std::size_t i = 0; i < optionTable.size(); ++i)
        options[i] = {optionTable[i].longName, argumentKind(optionTable[i].takes), nullptr, optionTable[i].code};
    return options;
}();

const KnownOption* findCode(int code) {
    for (const KnownOption& known : optionTable)
        if (known.code == code) return &known;
    return nullptr;
}

// An option as a message names it: "-C" when it was given by its short
// name, else its long name (also when it was abbreviated).
std::string spelled(const KnownOption& known, bool asLong) {
    if (!asLong && known.code < 256) return "-" + std::string(1, static_cast<char>(known.code));
    return "--" + std::string(known.longName);
}

// The same for the option getopt_long found: the long name of the table's
// entry `longIndex` (--colour rather than --color), -1 for a short one.
std::string spelled(const KnownOption& known, int longIndex) {
    if (longIndex < 0) return spelled(known, false);
    return "--" + std::string(optionTable[static_cast<std::size_t>(longIndex)].longName);
}

// In German quotation marks, as every message names what the user typed.
std::string quoted(std::string_view text) { return "\u201E" + std::string(text) + "\u201C"; }

// "a", "a oder b", "a, b oder c"
std::string alternatives(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " oder " : ", ";  // "or"
        text += quoted(names[i]);
    }
    return text;
}

// What a missing value is called in "zu --days fehlt die Zahl".
std::string_view valueNoun(Takes takes) {
    switch (takes) {
        case Takes::number:
            return "die Zahl";  // the number
        case Takes::date:
            return "das Datum";  // the date
        case Takes::time:
            return "die Uhrzeit";  // the time of day
        case Takes::dayList:
            return "die Liste der Tage";  // the list of days
        case Takes::url:
            return "die URL";  // the URL
        default:
            return "das Verzeichnis";  // the directory
    }
}

// The edits that turn `a` into `b`: a letter left out, added, replaced, or
// two neighbours swapped, each one edit (the optimal string alignment
// distance), as typing slips are counted.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The long options a mistyped one was probably meant to be ("dyas" gives
// "--days"): those fewest edits away, where that is one edit for every four
// letters of the option's name, at least one; a guess further off would
// only puzzle. Two spellings of one option count once.
std::vector<std::string> nearestOptions(std::string_view typed) {
    std::vector<std::string> nearest;
    std::size_t fewest = std::string_view::npos;
    std::vector<int> codes;
    for (const KnownOption& option : optionTable) {
        const std::string_view name = option.longName;
        const std::size_t most = std::max<std::size_t>(1, name.size() / 4);
        // Each letter more than the name has is an edit: a long word is
        // no slip, and is not measured.
        if (typed.size() > name.size() + most) continue;
        const std::size_t edits = editDistance(typed, name);
        if (edits > most || edits > fewest) continue;
        if (edits < fewest) {
            nearest.clear();
            codes.clear();
            fewest = edits;
        }
        if (std::find(codes.begin(), codes.end(), option.code) != codes.end()) continue;
        codes.push_back(option.code);
        nearest.push_back("--" + std::string(name));
    }
    std::sort(nearest.begin(), nearest.end());
    return nearest;
}

// Digits only: a sign or a space is as wrong as a letter.
std::optional<int> wholeNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    return value;
}

std::optional<ColourWish> colourWish(std::string_view text) {
    if (text == "auto") return ColourWish::automatic;
    if (text == "always") return ColourWish::always;
    if (text == "never") return ColourWish::never;
    return std::nullopt;
}

class Parser {
public:
    Parser(std::span<const std::string_view> arguments, const ShownText& shown) : shown_(shown) {
        // getopt_long reorders argv and wants it writable: its own copy,
        // with a program name in front.
        words_.emplace_back("zwrk-birthdays");
        for (const std::string_view argument : arguments) words_.emplace_back(argument);
        for (std::string& word : words_) argv_.push_back(word.data());
        argv_.push_back(nullptr);
    }

    ParsedOptions run() {
        const int argc = static_cast<int>(words_.size());
        // 0, not 1: glibc then starts afresh, also after an earlier parse
        // in this process stopped in the middle of "-qC".
        optind = 0;
        opterr = 0;  // getopt's own messages are English; ours follow
        for (;;) {
            int longIndex = -1;
            const int code = getopt_long(argc, argv_.data(), shortOptions, longOptions.data(), &longIndex);
            if (code == -1) break;
            std::optional<UsageError> failure =
                code == '?' || code == ':' ? refused(code) : take(code, longIndex, optarg);
            if (failure) return *failure;
            if (options_.mode == Mode::help || options_.mode == Mode::version) return options_;
        }
        if (optind < argc) {
            // "unexpected argument ... (give the database's directory with -C)"
            return UsageError{"unerwartetes Argument " + shownQuoted(argv_[optind]) +
                              " (das Verzeichnis der Datenbank mit -C angeben)"};
        }
        if (std::optional<UsageError> conflict = conflicts()) return *conflict;
        return options_;
    }

private:
    std::string shownQuoted(std::string_view typed) const { return quoted(shown_(typed)); }

    // The element getopt_long has just read: an option that failed there
    // always ended its element.
    std::string_view lastElement() const { return argv_[optind - 1]; }

    // What getopt_long refused: '?' an unknown or ambiguous option or a
    // value given to one that takes none, ':' a missing value.
    std::optional<UsageError> refused(int code) const {
        const KnownOption* known = findCode(optopt);
        const bool asLong = lastElement().starts_with("--");
        if (code == ':' && known != nullptr) return missing(*known, asLong);
        // "option --ics takes no value"
        if (known != nullptr) return UsageError{"die Option " + quoted(spelled(*known, true)) + " nimmt keinen Wert"};
        if (optopt != 0)
            return UsageError{"unbekannte Option " + shownQuoted("-" + std::string(1, static_cast<char>(optopt)))};
        std::string_view name = lastElement().substr(2);  // "--da=7" gives "da"
        name = name.substr(0, name.find('='));
        std::vector<std::string> candidates;
        for (const KnownOption& option : optionTable)
            if (std::string_view(option.longName).starts_with(name))
                candidates.push_back("--" + std::string(option.longName));
        std::sort(candidates.begin(), candidates.end());
        // "unknown option ..."; "option ... is ambiguous: ... or ..."
        if (candidates.empty()) {
            std::string message = "unbekannte Option " + shownQuoted("--" + std::string(name));
            // "(did you mean ...?)"
            if (const auto nearest = nearestOptions(name); !nearest.empty())
                message += " (meinten Sie " + alternatives(nearest) + "?)";
            return UsageError{message};
        }
        return UsageError{"die Option " + shownQuoted("--" + std::string(name)) +
                          " ist mehrdeutig: " + alternatives(candidates)};
    }

    static UsageError missing(const std::string& option, Takes takes) {
        // "the number for --days is missing"
        return UsageError{"zu " + quoted(option) + " fehlt " + std::string(valueNoun(takes))};
    }
    static UsageError missing(const KnownOption& known, bool asLong) {
        return missing(spelled(known, asLong), known.takes);
    }

    // One option getopt_long took, as the user gave it: its name as a
    // message spells it and its value ("" without one).
    struct Given {
        std::string option;
        std::string_view value;
        bool valueGiven;
    };

    std::optional<UsageError> take(int code, int longIndex, const char* argument) {
        const KnownOption& known = *findCode(code);
        const Given given{spelled(known, longIndex), argument != nullptr ? argument : "", argument != nullptr};
        given_[code] = given.option;
        const bool needsValue = known.takes != Takes::nothing && known.takes != Takes::when;
        if (needsValue && given.value.empty()) return missing(given.option, known.takes);
        switch (known.takes) {
            case Takes::number:
                return takeDays(given);
            case Takes::date:
                return takeDate(given);
            case Takes::time:
                return takeAlarmTime(given);
            case Takes::dayList:
                return takeAlarmDays(given);
            case Takes::when:
                return takeColour(given);
            case Takes::url:
                options_.caldavUrl = std::string(given.value);
                return std::nullopt;
            case Takes::directory:
                options_.directories.emplace_back(given.value);
                return std::nullopt;
            case Takes::nothing:
                takeSwitch(code);
                return std::nullopt;
        }
        return std::nullopt;
    }

    UsageError badValue(const Given& given, std::string_view expected) const {
        // "--days expects a number from 1 to 366, not ..."
        return UsageError{quoted(given.option) + " erwartet " + std::string(expected) + ", nicht " +
                          shownQuoted(given.value)};
    }

    std::optional<UsageError> takeDays(const Given& given) {
        const std::optional<int> days = wholeNumber(given.value);
        if (!days || *days < fewestDaysAhead || *days > mostDaysAhead)
            return badValue(given, "eine Zahl von 1 bis 366");  // a number from 1 to 366
        options_.daysAhead = *days;
        return std::nullopt;
    }

    std::optional<UsageError> takeDate(const Given& given) {
        const std::optional<SystemDate> date = parseDate(given.value);
        // a date such as ...
        if (!date) return badValue(given, "ein Datum wie 2026-12-24, 24.12.2026 oder 24.12.26");
        options_.today = *date;
        return std::nullopt;
    }

    std::optional<UsageError> takeAlarmTime(const Given& given) {
        const std::optional<int> minutes = parseTimeOfDay(given.value);
        // a time from ... to ...
        if (!minutes) return badValue(given, "eine Uhrzeit von 00:00 bis 23:59");
        options_.alarmMinutes = *minutes;
        return std::nullopt;
    }

    // "7,2,1,0": the days before a birthday, each 0 to 28, at most eight,
    // none twice; "none" for no alarm. A day given twice is refused rather
    // than merged: one alarm per day is what a calendar keeps apart.
    std::optional<UsageError> takeAlarmDays(const Given& given) {
        exporting::AlarmDays days;
        if (given.value != "none") {
            int entries = 0;
            for (std::string_view rest = given.value;;) {
                const std::size_t comma = rest.find(',');
                const std::string_view entry = rest.substr(0, comma);
                // "... has an empty entry: ..."
                if (entry.empty())
                    return UsageError{quoted(given.option) + " hat einen leeren Eintrag: " + shownQuoted(given.value)};
                const std::optional<int> day = wholeNumber(entry);
                // "numbers from 0 to 28, separated by commas, or none"
                if (!day || *day > exporting::AlarmDays::mostDaysBefore)
                    return badValue({given.option, entry, true},
                                    "Zahlen von 0 bis 28, durch Kommas getrennt, oder none");
                // "... names the day 2 more than once"
                if (days.has(*day))
                    return UsageError{quoted(given.option) + " nennt den Tag " + std::to_string(*day) +
                                      " mehr als einmal"};
                days.add(*day);
                ++entries;
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            // "... takes at most eight days, not 9"
            if (entries > exporting::AlarmDays::mostAlarms)
                return UsageError{quoted(given.option) + " nimmt h\u00F6chstens acht Tage, nicht " +
                                  std::to_string(entries)};
        }
        options_.alarmDays = days;
        return std::nullopt;
    }

    std::optional<UsageError> takeColour(const Given& given) {
        // --color alone, as ls takes it, is "always".
        const std::optional<ColourWish> wish = given.valueGiven ? colourWish(given.value) : ColourWish::always;
        if (!wish) return badValue(given, "auto, always oder never");
        options_.colour = *wish;
        return std::nullopt;
    }

    // An option without a value.
    void takeSwitch(int code) {
        switch (code) {
            case codeHelp:
                options_.mode = Mode::help;
                break;
            case codeVersion:
                options_.mode = Mode::version;
                break;
            case codeQuiet:
                options_.quiet = true;
                break;
            case codeInsecureHttp:
                options_.insecureHttp = true;
                break;
            case codeForceDelete:
                options_.forceDelete = true;
                break;
            default:
                break;
        }
    }

    // The run the options ask for: at most one mode's option, and every
    // other option one that this run takes. Sets the mode.
    std::optional<UsageError> conflicts() {
        // "... and ... exclude each other"
        auto exclusive = [](std::string_view a, std::string_view b) {
            return UsageError{quoted(a) + " und " + quoted(b) + " schlie\u00DFen einander aus"};
        };
        const ModeOption* chosen = nullptr;
        for (const ModeOption& mode : modeOptions) {
            if (!given_.contains(mode.code)) continue;
            if (chosen != nullptr) return exclusive(given_.at(chosen->code), given_.at(mode.code));
            chosen = &mode;
        }
        const unsigned run = chosen != nullptr ? chosen->run : inScreen;
        for (const KnownOption& known : optionTable) {
            const auto given = given_.find(known.code);
            if (given == given_.end() || (known.runs & run) != 0) continue;
            if (chosen != nullptr) return exclusive(given_.at(chosen->code), given->second);
            // "... is only possible together with ..."
            std::vector<std::string> modes;
            for (const ModeOption& mode : modeOptions)
                if ((known.runs & mode.run) != 0) modes.push_back(spelled(*findCode(mode.code), true));
            return UsageError{quoted(given->second) + " ist nur zusammen mit " + alternatives(modes) + " m\u00F6glich"};
        }
        if (chosen != nullptr) options_.mode = chosen->mode;
        return std::nullopt;
    }

    const ShownText& shown_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
    Options options_;
    // Each option given, by its code, as a message names it (the last
    // spelling given).
    std::map<int, std::string> given_;
};

}  // namespace

std::optional<SystemDate> parseDate(std::string_view text) {
    auto part = [&](std::size_t from, std::size_t to, std::size_t fewest, std::size_t most) -> std::optional<int> {
        const std::string_view digits = text.substr(from, to - from);
        if (digits.size() < fewest || digits.size() > most) return std::nullopt;
        return wholeNumber(digits);
    };
    std::optional<int> year, month, day;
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
        const std::size_t yearDigits = text.size() - second - 1;
        year = yearDigits == 2 ? part(second + 1, text.size(), 2, 2) : part(second + 1, text.size(), 4, 4);
        // 24.12.26 is this century's: the dates the program is run on.
        if (year && yearDigits == 2) *year += 2000;
    }
    if (!year || !month || !day) return std::nullopt;
    return calendar::calendarDate(*year, *month, *day);
}

std::optional<int> parseTimeOfDay(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return std::nullopt;
    const std::optional<int> hours = wholeNumber(text.substr(0, colon));
    const std::optional<int> minutes = wholeNumber(text.substr(colon + 1));
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return *hours * 60 + *minutes;
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments, const ShownText& shown) {
    return Parser(arguments, shown).run();
}

std::string usageErrorLine(const UsageError& error) {
    // "... - see ..."
    return "zwrk-birthdays: " + error.message + " \u2013 siehe \u201Ezwrk-birthdays --help\u201C\n";
}

StoppedRun usageStop(const UsageError& error) { return StoppedRun::saying(usageErrorLine(error), exitUsage); }

Options optionsOf(std::span<const std::string_view> arguments, const ShownText& shown) {
    ParsedOptions parsed = parseOptions(arguments, shown);
    if (const auto* error = std::get_if<UsageError>(&parsed)) throw usageStop(*error);
    return std::get<Options>(std::move(parsed));
}

}  // namespace zwrk::app
