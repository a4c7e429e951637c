// SPDX-License-Identifier: MIT
#include "app/help.hpp"

namespace zwrk::app {

namespace {

// German, as everything the program says. No line is wider than 79 columns.
constexpr std::string_view usage =
    "Aufruf: zwrk-birthdays [-C VERZ] [--days=N] [--date=DATUM] [--color[=WANN]]\n"  // usage
    "        zwrk-birthdays [-C VERZ] [--date=DATUM] [--alarm-time=HH:MM]\n"
    "                       [--alarm-days=LISTE] --ics\n"
    "        zwrk-birthdays [-C VERZ] [--days=N] [--date=DATUM] --notify\n"
    "        zwrk-birthdays [-C VERZ] [--days=N] [--date=DATUM] --json\n"
    "        zwrk-birthdays [-C VERZ] [--date=DATUM] [--alarm-time=HH:MM]\n"
    "                       [--alarm-days=LISTE] [--insecure-http] [-q]\n"
    "                       [--force-delete] --caldav=URL\n"
    "        zwrk-birthdays -h | --help | --version\n"
    "\n"
    "Zeigt, wer heute, morgen, in zwei Tagen und in einer Woche Geburtstag hat,\n"  // shows whose birthday is ...
    "aus der Zettelwerk-Datenbankdatei zwrk1_2.dat im aktuellen Verzeichnis,\n"     // from the database here
    "und wartet dann auf einem Terminal auf eine Taste. Geht die Ausgabe nicht\n"   // then waits for a key; not
    "an ein Terminal, erscheinen die Meldungen als reiner Text.\n"                  // a terminal: plain text
    "\n"
    "Optionen:\n"                                                                       // options
    "  -C, --directory=VERZ    die Datenbankdatei im Verzeichnis VERZ lesen\n"          // read the file in DIR
    "      --days=N            alle Geburtstage von heute bis in N Tagen zeigen\n"      // show every birthday up to
    "                          (N von 1 bis 366)\n"                                     // N days ahead
    "      --date=DATUM        so tun, als w\u00E4re heute DATUM: 2026-12-24,\n"        // act as if today were DATE
    "                          24.12.2026 oder 24.12.26 (zwei Ziffern: 20JJ)\n"         // two digits: 20YY
    "      --color[=WANN]      Farben zeigen: always (immer, auch in einer Pipe),\n"    // show colours: always,
    "                          never (nie, reiner Text) oder auto (die Vorgabe:\n"      // never, auto (the default:
    "                          auf einem Terminal, wenn NO_COLOR nicht gesetzt\n"       // on a terminal, unless
    "                          ist); --color allein hei\u00DFt always\n"                // NO_COLOR); alone: always
    "      --ics               alle Geburtstage mit Erinnerung als iCalendar-Datei\n"   // write every birthday as
    "                          auf die Standardausgabe schreiben\n"                     // iCalendar on stdout
    "      --notify            die f\u00E4lligen Geburtstage als\n"                     // send the due birthdays as a
    "                          Desktop-Benachrichtigung senden\n"                       // desktop notification
    "      --json              die f\u00E4lligen Geburtstage als JSON-Liste auf die\n"  // write the due birthdays
    "                          Standardausgabe schreiben (UTF-8)\n"                     // as a JSON list on stdout
    "      --caldav=URL        alle Geburtstage mit Erinnerung mit dem\n"               // keep every birthday in step
    "                          CalDAV-Kalender unter URL abgleichen\n"              // with the CalDAV calendar at URL
    "      --alarm-time=HH:MM  die Erinnerungen von --ics und --caldav um HH:MM\n"  // ring the alarms at HH:MM
    "                          ausl\u00F6sen (sonst um 09:00)\n"                    // (else at 09:00)
    "      --alarm-days=LISTE  die Erinnerungen so viele Tage vorher ausl\u00F6sen,\n"  // ring the alarms as many
    "                          wie LISTE nennt, etwa 0,1,7 (je 0 bis 28,\n"             // days before as LIST names,
    "                          h\u00F6chstens acht; none: keine; sonst 7,2,1,0)\n"      // such as 0,1,7 (0 to 28, at
                                                                                        // most eight; none: no alarm;
                                                                                        // else 7,2,1,0)
    "      --insecure-http     --caldav auch \u00FCber unverschl\u00FCsseltes HTTP\n"   // allow --caldav over
    "                          zu einem anderen Rechner erlauben\n"                     // plain HTTP elsewhere
    "      --force-delete      mit --caldav auch abgleichen, wenn niemand eine\n"       // sync even when no one has
    "                          Erinnerung hat, die Datenbank mitten in einem\n"         // a reminder, the database
    "                          Eintrag endet oder mehr als die H\u00E4lfte der\n"       // ends inside a record or
    "                          Geburtstage im Kalender entfernt w\u00FCrde\n"           // more than half would go
    "  -q, --quiet             mit --caldav nur Fehler melden\n"                        // with --caldav, errors only
    "  -h, --help              diese Hilfe zeigen und beenden\n"                        // show this help and exit
    "      --version           die Versionsangabe zeigen und beenden\n"                 // show the version and exit
    "\n"
    "Eine Option mit Wert nimmt ihn auch als n\u00E4chstes Argument (--days 30,\n"         // a value may also be the
    "-C VERZ); eindeutige Abk\u00FCrzungen gen\u00FCgen (--day 30, --hel). Eine Option\n"  // next argument;
    "gilt nur in den Aufrufen, die sie oben nennen.\n"  // abbreviations will do; an option only in its usage lines
    "\n"
    "Fehler bitte melden an: <" ZWRK_BUG_ADDRESS
    ">\n"                             // report bugs to
    "Mehr in: man zwrk-birthdays\n";  // more in the manual

// As GNU's programs say it: the version, the copyright, the licence.
constexpr std::string_view version =
    "zwrk-birthdays " ZWRK_VERSION
    "\n"
    "Copyright (c) 2026 the zwrk-birthdays authors\n"
    "Lizenz MIT: <https://opensource.org/licenses/MIT>\n"                          // licence
    "Dies ist freie Software: Sie d\u00FCrfen sie \u00E4ndern und weitergeben.\n"  // free software: change and
    "Es gibt KEINE GARANTIE, soweit gesetzlich zul\u00E4ssig.\n";                  // pass it on; NO WARRANTY

}  // namespace

std::string_view usageText() { return usage; }

std::string_view versionText() { return version; }

}  // namespace zwrk::app
