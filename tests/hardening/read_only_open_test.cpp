// Every open a whole run makes of the database asks for reading only: the
// descriptors the real file access hands out are looked at as they come.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/scripted.hpp"
#include "reminder/run.hpp"
#include "support/dates.hpp"
#include "support/record_builder.hpp"
#include "support/screen_text.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

// The real files, with the access mode of every descriptor noted at its open.
class OpenModes final : public database::FileAccess {
public:
    database::ErrorNumber open(const std::string& name, Handle& handle) override {
        const database::ErrorNumber result = files_.open(name, handle);
        if (result == database::noError) {
            const int flags = ::fcntl(handle, F_GETFL);
            if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY || (flags & O_APPEND) != 0) ++writable;
            ++opened;
        }
        return result;
    }
    database::ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) override {
        return files_.sizeInBytes(handle, size);
    }
    database::ErrorNumber seek(Handle handle, std::uint64_t offset) override { return files_.seek(handle, offset); }
    database::ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) override {
        return files_.read(handle, into, got);
    }
    database::ErrorNumber close(Handle handle) override { return files_.close(handle); }

    std::size_t opened = 0;
    std::size_t writable = 0;

private:
    database::SystemFiles files_;
};

TEST(ReadOnlyOpens, EveryOpenOfARunIsForReadingOnly) {
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir(dir.path());
    testing::writeDatabase(dir / "zwrk1_2.dat", {{"Berta", "Bach", 17, 6, 1984},
                                                 {"Carl", "Cohn", 18, 6, 2000},
                                                 {"Anna", "Arndt", 1, 1, 1950}});
    OpenModes files;
    console::ScriptedConsole sc(testing::dateOf(2024, 6, 17));
    ASSERT_EQ(runReminder(sc.console, files), 0);
    EXPECT_EQ(testing::trimmedRow(sc.console.screen(), 2),
              "Heute, am Montag, hat Berta Bach Geburtstag und wird 40 Jahre alt!");
    EXPECT_EQ(files.opened, 2U + 2U * 3U) << "the check, the count and two reads per record";
    EXPECT_EQ(files.writable, 0U) << "an open asked for more than reading";
}

}  // namespace
}  // namespace zwrk::reminder
