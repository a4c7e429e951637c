// SPDX-License-Identifier: MIT
// What a sync leaves for the next one: its text, read back only whole, and
// its file, replaced whole and kept for the user alone.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "caldav/state_file.hpp"
#include "caldav/sync_state.hpp"

namespace zwrk::caldav {
namespace {

// Covers the saved state at two levels: stateText and parseState turn a SyncState into text and
// back, saveState and loadState do the same through a file. The tests of both levels start from
// sample(), whose entries cover a known ETag, an unknown one and a weak one. A text or file that
// is not one whole state gives an empty optional, the same as a missing file. The file tests share
// a fixture that points HOME at a fresh folder and puts the environment back afterwards.
SyncState sample() {
    SyncState state;
    state.calendar = "https://cloud.example.org/dav/anna/geb/";
    state.events["zwrk-birthdays-1@zettelwerk.invalid"] = {"\"a1\"", 0x0123456789ABCDEFU, ""};
    // Here the ETag is unknown and the third field holds the one that was replaced. Its blanks
    // must survive, as the fields of a line are parted by tabs.
    state.events["zwrk-birthdays-2@zettelwerk.invalid"] = {"", 2, "\"b7 with a blank\""};
    state.events["zwrk-birthdays-3@zettelwerk.invalid"] = {"W/\"weak\"", 3, ""};
    return state;
}

TEST(SyncState, ReadsBackWhatItWrote) {
    for (const bool follow : {true, false}) {
        SyncState state = sample();
        state.etagsFollowChanges = follow;
        EXPECT_EQ(parseState(stateText(state)), state);
    }
    SyncState timed = sample();
    // Each of the two times may be missing by itself. The next case has a time of zero, which must
    // come back as zero and not as missing.
    timed.listingTook = {std::chrono::milliseconds(8203), std::nullopt};
    EXPECT_EQ(parseState(stateText(timed)), timed);
    timed.listingTook = {std::chrono::milliseconds(0), std::chrono::milliseconds(36417)};
    EXPECT_EQ(parseState(stateText(timed)), timed);
    // A calendar without events still makes a whole state, with an end line that counts 0.
    SyncState empty;
    empty.calendar = "http://127.0.0.1:5232/anna/geb/";
    EXPECT_EQ(parseState(stateText(empty)), empty);
}

TEST(SyncState, AnythingButOneWholeStateOfThisVersionIsNone) {
    const std::string text = stateText(sample());
    // Cut anywhere: no part of a state passes for one.
    for (std::size_t size = 0; size < text.size(); ++size) EXPECT_FALSE(parseState(text.substr(0, size))) << size;
    // A byte changed anywhere.
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        // Flipping the lowest bit gives a different byte at every place. A tab becomes a
        // backspace, a line feed a vertical tab and the digit 1 a 0, so separators, counts and
        // hash digits are hit too.
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_FALSE(parseState(changed)) << at;
    }
    // Well formed, with its hash made right, but not ours: another version,
    // a second entry of one UID, a UID not of ours, a field with a control
    // byte, a wrong count.
    const auto rehashed = [](std::string body, std::size_t count) {
        // Builds the closing line by hand: the word end, the count, and the hash of all text
        // before it in sixteen small hex digits. With the hash right, a row is turned down for
        // what it says and not for a damaged byte.
        std::ostringstream hash;
        hash << std::hex;
        // The width holds for the next output only, while hex and the fill character stay set.
        hash.width(16);
        hash.fill('0');
        hash << textHash(body);
        return body + "end\t" + std::to_string(count) + "\t" + hash.str() + "\n";
    };
    const std::string head = "zwrk-birthdays sync state 1\ncalendar\thttps://x/\netags\tfollow\nlisting\t-\t-\n";
    // After the UID come the ETag, the hash of our text and the replaced ETag, with - for one that
    // is not known. That is why a field with nothing in it is refused below.
    const std::string event = "event\tzwrk-birthdays-1@x\t\"1\"\t0000000000000001\t-\n";
    // The unchanged pieces have to pass first; otherwise a mistake in head or rehashed would make
    // the rows below succeed for the wrong reason.
    ASSERT_TRUE(parseState(rehashed(head + event, 1)));
    const struct {
        const char* why;
        std::string text;
    } rows[] = {
        {"another version", rehashed("zwrk-birthdays sync state 2" + head.substr(head.find('\n')) + event, 1)},
        {"no calendar", rehashed("zwrk-birthdays sync state 1\netags\tfollow\nlisting\t-\t-\n" + event, 1)},
        {"another word for the ETags",
         rehashed("zwrk-birthdays sync state 1\ncalendar\thttps://x/\netags\tmaybe\nlisting\t-\t-\n", 0)},
        {"no listing times", rehashed("zwrk-birthdays sync state 1\ncalendar\thttps://x/\netags\tfollow\n" + event, 1)},
        {"a listing time that is no number",
         rehashed("zwrk-birthdays sync state 1\ncalendar\thttps://x/\netags\tfollow\nlisting\t12s\t-\n" + event, 1)},
        {"a listing time below zero",
         rehashed("zwrk-birthdays sync state 1\ncalendar\thttps://x/\netags\tfollow\nlisting\t-\t-5\n" + event, 1)},
        {"one UID twice", rehashed(head + event + event, 2)},
        {"a UID not of ours", rehashed(head + "event\tparty-1\t\"1\"\t0000000000000001\t-\n", 1)},
        {"a control byte in an ETag",
         rehashed(head + "event\tzwrk-birthdays-1@x\t\"1\x1B\"\t0000000000000001\t-\n", 1)},
        {"a field missing", rehashed(head + "event\tzwrk-birthdays-1@x\t\"1\"\t0000000000000001\n", 1)},
        {"an empty field", rehashed(head + "event\tzwrk-birthdays-1@x\t\t0000000000000001\t-\n", 1)},
        {"a short hash", rehashed(head + "event\tzwrk-birthdays-1@x\t\"1\"\t1\t-\n", 1)},
        {"capitals in a hash", rehashed(head + "event\tzwrk-birthdays-1@x\t\"1\"\t000000000000000A\t-\n", 1)},
        {"a line of another kind", rehashed(head + "name\tzwrk-birthdays-1@x\t\"1\"\t0000000000000001\t-\n", 1)},
        {"the wrong count", rehashed(head + event, 2)},
        {"an empty file", ""},
    };
    for (const auto& row : rows) EXPECT_FALSE(parseState(row.text)) << row.why;
}

TEST(SyncState, OurTextsHashLeavesOutTheMomentOfTheExportOnly) {
    const std::string text =
        "BEGIN:VEVENT\r\nUID:zwrk-birthdays-1@x\r\nDTSTAMP:20261224T000000Z\r\nSUMMARY:Geburtstag: "
        "Anna\r\nEND:VEVENT\r\n";
    std::string later = text;
    // Both stamps are sixteen characters long, so the rest of the text keeps its place.
    later.replace(later.find("20261224T000000Z"), 16, "20270101T080000Z");
    EXPECT_EQ(ourTextHash(text), ourTextHash(later));
    std::string renamed = text;
    renamed.replace(renamed.find("Anna"), 4, "Anne");
    EXPECT_NE(ourTextHash(text), ourTextHash(renamed));
    // A folded line means the same in iCalendar, yet the hash differs: it is taken over the bytes
    // and not over the unfolded content.
    std::string folded = text;
    folded.replace(folded.find("Anna"), 4, "An\r\n na");
    EXPECT_NE(ourTextHash(text), ourTextHash(folded));
    EXPECT_NE(ourTextHash(text), ourTextHash(text.substr(0, text.size() - 2)));
    // Without a DTSTAMP line there is nothing to leave out, so the plain hash comes back.
    EXPECT_EQ(ourTextHash("SUMMARY:x"), textHash("SUMMARY:x"));
}

// A state folder of the test's own, and the environment pointed at it.
class StateFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/zwrk-state-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root_ = name;
        const char* state = std::getenv("XDG_STATE_HOME");
        const char* home = std::getenv("HOME");
        // Copied before the setenv calls below, which may invalidate the pointers from getenv. An
        // empty optional marks a variable that was not set, so that TearDown unsets it again
        // instead of leaving it empty.
        saved_ = {state != nullptr ? std::optional<std::string>(state) : std::nullopt,
                  home != nullptr ? std::optional<std::string>(home) : std::nullopt};
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
        // Only home itself is made here. The folders below it are left to saveState, whose modes
        // the first test checks.
        std::filesystem::create_directory(root_ / "home");
    }
    void TearDown() override {
        // remove_all needs write access to the root to empty it, so the owner's rights are added
        // back first.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(root_);
        for (const auto& [name, value] :
             {std::pair{"XDG_STATE_HOME", saved_.first}, std::pair{"HOME", saved_.second}}) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // lstat looks at a link itself and not at its target. The mask keeps the permission, set-id
    // and sticky bits and drops the file type.
    static unsigned modeOf(const std::filesystem::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }
    static std::string contentOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path root_;
    std::pair<std::optional<std::string>, std::optional<std::string>> saved_;
};

TEST_F(StateFile, LivesInTheUsersStateFolderForTheUserAlone) {
    // The user name in this URL, and the capitals, the port 443 and the missing last slash of the
    // next one, make no difference to the hash in the file name.
    const CollectionUrl collection =
        std::get<CollectionUrl>(checkCollectionUrl("https://anna@cloud.example.org/dav/geb/", false));
    const std::string path = stateFilePath(collection);
    EXPECT_EQ(path, (root_ / "home/.local/state/zwrk-birthdays/sync-").string() + calendarHash(collection) + ".state");
    // Every spelling of the calendar's URL names one file.
    EXPECT_EQ(
        stateFilePath(std::get<CollectionUrl>(checkCollectionUrl("https://CLOUD.example.org:443/dav/geb", false))),
        path);
    EXPECT_NE(stateFilePath(std::get<CollectionUrl>(checkCollectionUrl("https://cloud.example.org/dav/other/", false))),
              path);
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    EXPECT_EQ(stateFilePath(collection),
              (root_ / "state/zwrk-birthdays/sync-").string() + calendarHash(collection) + ".state");
    // A relative one is no state folder.
    ::setenv("XDG_STATE_HOME", "state", 1);
    // The relative value is passed over and HOME decides again, which gives the path from before
    // XDG_STATE_HOME was set.
    EXPECT_EQ(stateFilePath(collection), path);

    // As a login's usual umask leaves it.
    const mode_t before = ::umask(022);
    // This umask alone would let through 0755 for folders and 0644 for files, so the stricter
    // modes checked below come from saveState.
    EXPECT_EQ(saveState(path, sample()), std::nullopt);
    ::umask(before);
    EXPECT_EQ(loadState(path), sample());
    for (const char* folder : {"home/.local", "home/.local/state", "home/.local/state/zwrk-birthdays"})
        EXPECT_EQ(modeOf(root_ / folder), 0700U) << folder;
    EXPECT_EQ(modeOf(path), 0600U);
    EXPECT_EQ(std::filesystem::directory_iterator(root_ / "home/.local/state/zwrk-birthdays")->path(), path);
}

TEST_F(StateFile, IsReplacedWholeOrNotAtAll) {
    const std::filesystem::path folder = root_ / "home/.local/state/zwrk-birthdays";
    const std::string path = (folder / "sync-0123456789abcdef.state").string();
    ASSERT_EQ(saveState(path, sample()), std::nullopt);
    // What a run killed before its rename left beside it is replaced.
    std::ofstream(folder / ".sync-0123456789abcdef.state.new") << "half a st";
    // One event fewer than sample(), so that the two states can be told apart: below, sample() is
    // the state whose write fails and next the one that must still be there.
    SyncState next = sample();
    next.events.erase(next.events.begin());
    ASSERT_EQ(saveState(path, next), std::nullopt);
    EXPECT_EQ(loadState(path), next);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // A write that fails half-way (a disk that is full, here a limit on the
    // size of a file): the old state stays whole, nothing is left beside it,
    // and the line says where and why.
    const std::string longer = stateText(sample());
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The write gets through half of the text and then fails. Only the soft limit is lowered, as a
    // process may raise it again up to the hard limit.
    const struct rlimit small = {static_cast<rlim_t>(longer.size() / 2), limit.rlim_max};
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write returns an error that saveState can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto problem = saveState(path, sample());
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(problem);
    // The literal is split after an escape because a hex escape takes in every hex digit that
    // follows: the c of the last piece would otherwise join the A4 before it.
    EXPECT_EQ(*problem,
              "der Stand des Abgleichs l\xC3\xA4"
              "sst sich nicht speichern: " +
                  path +
                  ": Datei zu gro\xC3\x9F"
                  "; der n\xC3\xA4"
                  "chste Lauf liest alle Termine wieder");
    EXPECT_EQ(loadState(path), next);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // A folder that cannot be made: a file in its place.
    const std::string nowhere =
        (root_ / "home/.local/state/zwrk-birthdays/sync-0123456789abcdef.state/x/sync.state").string();
    const auto noFolder = saveState(nowhere, sample());
    ASSERT_TRUE(noFolder);
    // A plain file stands where a folder is needed, so the folder x below it cannot be made, and
    // the message has to name that place.
    EXPECT_NE(noFolder->find(path), std::string::npos) << *noFolder;
}

TEST_F(StateFile, OneThatCannotBeReadIsNone) {
    const std::filesystem::path folder = root_ / "state";
    std::filesystem::create_directory(folder);
    const std::string good = stateText(sample());
    std::ofstream(folder / "cut.state") << good.substr(0, good.size() / 2);
    std::ofstream(folder / "empty.state");
    std::filesystem::create_directory(folder / "folder.state");
    // The link leads to a whole and valid state, so it is the link itself that is turned down. It
    // may be made before its target exists.
    std::filesystem::create_symlink(folder / "good.state", folder / "link.state");
    std::ofstream(folder / "good.state") << good;
    ::mkfifo((folder / "fifo.state").c_str(), 0600);
    std::ofstream(folder / "large.state") << std::string(17 * 1024 * 1024, 'x');
    EXPECT_EQ(loadState((folder / "good.state").string()), sample());
    // The fifo has no writer, and a plain blocking open for reading would wait for one without
    // end. That the loop gets past it is part of the check.
    for (const char* name :
         {"missing.state", "cut.state", "empty.state", "folder.state", "link.state", "fifo.state", "large.state"})
        EXPECT_EQ(loadState((folder / name).string()), std::nullopt) << name;
}

}  // namespace
}  // namespace zwrk::caldav
