// Writing small files that survive a crash, and moving damaged ones aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/DurableFile.h"
#include "tests/common/EngineFakes.h"

namespace {

namespace fs = std::filesystem;
using enginefakes::TempFolder;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EngineDurableFile, WritesReplacesAndMakesTheFolder) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path file = tmp / "deep/er/data.txt";
    ASSERT_TRUE(engine::WriteFileDurably(file, "one"));
    EXPECT_EQ(ReadFile(file), "one");
    ASSERT_TRUE(engine::WriteFileDurably(file, std::string("two\0bytes", 9)));
    EXPECT_EQ(ReadFile(file), std::string("two\0bytes", 9));
    EXPECT_FALSE(fs::exists(tmp / "deep/er/data.txt.tmp"));
}

TEST(EngineDurableFile, FailedWriteLeavesTheOldFileAlone) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    // The target is a folder: the rename over it fails, even for root.
    const fs::path file = tmp / "data.txt";
    fs::create_directories(file / "inside");
    EXPECT_FALSE(engine::WriteFileDurably(file, "new"));
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_FALSE(fs::exists(tmp / "data.txt.tmp"));

    // The folder is a file.
    std::ofstream(tmp / "plain") << "keep";
    EXPECT_FALSE(engine::WriteFileDurably(tmp / "plain/data.txt", "new"));
    EXPECT_EQ(ReadFile(tmp / "plain"), "keep");
}

TEST(EngineDurableFile, MoveAsideTakesTheFirstFreeNumber) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path file = tmp / "store.txt";
    std::ofstream(tmp / "store.txt.damaged-1") << "older";
    std::ofstream(file) << "broken";
    EXPECT_EQ(engine::MoveAside(file), tmp / "store.txt.damaged-2");
    EXPECT_EQ(ReadFile(tmp / "store.txt.damaged-2"), "broken");
    EXPECT_EQ(ReadFile(tmp / "store.txt.damaged-1"), "older");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(engine::MoveAside(file), fs::path{}) << "nothing there to move";
}

}  // namespace
