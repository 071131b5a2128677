// The real program, started twice on one data folder: what the first session
// banked and the sound switches are there for the second.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Identity.h"
#include "engine/KeyValueStore.h"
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
        store.Set("BGM", 1);
        store.Set("SFX", 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 1), 0);
    int32_t goldAfterFirst = 0, bestAfterFirst = 0;
    {
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        goldAfterFirst = store.Get("Gold", 0);
        bestAfterFirst = store.Get("BestScore", 0);
        EXPECT_GE(goldAfterFirst, 40) << "two runs pay at least 20 each";
        EXPECT_EQ(store.Get("BGM", 0), 1);
        EXPECT_EQ(store.Get("SFX", 0), 1);
    }
    ASSERT_EQ(RunGame(dir.Path(), 2), 0);
    engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
    EXPECT_GE(store.Get("Gold", 0), goldAfterFirst + 40) << "the second session adds to the first";
    EXPECT_GE(store.Get("BestScore", 0), bestAfterFirst);
    EXPECT_EQ(store.Get("BGM", 0), 1);
}

}  // namespace
