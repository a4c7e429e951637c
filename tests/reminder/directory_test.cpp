// SPDX-License-Identifier: MIT
// -C DIR: the report and exit code for a folder that cannot be entered.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "reminder/directory.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

// Passes errno values straight to directoryFailure, so faults such as EIO or ENOMEM need not be
// provoked on a real folder.
TEST(Directory, EachReasonWithTheExitCodeOfTheOpenItStandsFor) {
    struct Case {
        int systemError;
        const char* reason;
        int exitCode;
    };
    // The four path errors share one exit code and differ only in wording. EXDEV has no wording of
    // its own: its number, 18 on Linux, goes into the text.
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
        const DirectoryFailure failure = directoryFailure("/srv/adressen", c.systemError);
        EXPECT_EQ(failure.message, std::string("zwrk-birthdays: kann nicht in das Verzeichnis \u201E/srv/adressen\u201C "
                                               "wechseln: ") + c.reason + "\n");
        EXPECT_EQ(failure.exitCode, c.exitCode) << c.reason;
    }
}

TEST(Directory, EnteringAFolderIsACd) {
    testing::TempDir dir;
    // The working directory belongs to the whole process, so a change made here would reach later
    // tests. Declared after dir, this guard is destroyed before it.
    testing::ScopedWorkingDir back(std::filesystem::current_path());
    EXPECT_EQ(enterDirectory(dir.path().string(), dir.path().string()), std::nullopt);
    // The system reports the current folder with symbolic links resolved, so the expected path
    // must be canonical too.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
    const auto missing = enterDirectory((dir / "fehlt").string(), (dir / "fehlt").string());
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->exitCode, errorPathNotFound);
    // The failed call must leave the process in the folder entered before.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path())) << "stays where it was";
}

}  // namespace
}  // namespace zwrk::reminder
