// SPDX-License-Identifier: MIT
// -C DIR: the report and exit code for a folder that cannot be entered.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/directory.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::app {
namespace {

// Checks how a chain of folders is entered and what a failed step reports. directoryFailure turns
// an errno value into a StoppedRun with one line of text, a charset and an exit code;
// enterDirectories throws a StoppedRun when a step fails and leaves the process in the last folder
// it reached. The working directory belongs to the whole process, so each test that moves it
// declares a ScopedWorkingDir after its TempDir, which means the guard is destroyed first.
TEST(Directory, EachReasonWithTheExitCodeOfTheOpenItStandsFor) {
    struct Case {
        int systemError;
        const char* reason;
        int exitCode;
    };
    // EXDEV stands for an errno without a text of its own: it falls back to its number, which is
    // 18 on Linux, and to the general exit code.
    const Case cases[] = {
        {ENOENT, "Verzeichnis nicht vorhanden", errorPathNotFound},
        {ENOTDIR, "kein Verzeichnis", errorPathNotFound},
        {ELOOP, "zu viele symbolische Verkn\u00FCpfungen", errorPathNotFound},
        {ENAMETOOLONG, "Name zu lang", errorPathNotFound},
        {EACCES, "Zugriff verweigert", errorAccessDenied},
        {EIO, "Ein-/Ausgabefehler", errorReadFault},
        {ENOMEM, "zu wenig Speicher", errorGeneralFailure},
        {EXDEV, "Systemfehler 18", errorGeneralFailure},
    };
    for (const Case& c : cases) {
        const StoppedRun failure = directoryFailure("/srv/adressen", c.systemError);
        EXPECT_EQ(failure.lines, std::vector<std::string>{std::string("zwrk-birthdays: kann nicht in das Verzeichnis "
                                                                      "\u201E/srv/adressen\u201C wechseln: ") +
                                                          c.reason});
        EXPECT_EQ(failure.charset, StoppedRun::Charset::utf8);
        EXPECT_EQ(failure.exitCode, c.exitCode) << c.reason;
    }
}

// The brackets make it visible that a folder name in a message went through this conversion.
std::string shown(const std::string& folder) { return "<" + folder + ">"; }

TEST(Directory, EachFolderIsACdFromTheOneBefore) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "a" / "b");
    testing::ScopedWorkingDir back(std::filesystem::current_path());
    EXPECT_NO_THROW(enterDirectories({dir.path().string(), "a", "b"}, shown));
    // The system reports the working directory with symbolic links resolved, so the expected path
    // needs canonical() as well.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir / "a" / "b"));
    EXPECT_NO_THROW(enterDirectories({dir.path().string(), "a", "/"}, shown)) << "an absolute one starts anew";
    EXPECT_EQ(std::filesystem::current_path(), "/");

    EXPECT_NO_THROW(enterDirectories({dir.path().string()}, shown));
    try {
        // "b" exists inside "a", so a run that skipped the missing folder would end in a/b and
        // fail the last check of this test.
        enterDirectories({"a", "fehlt", "b"}, shown);
        ADD_FAILURE() << "a missing folder stops the run";
    } catch (const StoppedRun& missing) {
        EXPECT_EQ(missing.exitCode, errorPathNotFound);
        ASSERT_EQ(missing.lines.size(), 1u);
        EXPECT_NE(missing.lines[0].find("\u201E<fehlt>\u201C"), std::string::npos) << "names the step that failed";
    }
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir / "a")) << "stays where it stopped";
}

// Each folder short, the chain longer than any path may be.
TEST(Directory, AChainLongerThanAPathMayBe) {
    testing::TempDir dir;
    testing::DeepFolders deep(dir.path(), 25);
    deep.writeAtBottom("zwrk1_2.dat", "");
    testing::ScopedWorkingDir back(std::filesystem::current_path());
    std::vector<std::string> chain = {dir.path().string()};
    chain.insert(chain.end(), deep.names().begin(), deep.names().end());
    EXPECT_NO_THROW(enterDirectories(chain, shown));
    EXPECT_TRUE(std::filesystem::exists("zwrk1_2.dat")) << "in the deepest folder";
}

}  // namespace
}  // namespace zwrk::app
