// SPDX-License-Identifier: MIT
// The real binary in the user's codeset: UTF-8 in UTF-8 locales and in the
// C locale, the locale's own bytes in an ISO-8859-15 locale, behind a pipe
// and in a terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

const std::string notice = "Heute, am Montag, hat Gr\u00E4fin Wei\u00DF Geburtstag und wird 40 Jahre alt!";
const std::string noticeLatin9 = "Heute, am Montag, hat Gr\344fin Wei\xDF Geburtstag und wird 40 Jahre alt!";

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CharsetEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
        const std::vector<testing::Person> graefin = {{"Gr\204fin", "Wei\xE1", 15, 6, 1986, 1}};
        testing::writeDatabase(dir / "zwrk1_2.dat", graefin);
    }

    // A German locale in ISO-8859-15, built for this test alone (LOCPATH),
    // so that nothing of the system's locales changes. Empty when the
    // locale sources are not installed.
    std::string latin9Locales() {
        const std::filesystem::path locales = dir / "locales";
        std::filesystem::create_directory(locales);
        const Finished made = runProgram(
            {"localedef", "-i", "de_DE", "-f", "ISO-8859-15", (locales / "de_DE.ISO-8859-15").string()}, dir.path());
        return made.exitCode == 0 ? locales.string() : std::string();
    }

    // The variables that select the test's own ISO-8859-15 locale. The C
    // library keeps the search list it makes from LOCPATH for the whole
    // process, which the leak checker of a sanitized build reports; that
    // one allocation is not the program's and is let pass.
    std::vector<std::string> latin9Environment(const std::string& locales, const std::string& variable) {
        const std::filesystem::path suppressions = dir / "lsan-suppressions";
        std::ofstream(suppressions) << "leak:__argz_add_sep\n";
        return {"LOCPATH=" + locales, variable + "=de_DE.ISO-8859-15",
                "LSAN_OPTIONS=suppressions=" + suppressions.string()};
    }

    // The program with no environment but `locale`, on the day of the test's
    // clock (given as --date: nothing preloaded, so that only the C library
    // and the program read the locale).
    Finished runIn(const std::vector<std::string>& locale) {
        std::vector<std::string> argv = {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + dir.path().string()};
        const char* asan = std::getenv("ASAN_OPTIONS");
        argv.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                       "verify_asan_link_order=0");
        argv.insert(argv.end(), locale.begin(), locale.end());
        argv.push_back(binary());
        argv.push_back(std::string("--date=") + std::string(fakeNow).substr(0, 10));
        return runProgram(argv, dir.path());
    }

    testing::TempDir dir;
};

TEST_F(CharsetEndToEnd, BehindAPipeInEachLocale) {
    struct Case {
        const char* name;
        std::vector<std::string> locale;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no locale at all (cron)", {}, notice},
        {"LANG=C", {"LANG=C"}, notice},
        {"LC_ALL=C.UTF-8", {"LC_ALL=C.UTF-8", "LANG=de_DE.ISO-8859-15"}, notice},
        {"a locale that is not installed", {"LANG=xx_YY.ISO-8859-1"}, notice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = runIn(c.locale);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.expected + "\n");
    }

    const std::string locales = latin9Locales();
    if (locales.empty()) GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-15 (package locales)";
    for (const char* variable : {"LANG", "LC_CTYPE", "LC_ALL"}) {
        SCOPED_TRACE(variable);
        const Finished run = runIn(latin9Environment(locales, variable));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, noticeLatin9 + "\n");
    }
}

TEST_F(CharsetEndToEnd, InATerminalTheCodesetOfTheLocaleAndTheEscapesIntact) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    const std::string locales = latin9Locales();
    if (locales.empty()) GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-15 (package locales)";
    // In the pane's shell, before the call.
    std::string latin9;
    for (const std::string& variable : latin9Environment(locales, "LANG")) {
        const std::size_t equals = variable.find('=');
        latin9 += " " + variable.substr(0, equals + 1) + shellQuoted(variable.substr(equals + 1));
    }
    struct Case {
        const char* name;
        std::string environment;
        std::string expected;
        bool utf8;
    };
    const Case cases[] = {
        {"LANG=C", "LC_ALL= LANG=C", "Gr\u00E4fin Wei\u00DF", true},
        {"LANG=de_DE.ISO-8859-15", "LC_ALL=" + latin9, "Gr\344fin Wei\xDF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path bytes = dir / "bytes";
        const std::filesystem::path go = dir / "go";
        std::filesystem::remove(bytes);
        std::filesystem::remove(go);
        // The program starts once the pane's output is recorded. Its day is
        // given as --date, nothing preloaded: in a sanitized build the leak
        // checker looks up the C library's allocation for LOCPATH at exit
        // and stats files through a preloaded faketime, whose semaphore may
        // be gone by then, and the run aborts (seen under load).
        const std::string call = c.environment + " " + directCall() + " --date=" + std::string(fakeNow).substr(0, 10);
        TmuxPane pane(80, 25, "while [ ! -e go ]; do sleep 0.02; done; " + call + "; echo \"rc=$?\"; exec sleep 600",
                      dir.path());
        (void)pane.tmux({"pipe-pane", "-o", "cat >> " + shellQuoted(bytes.string())});
        std::ofstream(go).put('\n');
        ASSERT_TRUE(pane.waitFor([](const std::string& screen) {
            return screen.find("Geburtstag") != std::string::npos;
        })) << pane.history();
        pane.sendKeys({"x"});
        ASSERT_TRUE(pane.waitForExit()) << pane.history();
        EXPECT_EQ(pane.exitStatus(), 0);
        const std::string written = readFile(bytes);
        EXPECT_NE(written.find(c.expected), std::string::npos) << written;
        EXPECT_NE(written.find("\x1b["), std::string::npos) << "the terminal form, painted with escape sequences";
        if (!c.utf8) {
            EXPECT_EQ(written.find('\xC3'), std::string::npos) << "no UTF-8";
        }
    }
}

}  // namespace
}  // namespace zwrk::e2e
