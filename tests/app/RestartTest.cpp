// The real program, started twice on one data folder: what the first session
// banked and the sound switches are there for the second.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

int RunGame(const std::filesystem::path& dataDir, int seed) {
    const std::string command = std::string(BRIMLET_BINARY) + " --headless --autoplay --runs 2 --quiet --seed " +
                                std::to_string(seed) + " --data-dir '" + dataDir.string() + "' > /dev/null";
    return std::system(command.c_str());
}

TEST(AppRestart, GoldRecordsAndSoundSwitchesSurviveARestart) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    const auto storeFile = dir / brimlet::kStoreConfig.fileName;
    {
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        store.Set(brimlet::SoundManager::kBgmKey, 1);
        store.Set(brimlet::SoundManager::kSfxKey, 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 1), 0);
    int32_t goldAfterFirst = 0, bestAfterFirst = 0;
    {
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        goldAfterFirst = store.Get(brimlet::User::kGoldKey, 0);
        bestAfterFirst = store.Get(brimlet::User::kBestScoreKey, 0);
        EXPECT_GE(goldAfterFirst, 40) << "two runs pay at least 20 each";
        EXPECT_EQ(store.Get(brimlet::SoundManager::kBgmKey, 0), 1);
        EXPECT_EQ(store.Get(brimlet::SoundManager::kSfxKey, 0), 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 2), 0);
    engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
    EXPECT_GE(store.Get(brimlet::User::kGoldKey, 0), goldAfterFirst + 40) << "the second session adds to the first";
    EXPECT_GE(store.Get(brimlet::User::kBestScoreKey, 0), bestAfterFirst);
    EXPECT_EQ(store.Get(brimlet::SoundManager::kBgmKey, 0), 1);
}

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
    const auto values = engine::KeyValueStore::Parse(kPlayersStore, brimlet::kStoreConfig.header, why);
    ASSERT_TRUE(values) << why;
    EXPECT_EQ(engine::KeyValueStore::Serialise(*values, brimlet::kStoreConfig.header), kPlayersStore);
    std::map<std::string, std::vector<engine::LeaderboardEntry>> boards;
    ASSERT_TRUE(engine::LocalGameServices::Parse(kPlayersBoard, brimlet::kLeaderboardHeader, boards, why)) << why;
    EXPECT_EQ(engine::LocalGameServices::Serialise(boards, brimlet::kLeaderboardHeader), kPlayersBoard);

    // The game plays on from them: the gold is added to, the board kept.
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    { std::ofstream(dir / brimlet::kStoreConfig.fileName, std::ios::binary) << kPlayersStore; }
    { std::ofstream(dir / brimlet::kLeaderboardFileName, std::ios::binary) << kPlayersBoard; }
    ASSERT_EQ(RunGame(dir.Path(), 3), 0);
    engine::KeyValueStore store(dir / brimlet::kStoreConfig.fileName, brimlet::kStoreConfig);
    EXPECT_TRUE(store.LoadProblem().empty()) << store.LoadProblem();
    EXPECT_GE(store.Get(brimlet::User::kGoldKey, 0), 120 + 40) << "two runs pay at least 20 each, on top of the player's gold";
    EXPECT_EQ(ReadFile(dir / "store.txt").rfind("brimlet-store 1\n", 0), 0u);
    EXPECT_NE(ReadFile(dir / "leaderboard.txt").find("Brimlet\t870\t2026-11-30\tAri\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "store.txt.damaged-1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "leaderboard.txt.damaged-1"));
}

TEST(AppStoredFiles, TheProfileStaysInTheGamesDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(engine::KeyValueStore::DefaultFile(brimlet::kStoreConfig), std::filesystem::path("/data/brimlet/store.txt"));
    if (saved) {
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
