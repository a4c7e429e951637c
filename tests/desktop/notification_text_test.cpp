// SPDX-License-Identifier: MIT
// The notification's words: the body's lines from the due notices, and the
// line that says why nothing could be shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/database_missing.hpp"
#include "desktop/notification.hpp"
#include "desktop/notification_body.hpp"

namespace zwrk::desktop {
namespace {

using reminder::Notice;

// A notice as the due computation makes it (code page 850, the name with
// its leading blank); the colour plays no part here.
Notice notice(const char* headline, std::uint16_t weekday, const char* name, std::optional<std::int16_t> age,
              int daysAhead) {
    return {Text(headline), 7, weekday, Text(name), age, daysAhead};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(NotificationBody, OneLinePerDayWithItsPeople) {
    struct Case {
        const char* what;
        std::vector<Notice> notices;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the usual window, in the notices' order within a day",
         {notice("Heute", 1, " J\x81rgen M\x81ller", 40, 0), notice("Heute", 1, " Oma K\x84the", std::nullopt, 0),
          notice("Morgen", 5, " Ren\x82 Wei\xE1", 1, 1), notice("In 2 Tagen", 6, " \x8Enne K\x94hler", 33, 2),
          notice("In einer Woche", 1, " Ute M\x94ller", 2, 7)},
         {"Heute: J\u00FCrgen M\u00FCller (40), Oma K\u00E4the", "Morgen, Fr.: Ren\u00E9 Wei\u00DF (1)",
          "In 2 Tagen, Sa.: \u00C4nne K\u00F6hler (33)", "In einer Woche, Mo.: Ute M\u00F6ller (2)"}},
        // At the year's end the birthday order lists January first; the
        // bubble goes by the days from today.
        {"days from today, whatever the notices' order",
         {notice("In einer Woche", 3, " Neu Jahr", 26, 7), notice("Heute", 3, " Sil Vester", 50, 0)},
         {"Heute: Sil Vester (50)", "In einer Woche, Mi.: Neu Jahr (26)"}},
        {"every weekday's short form, and --days' own headlines",
         {notice("Morgen", 0, " A", std::nullopt, 1), notice("In 2 Tagen", 2, " B", std::nullopt, 2),
          notice("In 3 Tagen", 3, " C", std::nullopt, 3), notice("In 4 Tagen", 4, " D", std::nullopt, 4)},
         {"Morgen, So.: A", "In 2 Tagen, Di.: B", "In 3 Tagen, Mi.: C", "In 4 Tagen, Do.: D"}},
        // Blanks around the name go (an empty first name leaves two in
        // front), ages of 0 and below are written as the screen writes
        // them, and a control byte shows as its glyph, never as a control.
        {"names and ages as stored",
         {notice("Heute", 1, "  Solo ", 0, 0), notice("Heute", 1, " Zu Kunft", -6, 0), notice("Heute", 1, " ", 12, 0),
          notice("Heute", 1, " Bell\x07 Esc\x1B", std::nullopt, 0)},
         {"Heute: Solo (0), Zu Kunft (-6), (12), Bell\u2022 Esc\u2190"}},
        {"nothing due", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(joined(notificationBody(c.notices)), joined(c.lines));
    }
}

// A server shows six lines whole and cuts what follows without a sign: the
// sixth line says how many people the bubble leaves out.
TEST(NotificationBody, AtMostSixLinesTheLastCountingTheRest) {
    std::vector<Notice> notices;
    std::vector<std::string> expected;
    for (int day = 0; day < 6; ++day) {
        notices.push_back(notice(day == 0 ? "Heute" : "In Tagen", 1, " Tag Nr", day, day));
        expected.push_back(day == 0 ? "Heute: Tag Nr (0)" : "In Tagen, Mo.: Tag Nr (" + std::to_string(day) + ")");
    }
    EXPECT_EQ(joined(notificationBody(notices)), joined(expected)) << "six days fit";

    notices.push_back(notice("In Tagen", 1, " Sieben A", std::nullopt, 6));
    notices.push_back(notice("In Tagen", 1, " Sieben B", std::nullopt, 6));
    notices.push_back(notice("In Tagen", 1, " Acht", std::nullopt, 8));
    expected.resize(5);
    expected.push_back("\u2026 und 4 weitere");  // the sixth day's one, the seventh's two, the eighth's one
    EXPECT_EQ(joined(notificationBody(notices)), joined(expected));
}

// What a run that cannot work tells the desktop: why and where for a
// database that cannot be opened, else the stop's own words as one line.
TEST(FailureBody, SaysWhyAndWhereInOneLine) {
    const std::string folder = "/home/ich/Adressen";
    struct Case {
        const char* what;
        std::shared_ptr<const StoppedRun> stopped;  // the kind of stop counts, not only its lines
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"missing",
         std::make_shared<database::DatabaseMissing>(2),
         {"zwrk1_2.dat nicht gefunden in /home/ich/Adressen"}},
        {"several spellings",
         std::make_shared<database::DatabaseMissing>(2, std::vector<std::string>{"ZWRK1_2.DAT", "Zwrk1_2.dat"}),
         {"zwrk1_2.dat nicht gefunden in /home/ich/Adressen",
          "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, Zwrk1_2.dat"}},
        {"a loop of links",
         std::make_shared<database::DatabaseMissing>(3),
         {"zwrk1_2.dat in /home/ich/Adressen ist nicht erreichbar (Pfad nicht gefunden)"}},
        {"too many open files",
         std::make_shared<database::DatabaseMissing>(4),
         {"zwrk1_2.dat in /home/ich/Adressen l\u00E4sst sich nicht \u00F6ffnen (zu viele offene Dateien)"}},
        {"not to be read",
         std::make_shared<database::DatabaseMissing>(5),
         {"zwrk1_2.dat in /home/ich/Adressen ist nicht lesbar (keine Leseberechtigung oder keine gew\u00F6hnliche "
          "Datei)"}},
        // The screen's two rows are one sentence.
        {"too large",
         std::make_shared<database::DatabaseTooLarge>(40000),
         {"Zettelwerk-Datenbankdatei zwrk1_2.dat hat mehr als 32767 Eintr\u00E4ge und kann nicht gelesen werden."}},
        {"a failed file step",
         std::make_shared<database::RunTimeError>(100, database::CodeLocation{1, 0xD8}),
         {"Runtime error 100 at 0001:00D8."}},
        {"the program's message, without its name",
         std::make_shared<StoppedRun>(
             StoppedRun::saying("zwrk-birthdays: kann nicht in das Verzeichnis \u201EAdressen\u201C wechseln: "
                                "Verzeichnis nicht vorhanden\n",
                                3)),
         {"kann nicht in das Verzeichnis \u201EAdressen\u201C wechseln: Verzeichnis nicht vorhanden"}},
        {"a stop that says nothing", std::make_shared<StoppedRun>(std::vector<std::string>{}, 101), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(joined(failureBody(*c.stopped, folder)), joined(c.lines));
    }
    // Where the folder's path cannot be had, the words for it stand in its place.
    EXPECT_EQ(joined(failureBody(database::DatabaseMissing(2), "einem gel\u00F6schten Verzeichnis")),
              "zwrk1_2.dat nicht gefunden in einem gel\u00F6schten Verzeichnis\n");
}

TEST(NotificationFailure, OneGermanLineInOurOwnWords) {
    struct Case {
        NotifyResult result;
        std::string line;
    };
    const Case cases[] = {
        {{Delivery::noSessionBus, {}, {}}, "zwrk-birthdays: keine Verbindung zum Sitzungsbus (D-Bus)\n"},
        {{Delivery::noSessionBus, {}, "unix:path=/run/user/1000/bus"},
         "zwrk-birthdays: keine Verbindung zum Sitzungsbus (D-Bus) unter unix:path=/run/user/1000/bus\n"},
        {{Delivery::noSessionBus, {}, "unix:path=/tmp/\x1B]0;pwned\x07\nx"},
         "zwrk-birthdays: keine Verbindung zum Sitzungsbus (D-Bus) unter unix:path=/tmp/?]0;pwned??x\n"},
        {{Delivery::noService, {}, {}},
         "zwrk-birthdays: auf dem Sitzungsbus (D-Bus) antwortet kein Benachrichtigungsdienst\n"},
        {{Delivery::refused, {}, {}},
         "zwrk-birthdays: der Benachrichtigungsdienst hat die Benachrichtigung abgelehnt\n"},
        {{Delivery::refused, "Zu viele \u00BBMeldungen\u00AB\x1B[2J\x07\r\n\xC2\2331m", {}},
         "zwrk-birthdays: der Benachrichtigungsdienst hat die Benachrichtigung abgelehnt: Zu viele "
         "\u00BBMeldungen\u00AB?[2J????1m\n"},
        {{Delivery::refused, "kaputt\xFF", {}},
         "zwrk-birthdays: der Benachrichtigungsdienst hat die Benachrichtigung abgelehnt: kaputt?\n"},
        {{Delivery::noAnswer, {}, {}},
         "zwrk-birthdays: der Benachrichtigungsdienst hat nicht binnen 5 Sekunden geantwortet\n"},
        {{Delivery::failed, {}, {}}, "zwrk-birthdays: die Benachrichtigung lie\u00DF sich nicht \u00FCbergeben\n"},
        {{Delivery::shown, {}, {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(failureLine(c.result), c.line);
    }
}

}  // namespace
}  // namespace zwrk::desktop
