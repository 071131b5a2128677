// The resource store: which paths name something, and where text comes from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Resources.h"
#include "tests/common/EngineFakes.h"

namespace {

namespace fs = std::filesystem;
using enginefakes::TempFolder;

void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct PathCase {
    const char* path;
    bool safe;
};

class EngineResourcePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(EngineResourcePaths, OnlyPlainRelativePathsNameAResource) {
    EXPECT_EQ(engine::Resources::IsSafePath(GetParam().path), GetParam().safe) << '"' << GetParam().path << '"';
}

INSTANTIATE_TEST_SUITE_P(EngineRules, EngineResourcePaths,
                         ::testing::Values(PathCase{"Stage/Pattern_01", true}, PathCase{"Balance", true},
                                           PathCase{"a/b/c.d", true}, PathCase{"", false},
                                           PathCase{"/etc/passwd", false}, PathCase{"\\Stage", false},
                                           PathCase{"Stage\\Pattern_01", false}, PathCase{"C:/Stage", false},
                                           PathCase{"..", false}, PathCase{"../secret", false},
                                           PathCase{"Stage/../../secret", false}, PathCase{"Stage/..", false},
                                           PathCase{"./Stage", false}, PathCase{"Stage//Pattern", false},
                                           PathCase{"Stage/", false}, PathCase{"/", false}));

class EngineResources : public ::testing::Test {
protected:
    TempFolder tmp;
    fs::path first;
    fs::path second;
    engine::Resources res;

    void SetUp() override {
        ASSERT_TRUE(tmp.Valid());
        first = tmp / "first";
        second = tmp / "second";
        fs::create_directories(first);
        fs::create_directories(second);
        res.AddRoot(first);
        res.AddRoot(second);
    }
};

TEST_F(EngineResources, FirstRootWinsAndLaterRootsFillIn) {
    WriteFile(first / "Stage/P.csv", "from first");
    WriteFile(second / "Stage/P.csv", "from second");
    WriteFile(second / "Stage/Q.csv", "only second");
    EXPECT_EQ(res.LoadText("Stage/P"), "from first");
    EXPECT_EQ(res.LoadText("Stage/Q"), "only second");
    EXPECT_EQ(res.LoadText("Stage/R"), std::nullopt);
    EXPECT_EQ(res.Describe("Stage/P"), (first / "Stage/P.csv").string());
    EXPECT_EQ(res.Describe("Stage/R"), "Stage/R");
}

TEST_F(EngineResources, CsvIsPreferredToTxt) {
    WriteFile(first / "Table.txt", "txt");
    EXPECT_EQ(res.LoadText("Table"), "txt");
    WriteFile(first / "Table.csv", "csv");
    EXPECT_EQ(res.LoadText("Table"), "csv");
    // The ending belongs to the file, not to the path.
    EXPECT_EQ(res.LoadText("Table.csv"), std::nullopt);
}

TEST_F(EngineResources, UnsafePathsFindNothingEvenWhenAFileIsThere) {
    WriteFile(tmp / "secret.csv", "outside");
    WriteFile(first / "a/b.csv", "inside");
    EXPECT_EQ(res.LoadText("../secret"), std::nullopt);
    EXPECT_EQ(res.LoadText("a/../../secret"), std::nullopt);
    EXPECT_EQ(res.LoadText((tmp / "secret").string()), std::nullopt);
    EXPECT_EQ(res.LoadText("a\\b"), std::nullopt);
    EXPECT_EQ(res.LoadText("a//b"), std::nullopt);
    EXPECT_EQ(res.LoadText("a/b"), "inside");
}

TEST_F(EngineResources, InMemoryTextOverridesTheFoldersUntilRemoved) {
    WriteFile(first / "Stage/P.csv", "file");
    res.Put("Stage/P", "memory");
    EXPECT_EQ(res.LoadText("Stage/P"), "memory");
    const auto bytes = res.LoadBytes("Stage/P", ".png");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "memory");
    res.Remove("Stage/P");
    EXPECT_EQ(res.LoadText("Stage/P"), "file");
}

TEST_F(EngineResources, BytesKeepEveryByteAndFoldersThatDoNotExistAreNotAdded) {
    const std::string data("\x89PNG\r\n\x1a\n\0\xff", 10);
    WriteFile(second / "Art/Logo.png", data);
    const auto bytes = res.LoadBytes("Art/Logo", ".png");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), data);
    EXPECT_EQ(res.LoadBytes("Art/Logo", ".jpg"), std::nullopt);

    res.AddRoot(tmp / "missing");
    WriteFile(tmp / "file-not-folder", "x");
    res.AddRoot(tmp / "file-not-folder");
    EXPECT_EQ(res.Roots().size(), 2u);
}

}  // namespace

// An installed copy (bin/x finds share/x/content) and a build folder (x finds
// content beside it) both find their content from the executable's path; the
// folder beside the executable comes first.
TEST(EngineResourceRoots, TheExecutablesFolderAndTheInstalledContentAreFound) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    WriteFile(tmp / "usr/games/game", "");
    WriteFile(tmp / "usr/share/games/game/content/Stage/P.csv", "installed");
    engine::Resources installed;
    installed.AddDefaultRoots(tmp / "usr/games/game", "../share/games/game/content");
    ASSERT_FALSE(installed.Roots().empty());
    EXPECT_EQ(installed.Roots().front(), fs::weakly_canonical(tmp / "usr/share/games/game/content"));
    EXPECT_EQ(installed.LoadText("Stage/P"), "installed");

    WriteFile(tmp / "usr/games/content/Stage/P.csv", "beside");
    engine::Resources both;
    both.AddDefaultRoots(tmp / "usr/games/game", "../share/games/game/content");
    EXPECT_EQ(both.LoadText("Stage/P"), "beside");
}

// A load in steps reads as many files a frame as a frame's worth of bytes
// allows: small files all at once, a large one with a frame of its own, and
// the scene is made in the frame the last file is read.
TEST(EngineSceneLoad, ReadsAFramesWorthOfBytesAFrameThenMakesTheScene) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const std::size_t large = engine::SceneLoad::kBytesPerFrame;  // a frame's worth alone
    WriteFile(tmp / "Sounds/Music.wav", std::string(large, 'm'));
    WriteFile(tmp / "Sounds/Long.wav", std::string(large + 1, 'l'));
    std::vector<std::string> preload = {"Sounds/Music.wav", "Sounds/Long.wav"};
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Stage/P" + std::to_string(i) + ".csv";
        WriteFile(tmp / name, "1,2,3");
        preload.push_back(name);
    }
    preload.push_back("Stage/Missing.csv");  // not there: read as nothing
    engine::Engine e;
    e.GetResources().AddRoot(tmp.Path());
    int built = 0;
    e.RegisterScene("Next", [&](engine::Scene&) { ++built; }, preload);
    const auto load = e.LoadSceneAsync("Next");
    // Read from the back: every small file and the missing one in the first
    // frame with the long file, which makes the frame's worth; the music in
    // the second, and the scene is made then.
    e.Step(1.0f / 60.0f);
    EXPECT_EQ(e.GetResources().CacheSize(), 21u);
    EXPECT_FALSE(load->IsDone());
    EXPECT_NEAR(load->Progress(), 0.9f * 22.0f / 23.0f, 1e-5f);
    EXPECT_EQ(built, 0);
    e.Step(1.0f / 60.0f);
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(e.CurrentSceneName(), "Next");
    EXPECT_EQ(e.GetResources().CacheSize(), 0u);
}
