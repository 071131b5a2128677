// The real program, started twice on one data folder: what the first session
// banked and the sound switches are there for the second.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/Identity.h"
#include "engine/GameServices.h"
#include "engine/KeyValueStore.h"
#include "engine/Platform.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "tests/common/EngineFakes.h"

namespace {

// Runs the built game through the shell on a temporary data folder and judges it by its exit
// status, its messages and the files it leaves. Most tests prepare the folder, let the game play
// with a fixed seed, then open the store to see what was banked. A store object holds its folder
// while it lives, so it has to be gone before the game starts; only the test of a second copy
// keeps one open, to make the game refuse. Stored files are also parsed and serialised directly,
// to pin their exact format.
int RunGame(const std::filesystem::path& dataDir, int seed) {
    // BRIMLET_BINARY is a string set by the build. The quotes keep a folder name with spaces
    // together as one argument.
    const std::string command = std::string(BRIMLET_BINARY) + " --headless --autoplay --runs 2 --quiet --seed " +
                                std::to_string(seed) + " --data-dir '" + dataDir.string() + "' > /dev/null";
    // This is the raw status from the system call: 0 is a normal exit with code 0, but other
    // values are not the exit code itself.
    return std::system(command.c_str());
}

TEST(AppRestart, GoldRecordsAndSoundSwitchesSurviveARestart) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    const auto storeFile = dir / brimlet::kStoreConfig.fileName;
    {
        // The block closes the store before the game starts. Were it still open, the game would
        // find the folder held and exit with 3.
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        store.Set(brimlet::SoundManager::kBgmKey, 1);
        store.Set(brimlet::SoundManager::kSfxKey, 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 1), 0);
    // Declared outside the block because they are the baseline for the second session, after this
    // store is closed.
    int32_t goldAfterFirst = 0, bestAfterFirst = 0;
    {
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        goldAfterFirst = store.Get(brimlet::User::kGoldKey, 0);
        bestAfterFirst = store.Get(brimlet::User::kBestScoreKey, 0);
        EXPECT_GE(goldAfterFirst, 40) << "two runs pay at least 20 each";
        EXPECT_EQ(store.Get(brimlet::SoundManager::kBgmKey, 0), 1);
        EXPECT_EQ(store.Get(brimlet::SoundManager::kSfxKey, 0), 1);
    }
    // Another seed makes the second session play different runs, while the folder stays the same.
    ASSERT_EQ(RunGame(dir.Path(), 2), 0);
    engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
    // If the first session left 55 gold, at least 95 must be there now; a session that started
    // again from 0 could fall short of that.
    EXPECT_GE(store.Get(brimlet::User::kGoldKey, 0), goldAfterFirst + 40) << "the second session adds to the first";
    // The best score may stay the same when the second session does worse, but it must not drop.
    EXPECT_GE(store.Get(brimlet::User::kBestScoreKey, 0), bestAfterFirst);
    EXPECT_EQ(store.Get(brimlet::SoundManager::kBgmKey, 0), 1);
}

// Reads the bytes unchanged, so the result can be compared exactly. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files exactly as players' machines hold them (written by earlier builds of
// the game): whatever the engine's configuration becomes, these must load.
const std::string kPlayersStore = "brimlet-store 1\nBGM=1\nGold=120\nSFX=1\nend 3 76cb4347\n";
const std::string kPlayersBoard = "brimlet-leaderboard 1\nBrimlet\t870\t2026-11-30\tAri\n";

TEST(AppStoredFiles, APlayersExistingProfileAndBoardLoadAndAreWrittenBackAlike) {
    std::string why;
    // The text is first checked in memory, so a change of format shows up here with its reason,
    // before the whole game is involved.
    const auto values = engine::KeyValueStore::Parse(kPlayersStore, brimlet::kStoreConfig.header, why);
    ASSERT_TRUE(values) << why;
    // Writing the parsed values back must give the same bytes, including the order of the keys and
    // the closing line.
    EXPECT_EQ(engine::KeyValueStore::Serialise(*values, brimlet::kStoreConfig.header), kPlayersStore);
    std::map<std::string, std::vector<engine::LeaderboardEntry>> boards;
    ASSERT_TRUE(engine::LocalGameServices::Parse(kPlayersBoard, brimlet::kLeaderboardHeader, boards, why)) << why;
    EXPECT_EQ(engine::LocalGameServices::Serialise(boards, brimlet::kLeaderboardHeader), kPlayersBoard);

    // The game plays on from them: the gold is added to, the board kept.
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    { std::ofstream(dir / brimlet::kStoreConfig.fileName, std::ios::binary) << kPlayersStore; }
    { std::ofstream(dir / brimlet::kLeaderboardFileName, std::ios::binary) << kPlayersBoard; }
    // The streams above stand in blocks of their own so that both files are flushed and closed
    // before the game reads them.
    ASSERT_EQ(RunGame(dir.Path(), 3), 0);
    engine::KeyValueStore store(dir / brimlet::kStoreConfig.fileName, brimlet::kStoreConfig);
    EXPECT_TRUE(store.LoadProblem().empty()) << store.LoadProblem();
    EXPECT_GE(store.Get(brimlet::User::kGoldKey, 0), 120 + 40) << "two runs pay at least 20 each, on top of the player's gold";
    // The match is tied to position 0: the header must still open the file after the game has
    // rewritten it.
    EXPECT_EQ(ReadFile(dir / "store.txt").rfind("brimlet-store 1\n", 0), 0u);
    // The old entry may stand anywhere, since the new runs can add lines around it.
    EXPECT_NE(ReadFile(dir / "leaderboard.txt").find("Brimlet\t870\t2026-11-30\tAri\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "store.txt.damaged-1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "leaderboard.txt.damaged-1"));
}

TEST(AppStoredFiles, TheProfileStaysInTheGamesDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. After that the
    // pointer serves only to tell whether the variable was set.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(engine::KeyValueStore::DefaultFile(brimlet::kStoreConfig), std::filesystem::path("/data/brimlet/store.txt"));
    // The environment belongs to the whole process and is inherited by the games started from
    // here, so it is put back. A variable that was unset is removed again, not set to empty.
    if (saved) {
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

// The real program on data folders whose files are not what they seem: it
// says what is wrong, plays on (in memory where it must) and never aborts.
struct OddPath {
    const char* name;
    const char* file;  // in the data folder
    // Receives the full path of the file and creates the odd thing there, before the game is
    // started.
    std::function<void(const std::filesystem::path&)> make;
    const char* said;  // on stderr
};

class AppOddPaths : public ::testing::TestWithParam<OddPath> {};

int RunGameCapturing(const std::filesystem::path& dataDir, const std::filesystem::path& errors) {
    const std::string command = std::string(BRIMLET_BINARY) + " --headless --autoplay --runs 1 --quiet --seed 4 --data-dir '" +
                                dataDir.string() + "' > /dev/null 2> '" + errors.string() + "'";
    const int status = std::system(command.c_str());
    // A normal exit gives its own code and a signal gives 128 plus its number, as shells do: an
    // abort, signal 6, becomes 134 and cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_P(AppOddPaths, AreReportedAndTheGamePlaysOn) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    // The game gets a subfolder, so errors.txt lies outside the data it looks at.
    const std::filesystem::path data = dir / "data";
    std::filesystem::create_directories(data);
    GetParam().make(data / GetParam().file);
    // symlink_status looks at the link itself and does not follow it, so the device row compares a
    // link with a link.
    const auto typeBefore = std::filesystem::symlink_status(data / GetParam().file).type();
    EXPECT_EQ(RunGameCapturing(data, dir / "errors.txt"), 0) << ReadFile(dir / "errors.txt");
    EXPECT_NE(ReadFile(dir / "errors.txt").find(GetParam().said), std::string::npos) << ReadFile(dir / "errors.txt");
    // The type must be unchanged: the game may play on in memory, but it must not replace the
    // player's folder, pipe or link with a new file.
    EXPECT_EQ(std::filesystem::symlink_status(data / GetParam().file).type(), typeBefore);
}

// Several rows would stop a plain read from ever finishing: opening a pipe waits for a writer, and
// /dev/zero has no end. The huge store is 3 << 20, or 3145728, bytes of the digit 7. The last
// argument names each test after its row, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    App, AppOddPaths,
    ::testing::Values(
        OddPath{"StoreIsAFolder", "store.txt", [](const auto& p) { std::filesystem::create_directories(p); }, "a folder"},
        OddPath{"StoreIsAPipe", "store.txt", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a pipe"},
        OddPath{"StoreIsADevice", "store.txt", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
                "a device"},
        OddPath{"BoardIsAFolder", "leaderboard.txt", [](const auto& p) { std::filesystem::create_directories(p); },
                "a folder"},
        OddPath{"BoardIsAPipe", "leaderboard.txt", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                "a pipe"},
        OddPath{"HugeStore", "store.txt",
                [](const auto& p) { std::ofstream(p, std::ios::binary) << std::string(3 << 20, '7'); }, "bytes"}),
    [](const ::testing::TestParamInfo<OddPath>& p) { return std::string(p.param.name); });

TEST(AppStoredFiles, AStoreReachedThroughALinkIsWrittenThroughIt) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    std::filesystem::create_directories(dir / "data");
    { std::ofstream(dir / "kept.txt", std::ios::binary) << kPlayersStore; }
    std::filesystem::create_symlink(dir / "kept.txt", dir / "data" / "store.txt");
    ASSERT_EQ(RunGame(dir / "data", 5), 0);
    // Saving by renaming a new file over store.txt would replace the link with a plain file, and
    // the target would keep its old gold.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "data" / "store.txt"));
    // Opens the target directly, so the gold read here cannot come from a file put in the link's
    // place.
    engine::KeyValueStore store(dir / "kept.txt", brimlet::kStoreConfig);
    EXPECT_GE(store.Get(brimlet::User::kGoldKey, 0), 120 + 40) << "the runs were banked in the link's target";
}

TEST(AppStoredFiles, ASecondCopyOnTheSameFolderSaysSoAndLeavesTheFirstsProfile) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    { std::ofstream(dir / "store.txt", std::ios::binary) << kPlayersStore; }
    // The first copy is a store holding the folder, as a running game does.
    engine::KeyValueStore first(dir / "store.txt", brimlet::kStoreConfig);
    // Everything below rests on this store having the folder; otherwise the game would have no
    // reason to refuse.
    ASSERT_FALSE(first.HeldElsewhere());
    // The code 3 sets this refusal apart from a normal end, which gives 0.
    EXPECT_EQ(RunGameCapturing(dir.Path(), dir / "errors.txt"), 3);
    EXPECT_NE(ReadFile(dir / "errors.txt").find("another copy of the game"), std::string::npos)
        << ReadFile(dir / "errors.txt");
    EXPECT_EQ(ReadFile(dir / "store.txt"), kPlayersStore) << "the second copy wrote nothing";
    // The game has to stop before it creates any board, not just spare the store.
    EXPECT_FALSE(std::filesystem::exists(dir / "leaderboard.txt"));
}

}  // namespace
