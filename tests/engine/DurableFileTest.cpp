// Writing small files that survive a crash, and moving damaged ones aside.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/DurableFile.h"
#include "tests/common/EngineFakes.h"

namespace {

namespace fs = std::filesystem;
using enginefakes::TempFolder;

// Reads the bytes as they are, embedded zeros included. A file that cannot be opened gives an
// empty string instead of an error, so a match with non-empty text also proves that the file is
// there.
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
    // The length is given because a plain literal would end at the zero byte: 3 + 1 + 5 = 9 bytes
    // must come back, not just "two". This second write also has to replace the file left by the
    // first.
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
    // A regular file stands where the parent folder should be, so the folder can neither be made
    // nor entered; the write must fail without removing that file to make room.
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
    // The first call moved the file away, so this one finds no source and reports that with an
    // empty path.
    EXPECT_EQ(engine::MoveAside(file), fs::path{}) << "nothing there to move";
}

TEST(EngineDurableFile, MoveAsideNeverReplacesATakenName) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path file = tmp / "store.txt";
    // Names that "exists" does not see as taken: a dangling link, and a folder.
    fs::create_symlink(tmp / "gone", tmp / "store.txt.damaged-1");
    fs::create_directories(tmp / "store.txt.damaged-2");
    std::ofstream(file) << "broken";
    // An existence check follows the link to "gone" and answers no, although the link itself holds
    // the name. With 1 and 2 both held, 3 is the first number that can be used.
    EXPECT_EQ(engine::MoveAside(file), tmp / "store.txt.damaged-3");
    EXPECT_TRUE(fs::is_symlink(tmp / "store.txt.damaged-1"));
    EXPECT_TRUE(fs::is_directory(tmp / "store.txt.damaged-2"));
    EXPECT_EQ(ReadFile(tmp / "store.txt.damaged-3"), "broken");
}

TEST(EngineDurableFile, TheTemporaryNameIsTheWritersOwn) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path file = tmp / "data.txt";
    // Another writer's temporary under the old fixed name, even a link, is not touched.
    std::ofstream(tmp / "outside") << "keep";
    // Opening this name for writing would go through the link and change "outside", so the text of
    // that file shows whether the link was followed.
    fs::create_symlink(tmp / "outside", tmp / "data.txt.tmp");
    ASSERT_TRUE(engine::WriteFileDurably(file, "one"));
    ASSERT_TRUE(engine::WriteFileDurably(file, "two"));
    EXPECT_EQ(ReadFile(file), "two");
    EXPECT_EQ(ReadFile(tmp / "outside"), "keep");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(tmp.Path())) {
        (void)entry;
        ++files;
    }
    // The three are data.txt, outside and the data.txt.tmp link. Counting entries catches a
    // leftover temporary whatever its name; one would make it 4.
    EXPECT_EQ(files, 3) << "no temporary left beside the file";
}

TEST(EngineDurableFile, ReadingNamesWhatIsNotAFile) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    using Status = engine::SmallFile::Status;
    fs::create_directories(tmp / "folder");
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0644), 0);
    std::ofstream(tmp / "small") << "abc";
    std::ofstream(tmp / "big") << std::string(11, 'x');
    const struct {
        const char* name;
        Status status;
        const char* said;
    } cases[] = {{"folder", Status::NotAFile, "a folder"}, {"pipe", Status::NotAFile, "a pipe"},
                 {"small", Status::Ok, ""},                {"big", Status::TooBig, "11 bytes"},
                 {"nothing", Status::Missing, ""}};
    for (const auto& c : cases) {
        // The limit is 10 bytes, so the 11 bytes of "big" are one too many, while the 3 of "small"
        // fit.
        const engine::SmallFile read = engine::ReadSmallFile(tmp / c.name, 10);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_NE(read.why.find(c.said), std::string::npos) << c.name << ": " << read.why;
    }
    EXPECT_EQ(engine::ReadSmallFile(tmp / "small", 10).text, "abc");
    // This device has no end, so reading until end of file would not finish; the kind of file has
    // to decide.
    EXPECT_EQ(engine::ReadSmallFile("/dev/zero", 10).status, Status::NotAFile) << "a device is never read";
}

}  // namespace
