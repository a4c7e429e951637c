// SPDX-License-Identifier: MIT
// Every libical function the program calls, defined here and forwarded to
// the library opened at run time. Another function is one more line in the
// list: its number of arguments, then its name.
#include "loader/ical.hpp"

#include <libical/ical.h>

#include "loader/forward.hpp"

// One list feeds three expansions: the names to look up, their index constants and the forwarding
// definitions. Names and indexes come out in the same order, so entries may be moved freely:
// icalcomponent_free, fourth here, gets index 3 and its call goes through the fourth address
// looked up. A single name that the opened library lacks makes requireIcal() report a failure,
// even if a run would never call that function.
#define ZWRK_ICAL_FUNCTIONS(F)               \
    F(0, icalcomponent_new_vcalendar)        \
    F(0, icalcomponent_new_vevent)           \
    F(0, icalcomponent_new_valarm)           \
    F(1, icalcomponent_free)                 \
    F(2, icalcomponent_add_property)         \
    F(2, icalcomponent_add_component)        \
    F(2, icalcomponent_get_first_component)  \
    F(2, icalcomponent_get_next_component)   \
    F(2, icalcomponent_get_first_property)   \
    F(1, icalproperty_new_version)           \
    F(1, icalproperty_new_prodid)            \
    F(1, icalproperty_new_calscale)          \
    F(1, icalproperty_new_uid)               \
    F(1, icalproperty_new_dtstamp)           \
    F(1, icalproperty_new_rrule)             \
    F(1, icalproperty_new_summary)           \
    F(1, icalproperty_new_description)       \
    F(1, icalproperty_new_transp)            \
    F(1, icalproperty_new_action)            \
    F(1, icalproperty_new_trigger)           \
    F(2, icalproperty_add_parameter)         \
    F(1, icalproperty_free)                  \
    F(1, icalparameter_new_value)            \
    F(0, icaltime_null_time)                 \
    F(3, icaltime_from_timet_with_zone)      \
    F(0, icaltimezone_get_utc_timezone)      \
    F(1, icalrecurrencetype_clear)           \
    F(1, icaldurationtype_from_int)          \
    F(1, icalmemory_free_buffer)             \
    F(2, icalcomponent_get_next_property)    \
    F(1, icalcomponent_isa)                  \
    F(1, icalcomponent_kind_to_string)       \
    F(1, icalparameter_as_ical_string_r)     \
    F(2, icalproperty_get_first_parameter)   \
    F(2, icalproperty_get_next_parameter)    \
    F(1, icalproperty_get_value_as_string_r) \
    F(1, icalproperty_isa)                   \
    F(1, icalproperty_kind_to_string)        \
    F(1, icalproperty_get_property_name_r)   \
    F(1, icalproperty_new)                   \
    F(2, icalproperty_set_value)             \
    F(2, icalvalue_new_from_string)          \
    F(0, icalparser_new)                     \
    F(1, icalparser_free)                    \
    F(2, icalparser_set_gen_data)            \
    F(2, icalparser_get_line)                \
    F(2, icalparser_add_line)                \
    F(1, icalerror_set_errors_are_fatal)     \
    F(1, icalproperty_get_trigger)           \
    F(1, icaldurationtype_as_int)            \
    F(1, icaltime_is_null_time)              \
    F(1, icalproperty_get_summary)

// Makes library() and the index constants local to this file, so it has to stand before
// requireIcal() and the definitions that use them. Constructing the Library opens nothing; the
// first require() or forwarded call does.
ZWRK_LOADER_LIBRARY(ZWRK_ICAL_FUNCTIONS, zwrk::loader::icalSoname, zwrk::loader::icalPackage)

const std::optional<std::string>& zwrk::loader::requireIcal() { return library().require(); }

extern "C" {
// F(2, icalproperty_add_parameter) becomes a function with parameters a0 and a1, typed from the
// header, that returns what the looked-up pointer returns. A variadic function cannot be listed,
// since Signature has no match for it, and the parameter macros end at eight arguments.
ZWRK_ICAL_FUNCTIONS(ZWRK_LOADER_DEFINE)
}
