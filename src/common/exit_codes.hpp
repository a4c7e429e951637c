// SPDX-License-Identifier: MIT
#pragma once
// The program's one error contract: every exit code it can end with, and the
// error numbers of the run-time error report, which double as exit codes.
// The README's and the manual pages' exit-code tables are checked against
// this list.

namespace zwrk {

using ExitCode = int;

// The run ended normally, with or without notices.
inline constexpr ExitCode exitNormal = 0;
// The database holds more records than its 16-bit record numbers can count.
inline constexpr ExitCode exitDatabaseTooLarge = 1;

// Error numbers of a failed file step ("Runtime error NNN at ...").
inline constexpr ExitCode errorFileNotFound = 2;
inline constexpr ExitCode errorPathNotFound = 3;
inline constexpr ExitCode errorTooManyOpenFiles = 4;
inline constexpr ExitCode errorAccessDenied = 5;
inline constexpr ExitCode errorShortRead = 100;
inline constexpr ExitCode errorReadFault = 161;
inline constexpr ExitCode errorGeneralFailure = 162;

// A bad command line (sysexits' EX_USAGE).
inline constexpr ExitCode exitUsage = 64;
// --caldav: the database gives what looks like damage rather than the
// address book's wish (no person with a reminder while the calendar holds
// events of ours, a file that ends inside a record, more than half of ten
// or more of our events gone), so the run changed nothing; --force-delete
// lets it go ahead (sysexits' EX_DATAERR).
inline constexpr ExitCode exitDataError = 65;
// A service the run needs is not there, such as the desktop's notification
// service or the --caldav calendar (sysexits' EX_UNAVAILABLE).
inline constexpr ExitCode exitUnavailable = 69;
// The run ended on a failure it has no answer for, such as memory running
// short (sysexits' EX_SOFTWARE).
inline constexpr ExitCode exitInternalError = 70;
// --caldav: the server refused to take one event or more for good (a 403
// or 409 for it, a UID in use elsewhere, no room), each named; the others
// were synced (sysexits' EX_CANTCREAT).
inline constexpr ExitCode exitCantCreate = 73;
// --caldav: the server failed for a moment or did not answer in time (a
// 5xx, a timeout, the run's time limit), or another sync of the calendar
// went on too long, so that a timer tries again (sysexits' EX_TEMPFAIL).
inline constexpr ExitCode exitTemporaryFailure = 75;
// --caldav: the server refuses the login or the access to the calendar
// (401, 403), or
// ~/.netrc is readable by others (sysexits' EX_NOPERM).
inline constexpr ExitCode exitNoPermission = 77;
// The output could not be written (a closed pipe, a full disk), when the
// run itself would have ended with 0.
inline constexpr ExitCode exitOutputFailed = 101;
// Interrupted with Ctrl-C.
inline constexpr ExitCode exitBreak = 255;

}  // namespace zwrk
