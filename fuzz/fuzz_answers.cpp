// SPDX-License-Identifier: MIT
// Fuzz target: what a CalDAV server answers to --caldav, on arbitrary bytes.
//
// Input: the server's multistatus answer, a NUL byte, then an event as the
// server's copy (without a NUL: the whole input is both).
//
// Checked for every input: no crash, no undefined behaviour, no leak;
// every href of the answer placed against the collection, a member never
// holding a '/'; the export's event compared with the server's copy,
// whatever that copy holds, and written again with what a client added to
// the copy: still the same as the export's, as what is kept is only what
// the comparison leaves aside.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "caldav/collection_url.hpp"
#include "caldav/event_content.hpp"
#include "caldav/multistatus.hpp"
#include "caldav/sync_plan.hpp"
#include "checks.hpp"
#include "loader/ical.hpp"

namespace {

constexpr std::string_view exported =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zwrk-birthdays//Geburtstage//DE\r\nBEGIN:VEVENT\r\n"
    "UID:zwrk-birthdays-1@zwrk-birthdays\r\nDTSTAMP:20261224T000000Z\r\nDTSTART;VALUE=DATE:19861224\r\n"
    "RRULE:FREQ=YEARLY\r\nSUMMARY:Geburtstag: J\xC3\xBCrgen\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
    "TRIGGER:-P6DT15H\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zwrk::caldav;
    using zwrk::fuzzing::check;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view answer = input.substr(0, nul);
    const std::string_view copy = nul == std::string_view::npos ? input : input.substr(nul + 1);

    static const bool loaded = !zwrk::loader::requireIcal();
    check(loaded, "libical is not there");
    static const CollectionUrl collection =
        std::get<CollectionUrl>(checkCollectionUrl("http://127.0.0.1:5232/anna/geburtstage/", false));
    if (const auto resources = parseMultistatus(answer)) {
        for (const DavResource& resource : *resources) {
            const HrefPlace place = placeOf(collection, resource.href);
            check(!(place.collectionItself && place.member), "an href both the collection and a member");
            if (place.member) {
                check(!place.member->empty() && place.member->find('/') == std::string::npos, "a member with a '/'");
                const std::string uid = ourUidOfName(*place.member);
                check(uid.empty() || resourceNameOf(uid) == *place.member, "a member's UID gives another name");
            }
            (void)sameContent(exported, resource.calendarData);
            (void)nameOfRemote(resource.calendarData);
        }
    }
    (void)sameContent(exported, copy);
    check(sameContent(exported, withClientAdditions(exported, copy)), "an update unlike the export's event");
    (void)nameOfRemote(copy);
    (void)percentDecoded(copy);
    return 0;
}
