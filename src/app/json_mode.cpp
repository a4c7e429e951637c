// SPDX-License-Identifier: MIT
// --json: the notices the run would show, as one JSON array on standard
// output, for scripts and status bars. UTF-8 whatever the locale; no
// terminal is touched and no key waited for. The array goes out whole once
// every notice is found, so that a run that stops (a missing database, a
// failed read) leaves standard output empty rather than half an array, and
// says why on standard error with its exit code, as the plain form does.

#include <string>

#include "app/modes.hpp"
#include "app/notice_json.hpp"
#include "app/user_output.hpp"
#include "reminder/notices.hpp"

namespace zwrk::app {

int jsonMode(RunContext& context) {
    std::string text = "[";
    bool any = false;
    reminder::forEachDueNotice(context.options.daysAhead, context.database, context.clock, nullptr,
                               [&](const reminder::Notice& notice) {
                                   text += any ? ",\n  " : "\n  ";
                                   text += noticeJson(notice);
                                   any = true;
                               });
    text += any ? "\n]\n" : "]\n";
    if (const int error = writeOut(text); error != 0) throw writeFailure(error);
    return exitNormal;
}

}  // namespace zwrk::app
