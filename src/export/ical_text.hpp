// SPDX-License-Identifier: MIT
#pragma once
// The iCalendar text as the export writes it, for the code that writes an
// event again (the CalDAV sync, which keeps what a client added to one):
// libical's components and properties as content lines, folded.

#include <libical/ical.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zwrk::exporting {

// Asks for `bytes` of memory and gives them back, before libical is given
// work that needs about as much: libical does not survive running out of
// memory, so a shortage is a std::bad_alloc here instead.
void ensureRoom(std::size_t bytes);

// One property as a content line, unfolded: its name (an X- property's
// own), parameters and escaped value.
[[nodiscard]] std::string contentLine(icalproperty* property);

// `line` folded (see foldedLine) and its CRLF, after `out`.
void appendLine(std::string& out, std::string_view line);

// A component with its properties and components, each line folded.
void appendComponent(std::string& out, icalcomponent* component);

}  // namespace zwrk::exporting
