// SPDX-License-Identifier: MIT
#include "caldav/sync_plan.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace zwrk::caldav {

namespace {

// Decides what a sync has to change, without touching the network or keeping state. decide
// compares an event's local and remote text through sameContent, which brings both into a
// canonical form: lines unfolded, split, sorted within their component and stripped of what
// servers rewrite. leftovers finds the events to remove and needs the complete set of offered
// UIDs; planSync joins both into one plan. The UID and the resource name are converted into each
// other here too, which is how an event is recognised as ours.
constexpr std::string_view resourceSuffix = ".ics";
// An event nests three deep (VCALENDAR, VEVENT, VALARM); a deeper answer
// is kept as it stands, so that each level is not copied into the next.
constexpr std::size_t deepestNesting = 8;

std::string upper(std::string_view text) {
    std::string result(text);
    // The cast to unsigned char is needed: toupper is undefined for the negative values that UTF-8
    // bytes can have as char.
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// The content lines, continuation lines joined (CR LF or a bare LF, then a
// space or a tab).
std::vector<std::string> unfoldedLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text.find('\n', i);
        std::string_view piece = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        // Dropping the CR here makes CR LF and bare LF texts give the same lines.
        if (piece.ends_with('\r')) piece.remove_suffix(1);
        // Only the one blank that marks the fold is removed: "SUMMARY:Ge" and " burt" join to
        // "SUMMARY:Geburt". A blank at the very start has no line to continue and begins one.
        // Empty lines are dropped.
        if (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t') && !lines.empty()) {
            lines.back() += piece.substr(1);
        } else if (!piece.empty()) {
            lines.emplace_back(piece);
        }
        if (end == std::string_view::npos) break;
        i = end + 1;
    }
    return lines;
}

// A content line split at the first ':' and its ';' outside quotes.
struct ContentLine {
    std::string name;
    // Sorted, with the parameter names in capitals and their values as written.
    std::vector<std::string> parameters;
    std::string value;
};

// "dtstart;value=DATE:19700101" gives the name DTSTART, the parameter VALUE=DATE and the value
// 19700101. Within quotes ':' and ';' are ordinary characters, and the quotes themselves are kept.
ContentLine split(std::string_view line) {
    ContentLine split;
    std::vector<std::string> head{""};
    bool quoted = false;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ':') break;
        if (!quoted && c == ';') {
            head.emplace_back();
            continue;
        }
        head.back() += c;
    }
    split.name = upper(head.front());
    for (std::size_t p = 1; p < head.size(); ++p) {
        const std::size_t equals = head[p].find('=');
        split.parameters.push_back(upper(head[p].substr(0, equals)) +
                                   (equals == std::string::npos ? "" : head[p].substr(equals)));
    }
    std::sort(split.parameters.begin(), split.parameters.end());
    // Without a ':' the loop ends at the line's size, and substr one past that would throw; the
    // value stays empty.
    if (i < line.size()) split.value = line.substr(i + 1);
    return split;
}

// A component still being read. Its children are the finished canonical texts of the components
// nested in it.
struct Component {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string> children;
    // Sorting makes the order in which a server writes properties and alarms irrelevant. Each line
    // keeps its whole text, so a changed value still shows.
    std::string text() {
        std::sort(lines.begin(), lines.end());
        std::sort(children.begin(), children.end());
        std::string result = "BEGIN:" + name + "\n";
        for (const std::string& line : lines) result += line + "\n";
        for (const std::string& child : children) result += child;
        return result + "END:" + name + "\n";
    }
};

// A duration (RFC 5545 3.3.6) as its number of seconds: servers write
// -P1W as -P7D, PT24H as P1D. Nothing when it is not one.
std::optional<long long> durationSeconds(std::string_view value) {
    long long sign = 1;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        if (value.front() == '-') sign = -1;
        value.remove_prefix(1);
    }
    if (value.empty() || value.front() != 'P') return std::nullopt;
    value.remove_prefix(1);
    long long seconds = 0;
    long long number = 0;
    bool digits = false;
    bool time = false;
    for (const char c : value) {
        if (c >= '0' && c <= '9') {
            // Stops before the multiplication, so a number stays below about a thousand million
            // and its product with a week's seconds fits a long long.
            if (number > 100000000) return std::nullopt;
            number = number * 10 + (c - '0');
            digits = true;
            continue;
        }
        // T switches to the time units once. After digits it falls through to the unit test and
        // fails there.
        if (c == 'T' && !digits && !time) {
            time = true;
            continue;
        }
        // -P1W gives -604800, as does -P7D; PT24H gives 86400, as does P1D. M counts only after
        // the T, so P1M is not a duration.
        long long unit = 0;
        if (!time && c == 'W') unit = 7 * 86400;
        if (!time && c == 'D') unit = 86400;
        if (time && c == 'H') unit = 3600;
        if (time && c == 'M') unit = 60;
        if (time && c == 'S') unit = 1;
        if (unit == 0 || !digits) return std::nullopt;
        seconds += number * unit;
        number = 0;
        digits = false;
    }
    if (digits) return std::nullopt;
    return sign * seconds;
}

// Both properties hold a duration unless VALUE says otherwise. A TRIGGER with VALUE=DATE-TIME is
// compared as it is written.
bool hasDurationValue(const ContentLine& content) {
    if (content.name != "TRIGGER" && content.name != "DURATION") return false;
    for (const std::string& parameter : content.parameters)
        if (parameter.starts_with("VALUE=") && parameter != "VALUE=DURATION") return false;
    return true;
}

// These tell when, by what program or in which revision an event was written, not what it says. If
// they were compared, an event could differ without any change to its content.
bool alwaysIgnored(std::string_view name) {
    return name == "DTSTAMP" || name == "CREATED" || name == "LAST-MODIFIED" || name == "SEQUENCE" || name == "PRODID";
}

std::set<std::string, std::less<>> propertyNames(std::string_view text) {
    std::set<std::string, std::less<>> names;
    for (const std::string& line : unfoldedLines(text)) names.insert(split(line).name);
    return names;
}

// A TEXT value as it reads: \n, \N, \, \; and \\ undone.
std::string unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 'n' || next == 'N' ? '\n' : next;
    }
    return text;
}

}  // namespace

// Empty means "not ours". A name made of prefix and suffix alone also gives that, as nothing would
// tell the event apart. For the rest this is the reverse of resourceNameOf.
std::string ourUidOfName(std::string_view memberName) {
    if (!memberName.starts_with(uidPrefix) || !memberName.ends_with(resourceSuffix) ||
        memberName.size() <= uidPrefix.size() + resourceSuffix.size())
        return "";
    return std::string(memberName.substr(0, memberName.size() - resourceSuffix.size()));
}

std::string resourceNameOf(std::string_view uid) { return std::string(uid) + std::string(resourceSuffix); }

// Two texts with equal results say the same. "TRIGGER;VALUE=DURATION:-P1W" and "TRIGGER:-P7D" both
// become "TRIGGER:-604800s". What does not fit the nesting is marked with a leading "?", which no
// well-formed text has at that level.
std::string canonicalText(std::string_view text, const std::set<std::string, std::less<>>& alsoIgnored) {
    std::vector<Component> open;
    std::string result;
    for (const std::string& line : unfoldedLines(text)) {
        ContentLine content = split(line);
        if (content.name == "BEGIN" && content.parameters.empty() && open.size() < deepestNesting) {
            open.push_back({upper(content.value), {}, {}});
        } else if (content.name == "END" && content.parameters.empty()) {
            if (open.empty() || open.back().name != upper(content.value)) {
                // Not nested as it should be: kept as it stands, so that it never
                // equals a well-formed text.
                result += "?" + line + "\n";
                continue;
            }
            // Taken before pop_back, which destroys the component.
            std::string done = open.back().text();
            open.pop_back();
            if (open.empty()) {
                result += done;
            } else {
                open.back().children.push_back(std::move(done));
            }
        } else if (open.empty()) {
            result += "?" + line + "\n";
        } else if (!alwaysIgnored(content.name) && !alsoIgnored.contains(content.name)) {
            std::string canonical = content.name;
            // VALUE=DURATION only states the default of a TRIGGER, so a server may add or drop it
            // without making a difference.
            for (const std::string& parameter : content.parameters)
                if (parameter != "VALUE=DURATION") canonical += ";" + parameter;
            const std::optional<long long> seconds = hasDurationValue(content) ? durationSeconds(content.value) : std::nullopt;
            open.back().lines.push_back(canonical + ":" + (seconds ? std::to_string(*seconds) + "s" : content.value));
        }
    }
    // A text that breaks off inside a component is marked here and cannot equal a complete one.
    for (const Component& unclosed : open) result += "?BEGIN:" + unclosed.name + "\n";
    return result;
}

// The arguments are not interchangeable. X- properties that only the server's text has are taken
// as its additions and ignored; one that the local text has too is compared. Any other property
// added on the server makes the texts differ.
bool sameContent(std::string_view local, std::string_view remote) {
    const std::set<std::string, std::less<>> ours = propertyNames(local);
    std::set<std::string, std::less<>> added;
    for (const std::string& name : propertyNames(remote))
        if (name.starts_with("X-") && !ours.contains(name)) added.insert(name);
    return canonicalText(local) == canonicalText(remote, added);
}

std::string nameOfRemote(std::string_view data) {
    // The series' own event, the one without a RECURRENCE-ID, names the
    // person; a year's event says "<name> wird 47". Without one, the first.
    std::string first;
    std::string summary;
    bool override = false;
    for (const std::string& line : unfoldedLines(data)) {
        const ContentLine content = split(line);
        if (content.name == "BEGIN" && upper(content.value) == "VEVENT") {
            // Each VEVENT starts afresh, so neither a summary nor a RECURRENCE-ID carries over
            // from the one before.
            summary.clear();
            override = false;
        } else if (content.name == "SUMMARY" && summary.empty()) {
            summary = unescaped(content.value);
        } else if (content.name == "RECURRENCE-ID") {
            override = true;
        } else if (content.name == "END" && upper(content.value) == "VEVENT") {
            // Tested at the END because a RECURRENCE-ID may come after the SUMMARY. The series'
            // own event ends the search, even if a single year's event had been noted first.
            if (!override && !summary.empty()) {
                first = summary;
                break;
            }
            if (first.empty()) first = summary;
        }
    }
    constexpr std::string_view title = "Geburtstag: ";  // birthday:
    // "Geburtstag: <name>" becomes "<name>". Without any SUMMARY the result is empty, and
    // CalendarSync reports the UID instead.
    if (first.starts_with(title)) first.erase(0, title.size());
    return first;
}

// A null pointer means that this side lacks the event. Only when both have it are the texts
// compared.
Change decide(const LocalEvent* local, const RemoteEvent* remote) {
    if (local == nullptr) return remote != nullptr ? Change::remove : Change::none;
    if (remote == nullptr) return Change::create;
    return sameContent(local->text, remote->data) ? Change::none : Change::update;
}

// `offered` must be complete: a UID that is merely still to come would be planned as a removal.
std::vector<PlannedChange> leftovers(const RemoteEvents& remote, const std::set<std::string, std::less<>>& offered) {
    std::vector<PlannedChange> removals;
    for (const auto& [uid, event] : remote)
        if (!offered.contains(uid)) removals.push_back({Change::remove, uid});
    return removals;
}

// The whole plan at once, for a list already in memory. It makes the same decisions as
// CalendarSync: the first event with a UID wins, and removals come last. It does not check the
// prefix, and unchanged events are left out.
std::vector<PlannedChange> planSync(const RemoteEvents& remote, std::span<const LocalEvent> local) {
    std::vector<PlannedChange> plan;
    std::set<std::string, std::less<>> offered;
    for (const LocalEvent& event : local) {
        if (!offered.insert(event.uid).second) continue;
        const auto found = remote.find(event.uid);
        const Change change = decide(&event, found != remote.end() ? &found->second : nullptr);
        if (change != Change::none) plan.push_back({change, event.uid});
    }
    for (PlannedChange& removal : leftovers(remote, offered)) plan.push_back(std::move(removal));
    return plan;
}

}  // namespace zwrk::caldav
