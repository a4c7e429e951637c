// SPDX-License-Identifier: MIT
// The real binary loads only what its mode needs: the screen and the plain
// form none of the integration libraries, --ics and --notify theirs, and a
// mode whose library is missing (a folder without it, or a library without
// its functions) ends with the German line that names the package and 69,
// while the reminder itself still works.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/exit_codes.hpp"
#include "harness.hpp"
#include "pty_program.hpp"
#include "sample.hpp"
#include "support/child_process.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace zwrk::e2e {
namespace {

namespace fs = std::filesystem;

// The sonames of the libraries the modes open, and of what they pull in.
const std::regex integrationLibrary(
    R"((libical|libicu|libnotify|libglib|libgobject|libgio|libgdk_pixbuf|libcurl|libxml2)[^ /]*\.so)");

testing::ChildEnd runBinary(const std::vector<std::string>& arguments, const fs::path& dir,
                            const std::vector<std::string>& extra = {}, const std::function<int()>& beforeExec = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZWRK_LIBRARY_DIR=", 17) != 0 && std::strncmp(*e, "LD_DEBUG", 8) != 0)
            env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = {binary()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing::runProgram(argv, dir.string(), env, {}, beforeExec);
}

std::string readelf(const std::string& option) {
    const testing::ChildEnd end = testing::runProgram({"readelf", option, "-W", binary()}, ".", {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    return end.out;
}

TEST(Loading, TheBinaryNeedsOnlyWhatTheScreenNeeds) {
    if (!onPath("readelf")) GTEST_SKIP() << "readelf (binutils) is missing";
    std::set<std::string> needed;
    std::istringstream dynamic(readelf("-d"));
    const std::regex shared(R"(\(NEEDED\).*Shared library: \[(.*)\])");
    for (std::string line; std::getline(dynamic, line);)
        if (std::smatch m; std::regex_search(line, m, shared)) needed.insert(m[1]);
    std::set<std::string> unexpected;
    for (const std::string& name : needed) {
        // The dynamic loader itself is named where the static unwinder asks it for frame tables.
        if (name == "libc.so.6" || name.starts_with("ld-linux")) continue;
        // The sanitizers' runtimes and the C++ runtime they need.
        if (ZWRK_SANITIZED && std::regex_search(name, std::regex("^lib(asan|ubsan|stdc\\+\\+|gcc_s)\\.so"))) continue;
        unexpected.insert(name);
    }
    EXPECT_TRUE(unexpected.empty()) << "NEEDED also lists " << *unexpected.begin();
    EXPECT_TRUE(needed.contains("libc.so.6"));
}

// An exported definition would be what the opened library binds its own
// calls to.
TEST(Loading, TheBinaryExportsNoneOfTheLibrariesFunctions) {
    if (!onPath("readelf")) GTEST_SKIP() << "readelf (binutils) is missing";
    std::istringstream symbols(readelf("--dyn-syms"));
    const std::regex defined(R"(^\s*\d+:\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+\s+(\d+|ABS)\s+(\S+))");
    for (std::string line; std::getline(symbols, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, defined)) continue;
        const std::string name = m[2];
        EXPECT_FALSE(std::regex_search(name, std::regex("^(ical|notify_|g_|curl_|xml)"))) << line;
    }
}

TEST(Loading, APlainRunLoadsNoIntegrationLibraryAndTheExportLoadsLibical) {
    const testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    const testing::ChildEnd plain = runBinary({"--date", "2026-06-15"}, dir.path(), {"LD_DEBUG=files"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("Geburtstag"), std::string::npos);
    EXPECT_NE(plain.err.find("file=libc.so.6"), std::string::npos) << "LD_DEBUG shows nothing here";
    std::smatch found;
    EXPECT_FALSE(std::regex_search(plain.err, found, integrationLibrary)) << found.str();

    const testing::ChildEnd ics = runBinary({"--ics"}, dir.path(), {"LD_DEBUG=files"});
    ASSERT_EQ(ics.exitCode, 0) << ics.err;
    EXPECT_TRUE(std::regex_search(ics.err, std::regex("file=libical\\.so\\.3 \\[0\\]; +dynamically loaded by")))
        << ics.err.substr(0, 2000);
}

// The screen form, read from the process while it waits for its key.
TEST(Loading, TheScreenAtItsKeyWaitHasNoIntegrationLibraryMapped) {
    const testing::TempDir dir;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const auto day = static_cast<std::uint8_t>(today.tm_mday);
    const auto month = static_cast<std::uint8_t>(today.tm_mon + 1);
    testing::writeDatabase(dir / "zwrk1_2.dat",
                           {{"Heute", "Geboren", day, month, 1980, 1}, {"Auch", "Heute", day, month, 1990, 1}});
    PtyProgram program(dir.path());
    ASSERT_TRUE(program.waitForOutput("Geburtstag")) << program.output();
    ASSERT_TRUE(program.waitUntilWaiting());
    std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(mapped.find("libc.so.6"), std::string::npos);
    std::smatch found;
    EXPECT_FALSE(std::regex_search(mapped, found, integrationLibrary)) << found.str();
    program.type("x");
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode, 0);
}

struct MissingCase {
    const char* mode;
    const char* soname;
    const char* withoutLibrary;   // the line when the library is not there
    const char* withoutFunction;  // the line when it lacks the first function looked up
};

const MissingCase missingCases[] = {
    {"--ics", "libical.so.3",
     "zwrk-birthdays: Bibliothek libical.so.3 nicht gefunden; bitte das Paket libical3 installieren\n",
     "zwrk-birthdays: der Bibliothek libical.so.3 fehlt die Funktion icalcomponent_new_vcalendar; bitte das Paket "
     "libical3 aktualisieren\n"},
    {"--notify", "libnotify.so.4",
     "zwrk-birthdays: Bibliothek libnotify.so.4 nicht gefunden; bitte das Paket libnotify4 installieren\n",
     "zwrk-birthdays: der Bibliothek libnotify.so.4 fehlt die Funktion notify_init; bitte das Paket libnotify4 "
     "aktualisieren\n"},
};

// A test points the loaders at a folder of its own; there the libraries
// are missing, or stand-ins without their functions.
TEST(Loading, AModeWhoseLibraryIsMissingSaysWhichPackageToInstall) {
    const testing::TempDir data;
    testing::writeDatabase(data / "zwrk1_2.dat", weekOfBirthdays());
    const testing::TempDir empty;
    const testing::TempDir stale;
    for (const MissingCase& c : missingCases) fs::copy_file(ZWRK_EMPTY_LIBRARY, stale / c.soname);

    for (const MissingCase& c : missingCases) {
        for (const auto& [folder, line] : {std::pair{&empty, c.withoutLibrary}, std::pair{&stale, c.withoutFunction}}) {
            SCOPED_TRACE(std::string(c.mode) + " with " + folder->path().string());
            const testing::ChildEnd end = runBinary({c.mode, "--date", "2026-06-15"}, data.path(),
                                                    {"ZWRK_LIBRARY_DIR=" + folder->path().string()});
            EXPECT_EQ(end.exitCode, exitUnavailable);
            EXPECT_EQ(end.err, line);
            EXPECT_EQ(end.out, "");
        }
    }
    // The reminder itself needs none of them.
    const testing::ChildEnd plain =
        runBinary({"--date", "2026-06-15"}, data.path(), {"ZWRK_LIBRARY_DIR=" + empty.path().string()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("Heute, am Montag"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.err, "");
}

// With the folder that really holds them, the same knob finds the
// libraries: it is the folder alone that made them missing.
TEST(Loading, TheLoadersFindTheLibrariesInTheFolderTheyArePointedAt) {
    const testing::TempDir data;
    testing::writeDatabase(data / "zwrk1_2.dat", weekOfBirthdays());
    const fs::path real = fs::canonical(ZWRK_ICAL_LIBRARY).parent_path();
    const testing::ChildEnd end = runBinary({"--ics"}, data.path(), {"ZWRK_LIBRARY_DIR=" + real.string()});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_NE(end.out.find("BEGIN:VCALENDAR"), std::string::npos);
}

// A library that is there but does not fit into the memory left (ulimit -v)
// is no missing library: the run ends with the memory line and 70. The
// lowest limit under which the reminder itself runs is found by halving;
// there --ics cannot map libical and the libraries it needs, and on the
// way up to what --ics needs every run ends with its calendar or that line.
TEST(Loading, ALibraryThatDoesNotFitIntoMemoryGivesTheMemoryLine) {
    if (ZWRK_SANITIZED) GTEST_SKIP() << "a sanitized build cannot run under ulimit -v";
    const testing::TempDir data;
    testing::writeDatabase(data / "zwrk1_2.dat", weekOfBirthdays());
    const auto within = [&](long kib, const std::vector<std::string>& arguments) {
        return runBinary(arguments, data.path(), {}, [kib] {
            const rlimit limit{static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
            return ::setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 126;
        });
    };
    const std::string outOfMemory = "zwrk-birthdays: Der Arbeitsspeicher reicht nicht aus.\n";
    // A limit under which both run, found by doubling (KiB): what a
    // library takes differs from one machine to the next.
    long enough = 1 << 14;
    while (within(enough, {"--ics"}).exitCode != 0) {
        ASSERT_LT(enough, 1L << 30) << "--ics never ran under a limit";
        enough *= 2;
    }
    ASSERT_EQ(within(enough, {"--date", "2026-06-15"}).exitCode, 0);
    const long icsRuns = enough;
    long tooLittle = 256;
    while (enough - tooLittle > 64) {
        const long limit = (enough + tooLittle) / 2;
        (within(limit, {"--date", "2026-06-15"}).exitCode == 0 ? enough : tooLittle) = limit;
    }
    const testing::ChildEnd ics = within(enough, {"--ics"});
    EXPECT_EQ(ics.exitCode, exitInternalError) << "at " << enough << " KiB: " << ics.err;
    EXPECT_EQ(ics.err, outOfMemory) << "at " << enough << " KiB";
    EXPECT_EQ(ics.out, "");
    long icsEnough = icsRuns;
    while (icsEnough - enough > 64 && !HasFailure()) {
        const long limit = (icsEnough + enough) / 2;
        const testing::ChildEnd run = within(limit, {"--ics"});
        EXPECT_EQ(run.signal, 0) << "at " << limit << " KiB";
        if (run.exitCode == 0) {
            icsEnough = limit;
        } else {
            EXPECT_EQ(run.exitCode, exitInternalError) << "at " << limit << " KiB: " << run.err;
            EXPECT_EQ(run.err, outOfMemory) << "at " << limit << " KiB";
            enough = limit;
        }
    }
}

}  // namespace
}  // namespace zwrk::e2e
