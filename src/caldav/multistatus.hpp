// SPDX-License-Identifier: MIT
#pragma once
// The WebDAV multistatus answer (RFC 4918) of a PROPFIND or a CalDAV
// REPORT, read with libxml2 by namespace: DAV: and CalDAV's
// urn:ietf:params:xml:ns:caldav.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zwrk::caldav {

struct DavResource {
    std::string href;  // as the server wrote it
    // The response's own status, or 200 when any properties came back
    // with a 2xx status, or the first properties' status otherwise.
    int status = 0;
    std::string etag;          // getetag, quotes kept
    bool collection = false;   // resourcetype holds DAV:collection
    bool calendar = false;     // resourcetype holds CalDAV's calendar
    std::string calendarData;  // calendar-data, as text
    // What the server says of the status, as it wrote it: the status
    // line's reason ("Precondition Failed"), and its responsedescription,
    // else the names of the conditions in its DAV:error ("no-uid-conflict").
    std::string reason;
    std::string detail;
};

// The responses in the order of the answer; nothing when the text is not a
// DAV:multistatus document (not XML, another root, a DTD).
[[nodiscard]] std::optional<std::vector<DavResource>> parseMultistatus(std::string_view xml);

// "HTTP/1.1 404 Not Found" gives 404; anything unreadable gives 0.
[[nodiscard]] int statusOfLine(std::string_view line);
// Its reason, "Not Found"; "" when there is none.
[[nodiscard]] std::string reasonOfLine(std::string_view line);

// What the body of an error answer says, as DavResource::detail: a
// DAV:error document's conditions, or the first line of a short text
// that is no markup; "" for anything else.
[[nodiscard]] std::string errorDetail(std::string_view body);

// The text escaped for an XML element's content.
[[nodiscard]] std::string xmlEscaped(std::string_view text);

}  // namespace zwrk::caldav
