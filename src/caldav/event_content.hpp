// SPDX-License-Identifier: MIT
#pragma once
// What an event of ours says, read with libical: the export's event
// against the server's copy of it. What the server or a client adds to a
// copy is theirs: it does not make the copy differ, and an update of the
// event keeps it.

#include <string>
#include <string_view>

namespace zwrk::caldav {

// Whether the server's copy says what the export says. Left aside:
//  - what the server writes: DTSTAMP, CREATED, LAST-MODIFIED, SEQUENCE, PRODID;
//  - what a client adds, unless the export writes a property of that name
//    itself: X- properties anywhere and CLASS of an event; ACKNOWLEDGED
//    and UID of an alarm; the alarms a snooze added (RELATED-TO;RELTYPE=SNOOZE);
//  - how it is written: folding, case of names, the order of properties,
//    parameters and components, a TRIGGER's default RELATED=START and
//    VALUE=DURATION, a duration's units (-P1W is -P7D is -PT168H).
// Our text as it was written, but for DTSTAMP, is the same without being
// read; any other copy that libical cannot read whole is never the same.
[[nodiscard]] bool sameContent(std::string_view ours, std::string_view theirs);

// `ours` with what a client added to the server's copy `theirs`, for an
// update that must not undo what the phone did: for each event (the
// series, each year by its RECURRENCE-ID) its X- properties and CLASS; for
// each alarm whose TRIGGER stays, its ACKNOWLEDGED, UID and X- properties,
// and the snooze alarms that point at such an alarm's UID. Only what
// sameContent leaves aside is taken over: `ours` unchanged when `theirs`
// cannot be read.
[[nodiscard]] std::string withClientAdditions(std::string_view ours, std::string_view theirs);

// The person's name in the server's copy, for the line about its removal:
// the SUMMARY of the series' event (not a year's override) as it reads,
// without "Geburtstag: "; "" when there is none.
[[nodiscard]] std::string nameOfRemote(std::string_view data);

}  // namespace zwrk::caldav
