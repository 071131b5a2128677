// The real program, started twice on one data folder: what the first session
// banked and the sound switches are there for the second.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/KeyValueStore.h"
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
    const auto storeFile = dir / engine::KeyValueStore::kFileName;
    {
        engine::KeyValueStore store(storeFile);
        store.Set(brimlet::SoundManager::kBgmKey, 1);
        store.Set(brimlet::SoundManager::kSfxKey, 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 1), 0);
    int32_t goldAfterFirst = 0, bestAfterFirst = 0;
    {
        engine::KeyValueStore store(storeFile);
        goldAfterFirst = store.Get(brimlet::User::kGoldKey, 0);
        bestAfterFirst = store.Get(brimlet::User::kBestScoreKey, 0);
        EXPECT_GE(goldAfterFirst, 40) << "two runs pay at least 20 each";
        EXPECT_EQ(store.Get(brimlet::SoundManager::kBgmKey, 0), 1);
        EXPECT_EQ(store.Get(brimlet::SoundManager::kSfxKey, 0), 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 2), 0);
    engine::KeyValueStore store(storeFile);
    EXPECT_GE(store.Get(brimlet::User::kGoldKey, 0), goldAfterFirst + 40) << "the second session adds to the first";
    EXPECT_GE(store.Get(brimlet::User::kBestScoreKey, 0), bestAfterFirst);
    EXPECT_EQ(store.Get(brimlet::SoundManager::kBgmKey, 0), 1);
}

}  // namespace
