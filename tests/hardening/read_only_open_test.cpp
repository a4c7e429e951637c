// SPDX-License-Identifier: MIT
// Every open a whole run makes of the database asks for reading only: the
// descriptors the real file access hands out are looked at as they come.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reminder/run.hpp"
#include "support/dates.hpp"
#include "support/faulty_files.hpp"
#include "support/record_builder.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

TEST(ReadOnlyOpens, EveryOpenOfARunIsForReadingOnly) {
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir(dir.path());
    testing::writeDatabase(
        dir / "zwrk1_2.dat",
        {{"Berta", "Bach", 17, 6, 1984}, {"Carl", "Cohn", 18, 6, 2000}, {"Anna", "Arndt", 1, 1, 1950}});
    // The access mode of every descriptor the real files hand out, looked
    // at as it comes.
    std::size_t opened = 0, writable = 0;
    testing::FaultyFiles files;
    files.observe([&](const testing::FileCall& call) {
        if (call.step != testing::FileStep::open || call.result != database::noError) return;
        const int flags = ::fcntl(call.handle, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY || (flags & O_APPEND) != 0) ++writable;
        ++opened;
    });
    console::ScriptedConsole sc(testing::dateOf(2024, 6, 17));
    ASSERT_EQ(runReminder(sc.console, files), 0);
    EXPECT_EQ(testing::trimmedRow(sc.console.screen(), 2),
              "Heute, am Montag, hat Berta Bach Geburtstag und wird 40 Jahre alt!");
    EXPECT_EQ(opened, 2U + 2U * 3U) << "the check, the count and two reads per record";
    EXPECT_EQ(writable, 0U) << "an open asked for more than reading";
}

}  // namespace
}  // namespace zwrk::reminder
