// SPDX-License-Identifier: MIT
// The harness itself: a pane leaves nothing behind, whether its program
// has ended or still runs when the test is over.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

TEST(Harness, APaneTakesItsServerAndItsSocketWithIt) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"its program has ended", "echo done; echo rc=0"},
        {"its program still runs", "sleep 60"},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string socket;
        int server = -1;
        {
            TmuxPane pane(80, 25, c.script, dir.path());
            socket = pane.query("#{socket_path}");
            server = std::stoi("0" + pane.query("#{pid}"));
            ASSERT_TRUE(std::filesystem::exists(socket)) << socket;
            ASSERT_GT(server, 0);
        }
        EXPECT_TRUE(processEnded(server)) << "the tmux server " << server << " still runs";
        EXPECT_FALSE(std::filesystem::exists(socket)) << socket;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
    }
}

}  // namespace
}  // namespace zwrk::e2e
