// SPDX-License-Identifier: MIT
#include "caldav/event_content.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "common/ascii_case.hpp"
#include "export/ical_text.hpp"

namespace zwrk::caldav {

namespace {

// A copy of one person's events is some 20 KiB, of a few dozen
// components at most 2 levels below its calendar; a larger one, or one
// nested deeper or of more components than any event of ours has with
// every alarm snoozed, is not read: libical needs some 30 times a text's
// size in memory, and frees a component's children by recursion.
constexpr std::size_t largestCopy = 1024 * 1024;
constexpr std::size_t mostComponents = 1000;
constexpr int deepestNesting = 8;
constexpr std::size_t roomPerByte = 40;

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Calendar = std::unique_ptr<icalcomponent, ComponentDeleter>;

std::string taken(char* buffer) {
    std::string text = buffer != nullptr ? buffer : "";
    icalmemory_free_buffer(buffer);
    return text;
}

// Names are ASCII, compared in capitals whatever the locale.
std::string upper(std::string text) {
    for (char& c : text) c = asciiUpper(c);
    return text;
}

// The text's lines one by one, for libical's parser, which joins the
// folded ones (as icalparser_string_line_generator does): each with its
// line end, cut where it is longer than libical's buffer.
struct Lines {
    std::string_view rest;

    static char* next(char* out, std::size_t room, void* lines) {
        std::string_view& rest = static_cast<Lines*>(lines)->rest;
        if (rest.empty() || room == 0) return nullptr;
        const std::size_t end = rest.find('\n');
        const std::size_t size = std::min(end == std::string_view::npos ? rest.size() : end + 1, room - 1);
        rest.copy(out, size);
        out[size] = '\0';
        rest.remove_prefix(size);
        return out;
    }
};

struct ParserDeleter {
    void operator()(icalparser* parser) const { icalparser_free(parser); }
};

// Whether a content line is of the property `name` as libical reads its
// name: what comes before the first ':' or ';', without the blanks at its
// end, in any case.
bool named(std::string_view line, std::string_view name) {
    std::string_view found = line.substr(0, line.find_first_of(":;"));
    if (found.size() == line.size()) return false;
    found = found.substr(0, found.find_last_not_of(" \t\n\v\f\r") + 1);
    if (found.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (asciiUpper(found[i]) != name[i]) return false;
    return true;
}

// The text's one component as libical reads it, or nothing: the lines are
// looked at as libical joined them before libical takes each, so that no
// text nests deeper or holds more components than the limits, and none
// makes libical say anything on standard error (it does for an END before
// any BEGIN). Two components after each other are none either.
icalcomponent* readWhole(std::string_view text) {
    const std::unique_ptr<icalparser, ParserDeleter> parser(icalparser_new());
    if (!parser) throw std::bad_alloc();
    Lines lines{text};
    icalparser_set_gen_data(parser.get(), &lines);
    Calendar read;
    int depth = 0;
    std::size_t components = 0;
    while (char* line = icalparser_get_line(parser.get(), &Lines::next)) {
        const std::unique_ptr<char, void (*)(void*)> owned(line, icalmemory_free_buffer);
        if (named(line, "BEGIN") && (read || ++depth > deepestNesting || ++components > mostComponents)) return nullptr;
        if (named(line, "END") && --depth < 0) return nullptr;
        if (icalcomponent* done = icalparser_add_line(parser.get(), line)) read.reset(done);
    }
    return depth == 0 ? read.release() : nullptr;
}

bool hasParseErrors(icalcomponent* component) {
    if (icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY) != nullptr) return true;
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        if (hasParseErrors(c)) return true;
    return false;
}

enum class Reading { whole, lenient };

// One VCALENDAR, as libical reads it; nothing when the text is none, or,
// read whole, when libical found a line it could not read (it keeps such
// a line as an X-LIC-ERROR property, which would pass for a client's).
Calendar parsed(std::string_view text, Reading reading = Reading::whole) {
    if (text.size() > largestCopy || text.find('\0') != std::string_view::npos) return nullptr;
    exporting::ensureRoom(64 * 1024 + text.size() * roomPerByte);
    // A library built to abort on its errors would abort on a bad copy.
    icalerror_set_errors_are_fatal(0);
    Calendar calendar(readWhole(text));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) return nullptr;
    if (reading == Reading::whole && hasParseErrors(calendar.get())) return nullptr;
    return calendar;
}

// A text of libical's tables: none for a kind they lack (a component of
// an X- or unknown name).
std::string_view tableText(const char* text) { return text != nullptr ? text : "?"; }

std::string nameOf(icalproperty* property) {
    const icalproperty_kind kind = icalproperty_isa(property);
    if (kind != ICAL_X_PROPERTY) return std::string(tableText(icalproperty_kind_to_string(kind)));
    return upper(taken(icalproperty_get_property_name_r(property)));
}

std::string_view kindName(icalcomponent_kind kind) { return tableText(icalcomponent_kind_to_string(kind)); }

std::string valueOf(icalproperty* property) { return taken(icalproperty_get_value_as_string_r(property)); }

// What the server writes of its own, or the moment of writing.
bool serverOwned(std::string_view name) {
    return name == "DTSTAMP" || name == "CREATED" || name == "LAST-MODIFIED" || name == "SEQUENCE" || name == "PRODID";
}

// What a client may add to a component of this kind.
bool clientOwned(icalcomponent_kind kind, std::string_view name) {
    if (name.starts_with("X-")) return true;
    if (kind == ICAL_VEVENT_COMPONENT) return name == "CLASS";
    if (kind == ICAL_VALARM_COMPONENT) return name == "ACKNOWLEDGED" || name == "UID";
    return false;
}

// The names of our own text's properties that a client may add, each with
// the kind of component it is in ("VALARM:UID"): those count where the
// export writes them itself.
using Names = std::set<std::string, std::less<>>;

std::string placedName(icalcomponent_kind kind, std::string_view name) {
    return std::string(kindName(kind)) + ":" + std::string(name);
}

void collectNames(icalcomponent* component, Names& names) {
    const icalcomponent_kind kind = icalcomponent_isa(component);
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
        if (std::string name = nameOf(p); clientOwned(kind, name)) names.insert(placedName(kind, name));
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        collectNames(c, names);
}

bool isClients(icalcomponent_kind kind, const std::string& name, const Names& ours) {
    return clientOwned(kind, name) && !ours.contains(placedName(kind, name));
}

// An alarm that a snooze added: RELATED-TO;RELTYPE=SNOOZE, pointing at the
// alarm it snoozes by that one's UID.
icalproperty* snoozedBy(icalcomponent* alarm) {
    if (icalcomponent_isa(alarm) != ICAL_VALARM_COMPONENT) return nullptr;
    for (icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_RELATEDTO_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(alarm, ICAL_RELATEDTO_PROPERTY))
        for (icalparameter* q = icalproperty_get_first_parameter(p, ICAL_ANY_PARAMETER); q != nullptr;
             q = icalproperty_get_next_parameter(p, ICAL_ANY_PARAMETER))
            if (upper(taken(icalparameter_as_ical_string_r(q))) == "RELTYPE=SNOOZE") return p;
    return nullptr;
}

// A property as it compares: its name, its parameters in order, its value;
// a duration TRIGGER as seconds, without the defaults VALUE=DURATION and
// RELATED=START.
std::string canonicalProperty(icalproperty* property) {
    const std::string name = nameOf(property);
    const bool trigger = icalproperty_isa(property) == ICAL_TRIGGER_PROPERTY;
    std::vector<std::string> parameters;
    for (icalparameter* q = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER); q != nullptr;
         q = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER)) {
        std::string parameter = taken(icalparameter_as_ical_string_r(q));
        const std::string capitals = upper(parameter);
        if (trigger && (capitals == "VALUE=DURATION" || capitals == "RELATED=START")) continue;
        parameters.push_back(std::move(parameter));
    }
    std::sort(parameters.begin(), parameters.end());
    std::string line = name;
    for (const std::string& parameter : parameters) line += ";" + parameter;
    line += ':';
    const icaltriggertype when = trigger ? icalproperty_get_trigger(property) : icaltriggertype{};
    if (trigger && icaltime_is_null_time(when.time))
        return line + std::to_string(icaldurationtype_as_int(when.duration)) + "s";
    return line + valueOf(property);
}

// A component as it compares: its kind, then its properties and its
// components, each sorted, without what the server and the clients add.
std::string canonicalComponent(icalcomponent* component, const Names& ours) {
    const icalcomponent_kind kind = icalcomponent_isa(component);
    std::vector<std::string> lines;
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        const std::string name = nameOf(p);
        if (!serverOwned(name) && !isClients(kind, name, ours)) lines.push_back(canonicalProperty(p));
    }
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> children;
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        if (snoozedBy(c) == nullptr) children.push_back(canonicalComponent(c, ours));
    std::sort(children.begin(), children.end());
    std::string text = "BEGIN:" + std::string(kindName(kind)) + "\n";
    for (const std::string& line : lines) text += line + "\n";
    for (const std::string& child : children) text += child;
    return text + "END:" + std::string(kindName(kind)) + "\n";
}

template <typename Each>
void forComponents(icalcomponent* parent, icalcomponent_kind kind, Each each) {
    for (icalcomponent* c = icalcomponent_get_first_component(parent, kind); c != nullptr;
         c = icalcomponent_get_next_component(parent, kind))
        each(c);
}

// Which of the events it is: a year's by its RECURRENCE-ID, "" for the series.
std::string recurrenceOf(icalcomponent* event) {
    icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    return id != nullptr ? canonicalProperty(id) : "";
}

std::string triggerOf(icalcomponent* alarm) {
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    return trigger != nullptr ? canonicalProperty(trigger) : "";
}

// The lines of the client's properties of `component`, folded.
std::string clientLines(icalcomponent* component, const Names& ours, std::set<std::string>* uids = nullptr) {
    const icalcomponent_kind kind = icalcomponent_isa(component);
    std::string lines;
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        const std::string name = nameOf(p);
        if (!isClients(kind, name, ours)) continue;
        exporting::appendLine(lines, exporting::contentLine(p));
        if (uids != nullptr && name == "UID") uids->insert(valueOf(p));
    }
    return lines;
}

// What goes into our text, in its order: into each alarm (before its
// END), each event's properties (after its BEGIN) and the snoozes of each
// event's alarms (before its END).
struct Additions {
    std::vector<std::string> alarms;
    std::vector<std::string> events;
    std::vector<std::string> snoozes;
};

Additions additionsFor(icalcomponent* local, icalcomponent* remote, const Names& ours) {
    std::map<std::string, icalcomponent*> theirs;
    forComponents(remote, ICAL_VEVENT_COMPONENT,
                  [&](icalcomponent* event) { theirs.emplace(recurrenceOf(event), event); });
    Additions additions;
    forComponents(local, ICAL_VEVENT_COMPONENT, [&](icalcomponent* event) {
        const auto found = theirs.find(recurrenceOf(event));
        icalcomponent* match = found != theirs.end() ? found->second : nullptr;
        std::vector<icalcomponent*> alarms;  // theirs, each standing for one of ours at most
        if (match != nullptr)
            forComponents(match, ICAL_VALARM_COMPONENT, [&](icalcomponent* alarm) {
                if (snoozedBy(alarm) == nullptr) alarms.push_back(alarm);
            });
        std::set<std::string> kept;  // the UIDs of the alarms kept, which snoozes point at
        forComponents(event, ICAL_VALARM_COMPONENT, [&](icalcomponent* alarm) {
            const auto same = std::find_if(alarms.begin(), alarms.end(), [&](icalcomponent* their) {
                return their != nullptr && triggerOf(their) == triggerOf(alarm);
            });
            additions.alarms.push_back(same != alarms.end() ? clientLines(*same, ours, &kept) : "");
            if (same != alarms.end()) *same = nullptr;
        });
        additions.events.push_back(match != nullptr ? clientLines(match, ours) : "");
        std::string snoozes;
        if (match != nullptr)
            forComponents(match, ICAL_VALARM_COMPONENT, [&](icalcomponent* alarm) {
                // An alarm holds no components; one that does is no snooze to keep.
                if (icalproperty* snooze = snoozedBy(alarm);
                    snooze != nullptr && kept.contains(valueOf(snooze)) &&
                    icalcomponent_get_first_component(alarm, ICAL_ANY_COMPONENT) == nullptr)
                    exporting::appendComponent(snoozes, alarm);
            });
        additions.snoozes.push_back(std::move(snoozes));
    });
    return additions;
}

// `text` with each of `additions` in turn put at the next `line` (CRLF,
// the line, CRLF): before it or after it. Nothing when the text has
// another number of such lines.
enum class Place { before, after };
std::optional<std::string> inserted(const std::optional<std::string>& text, std::string_view line, Place place,
                                    const std::vector<std::string>& additions) {
    if (!text) return std::nullopt;
    std::string result;
    std::size_t copied = 0;
    std::size_t searched = 0;
    for (const std::string& addition : additions) {
        const std::size_t at = text->find(line, searched);
        if (at == std::string::npos) return std::nullopt;
        const std::size_t point = place == Place::before ? at + 2 : at + line.size();
        result.append(*text, copied, point - copied);
        result += addition;
        copied = point;
        searched = at + line.size();
    }
    if (text->find(line, searched) != std::string::npos) return std::nullopt;
    result.append(*text, copied);
    return result;
}

// Whether the two texts are the same line for line but for their DTSTAMP
// lines, the moment each was made: what a server that keeps our text as
// it came gives back, told without reading it.
bool sameButStamps(std::string_view ours, std::string_view theirs) {
    constexpr std::string_view stamp = "\r\nDTSTAMP:";
    while (true) {
        const std::size_t at = ours.find(stamp);
        if (at == std::string_view::npos || theirs.substr(0, at + stamp.size()) != ours.substr(0, at + stamp.size()))
            return ours == theirs;
        const std::size_t ourEnd = ours.find("\r\n", at + 2);
        const std::size_t theirEnd = theirs.find("\r\n", at + 2);
        if (ourEnd == std::string_view::npos || theirEnd == std::string_view::npos) return false;
        ours.remove_prefix(ourEnd);
        theirs.remove_prefix(theirEnd);
    }
}

}  // namespace

bool sameContent(std::string_view ours, std::string_view theirs) {
    if (sameButStamps(ours, theirs)) return true;
    const Calendar local = parsed(ours);
    const Calendar remote = local ? parsed(theirs) : nullptr;
    if (!remote) return false;
    Names names;
    collectNames(local.get(), names);
    return canonicalComponent(local.get(), names) == canonicalComponent(remote.get(), names);
}

std::string withClientAdditions(std::string_view ours, std::string_view theirs) {
    std::string text(ours);
    const Calendar local = parsed(ours);
    const Calendar remote = local ? parsed(theirs) : nullptr;
    if (!remote) return text;
    Names names;
    collectNames(local.get(), names);
    const Additions additions = additionsFor(local.get(), remote.get(), names);
    std::optional<std::string> merged = inserted(text, "\r\nEND:VALARM\r\n", Place::before, additions.alarms);
    merged = inserted(merged, "\r\nBEGIN:VEVENT\r\n", Place::after, additions.events);
    merged = inserted(merged, "\r\nEND:VEVENT\r\n", Place::before, additions.snoozes);
    // What a client wrote that would read as a change of ours, or that
    // libical cannot read again, is left out.
    if (!merged || !sameContent(ours, *merged)) return text;
    return *merged;
}

std::string nameOfRemote(std::string_view data) {
    const Calendar calendar = parsed(data, Reading::lenient);
    if (!calendar) return "";
    std::string first;
    bool found = false;
    forComponents(calendar.get(), ICAL_VEVENT_COMPONENT, [&](icalcomponent* event) {
        icalproperty* summary = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY);
        if (found || summary == nullptr) return;
        const char* text = icalproperty_get_summary(summary);
        const std::string title = text != nullptr ? text : "";
        // The series' own event names the person; a year's says "<name> wird 47".
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr) {
            first = title;
            found = true;
        } else if (first.empty()) {
            first = title;
        }
    });
    constexpr std::string_view title = "Geburtstag: ";  // birthday:
    if (first.starts_with(title)) first.erase(0, title.size());
    return first;
}

}  // namespace zwrk::caldav
