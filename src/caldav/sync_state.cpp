// SPDX-License-Identifier: MIT
#include "caldav/sync_state.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "caldav/sync_plan.hpp"

namespace zwrk::caldav {

namespace {

// Turns a sync state into the text of its file and back, and makes the hashes such a state holds.
// stateText writes tab-separated lines and seals them with a count and a hash; parseState checks
// that hash before it reads a line, then takes the lines strictly by position. What one writes the
// other must accept, so the two change together. Reading is all or nothing: one bad line gives no
// state.
constexpr std::string_view firstLine = "zwrk-birthdays sync state 1";
constexpr std::string_view unknown = "-";

constexpr std::uint64_t fnvOffsetBasis = 0xCBF29CE484222325U;

// FNV-1a's hash of what came before, carried on over `text`.
std::uint64_t hashedOn(std::uint64_t hash, std::string_view text) {
    for (const char c : text) {
        // Cast first, for a plain char may be signed: 0xE9 would then set all the upper bits and
        // give another hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3U;
    }
    return hash;
}

std::string hexOf(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // The lowest four bits go into the last character: 0x1F gives fourteen zeros, then "1f".
    for (std::size_t i = 0; i < text.size(); ++i) text[text.size() - 1 - i] = digits[(value >> (4 * i)) & 0xF];
    return text;
}

std::optional<std::uint64_t> hexValue(std::string_view text) {
    std::uint64_t value = 0;
    // Accepts hexOf's spelling alone, lower case and sixteen digits, which fill 64 bits exactly
    // and so cannot overflow.
    if (text.size() != 16 || std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'F'; }) ||
        std::from_chars(text.data(), text.data() + text.size(), value, 16).ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A field of a line: no tab, no line end, nothing that is no text.
bool isField(std::string_view text) {
    // Bytes from 0x80 up pass, so UTF-8 text is allowed.
    return !text.empty() && std::none_of(text.begin(), text.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        // An empty line still gives one empty field, so callers may read the first without asking
        // for the size.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// A time in microseconds, or "-" for none; nothing for anything else.
std::optional<std::optional<std::chrono::microseconds>> microsecondsOf(std::string_view field) {
    // Outer optional set, inner one empty: a valid field without a time, where the nullopt below
    // means a malformed one.
    if (field == unknown) return std::optional<std::chrono::microseconds>();
    long long value = 0;
    // Fifteen digits always fit a long long. The length has to be checked, since from_chars also
    // moves its pointer past a number that overflows.
    if (field.empty() || field.size() > 15 ||
        std::from_chars(field.data(), field.data() + field.size(), value).ptr != field.data() + field.size() ||
        value < 0)
        return std::nullopt;
    return std::optional(std::chrono::microseconds(value));
}

// An empty field would make parseState refuse the line, hence the sign for none.
std::string etagField(std::string_view etag) { return etag.empty() ? std::string(unknown) : std::string(etag); }
std::string etagOfField(std::string_view field) { return field == unknown ? "" : std::string(field); }

}  // namespace

std::uint64_t textHash(std::string_view text) { return hashedOn(fnvOffsetBasis, text); }

std::string calendarHash(const CollectionUrl& collection) {
    return hexOf(textHash(collection.origin + collection.path));
}

std::string calendarOf(const CollectionUrl& collection) {
    // The origin ends in the '/' that the path begins with.
    return collection.origin.ends_with('/') && collection.path.starts_with('/')
               ? collection.origin + collection.path.substr(1)
               : collection.origin + collection.path;
}

std::uint64_t ourTextHash(std::string_view text) {
    std::uint64_t hash = fnvOffsetBasis;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        const std::size_t end = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end);
        // Lines are hashed with their ends, so the result equals textHash of the text with its
        // DTSTAMP lines cut out.
        if (!line.starts_with("DTSTAMP:")) hash = hashedOn(hash, line);
    }
    return hash;
}

bool isStrongEtag(std::string_view etag) { return !etag.empty() && !etag.starts_with("W/") && !etag.starts_with("w/"); }

std::string stateText(const SyncState& state) {
    const auto took = [](const std::optional<std::chrono::microseconds>& time) {
        return time ? std::to_string(time->count()) : std::string(unknown);
    };
    // Fields go in unchecked: a tab within a UID would make six fields of its line, and parseState
    // would then refuse the whole state.
    std::string text = std::string(firstLine) + "\ncalendar\t" + state.calendar + "\netags\t" +
                       (state.etagsFollowChanges ? "follow" : "stay") + "\nlisting\t" +
                       took(state.listingTook.propfind) + "\t" + took(state.listingTook.query) + "\n";
    for (const auto& [uid, event] : state.events)
        text += "event\t" + uid + "\t" + etagField(event.etag) + "\t" + hexOf(event.ours) + "\t" +
                etagField(event.replaced) + "\n";
    return text + "end\t" + std::to_string(state.events.size()) + "\t" + hexOf(textHash(text)) + "\n";
}

std::optional<SyncState> parseState(std::string_view text) {
    // Starts at size - 2 to pass over the final line end and find the one before the last line;
    // with fewer than two characters that subtraction would wrap.
    const std::size_t lastStart = text.size() < 2 ? std::string_view::npos : text.rfind('\n', text.size() - 2);
    if (!text.ends_with('\n') || lastStart == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, lastStart + 1);
    const std::vector<std::string_view> last = fieldsOf(text.substr(lastStart + 1, text.size() - lastStart - 2));
    if (last.size() != 3 || last[0] != "end" || hexValue(last[2]) != textHash(body)) return std::nullopt;
    SyncState state;
    std::size_t lineNumber = 0;
    for (std::string_view rest = body; !rest.empty(); ++lineNumber) {
        // Always found, because the body ends in a line end.
        const std::size_t end = rest.find('\n');
        const std::vector<std::string_view> fields = fieldsOf(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        if (!std::all_of(fields.begin(), fields.end(), isField)) return std::nullopt;
        if (lineNumber == 0) {
            if (fields.size() != 1 || fields[0] != firstLine) return std::nullopt;
        } else if (lineNumber == 1) {
            if (fields.size() != 2 || fields[0] != "calendar") return std::nullopt;
            state.calendar = fields[1];
        } else if (lineNumber == 2) {
            if (fields.size() != 2 || fields[0] != "etags" || (fields[1] != "follow" && fields[1] != "stay"))
                return std::nullopt;
            state.etagsFollowChanges = fields[1] == "follow";
        } else if (lineNumber == 3) {
            // A wrong number of fields is passed on as "", which microsecondsOf refuses, so no
            // missing field is read.
            const auto propfind = microsecondsOf(fields.size() == 3 ? fields[1] : "");
            const auto query = microsecondsOf(fields.size() == 3 ? fields[2] : "");
            if (fields[0] != "listing" || !propfind || !query) return std::nullopt;
            state.listingTook = {*propfind, *query};
        } else {
            // With other than five fields this stays empty, and the test below stops before it
            // reads them. A UID listed twice fails too, as try_emplace then inserts nothing.
            const auto ours = fields.size() == 5 ? hexValue(fields[3]) : std::nullopt;
            if (!ours || fields[0] != "event" || !fields[1].starts_with(uidPrefix) ||
                !state.events
                     .try_emplace(std::string(fields[1]),
                                  KnownEvent{etagOfField(fields[2]), *ours, etagOfField(fields[4])})
                     .second)
                return std::nullopt;
        }
    }
    // The four lines before the events must all be there. The count is compared as text, so "07"
    // does not pass for 7.
    if (lineNumber < 4 || last[1] != std::to_string(state.events.size())) return std::nullopt;
    return state;
}

}  // namespace zwrk::caldav
