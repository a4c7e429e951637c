// SPDX-License-Identifier: MIT
// Every libical function the program calls, defined here and forwarded to
// the library opened at run time. Another function is one more line in the
// list: its number of arguments, then its name.
#include "loader/ical.hpp"

#include <libical/ical.h>

#include "loader/forward.hpp"

#define ZWRK_ICAL_FUNCTIONS(F)             \
    F(0, icalcomponent_new_vcalendar)      \
    F(0, icalcomponent_new_vevent)         \
    F(0, icalcomponent_new_valarm)         \
    F(1, icalcomponent_new)                \
    F(1, icalcomponent_free)               \
    F(2, icalcomponent_add_property)       \
    F(2, icalcomponent_add_component)      \
    F(2, icalcomponent_get_first_component) \
    F(2, icalcomponent_get_next_component) \
    F(2, icalcomponent_get_first_property) \
    F(1, icalcomponent_get_uid)            \
    F(1, icalcomponent_as_ical_string_r)   \
    F(1, icalparser_parse_string)          \
    F(1, icalproperty_new_version)         \
    F(1, icalproperty_new_prodid)          \
    F(1, icalproperty_new_calscale)        \
    F(1, icalproperty_new_uid)             \
    F(1, icalproperty_new_dtstamp)         \
    F(1, icalproperty_new_dtstart)         \
    F(1, icalproperty_new_dtend)           \
    F(1, icalproperty_new_duration)        \
    F(1, icalproperty_new_rrule)           \
    F(1, icalproperty_new_rdate)           \
    F(1, icalproperty_new_exdate)          \
    F(1, icalproperty_new_recurrenceid)    \
    F(1, icalproperty_new_summary)         \
    F(1, icalproperty_new_description)     \
    F(1, icalproperty_new_categories)      \
    F(1, icalproperty_new_class)           \
    F(1, icalproperty_new_sequence)        \
    F(1, icalproperty_new_transp)          \
    F(1, icalproperty_new_action)          \
    F(1, icalproperty_new_trigger)         \
    F(1, icalproperty_new_x)               \
    F(2, icalproperty_set_x_name)          \
    F(2, icalproperty_add_parameter)       \
    F(1, icalproperty_as_ical_string_r)    \
    F(1, icalproperty_free)                \
    F(1, icalparameter_new_value)          \
    F(1, icalparameter_new_related)        \
    F(0, icaltime_null_date)               \
    F(0, icaltime_null_time)               \
    F(3, icaltime_from_timet_with_zone)    \
    F(2, icaltime_add)                     \
    F(2, icaltime_days_in_month)           \
    F(1, icaltime_is_leap_year)            \
    F(1, icaltime_day_of_week)             \
    F(0, icaltimezone_get_utc_timezone)    \
    F(1, icalrecurrencetype_clear)         \
    F(1, icalrecurrencetype_from_string)   \
    F(1, icaldurationtype_from_int)        \
    F(1, icaldurationtype_from_string)     \
    F(1, icalmemory_free_buffer)

ZWRK_LOADER_LIBRARY(ZWRK_ICAL_FUNCTIONS, zwrk::loader::icalSoname, zwrk::loader::icalPackage)

const std::optional<std::string>& zwrk::loader::requireIcal() { return library().require(); }

extern "C" {
ZWRK_ICAL_FUNCTIONS(ZWRK_LOADER_DEFINE)
}
