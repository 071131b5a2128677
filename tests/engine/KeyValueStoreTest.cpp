// The key-value store: reading, writing at once, its file format, damaged
// files and failed writes. Every test works in a fresh temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/KeyValueStore.h"
#include "engine/Platform.h"
#include "tests/common/EngineFakes.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using enginefakes::TempFolder;
using Values = std::map<std::string, int32_t, std::less<>>;

// A path that can't be opened reads as an empty string, so an absent file and an empty one look
// the same here. Binary mode keeps every byte as it is on disk, which the comparisons with whole
// files need.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed before
// the function returns and a store opened next sees all the text. The folder must already exist.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A game's store, as the game would configure it.
const KeyValueStore::Config kConfig{.header = "mygame-store 1", .folderName = "mygame"};

// A valid file for these values, as that game writes it.
const std::string kGoldAndLevel = "mygame-store 1\nGold=120\nTotalLevel=-3\nend 2 b0f3935e\n";

// GoogleTest builds a new fixture for each test, so no test sees another's folder. SetUp only
// names the store file and does not create it: a test that wants one on disk writes it before
// opening the store.
class EngineStore : public ::testing::Test {
protected:
    TempFolder tmp;
    fs::path file;
    void SetUp() override {
        // ASSERT needs a function returning void, so this check is in SetUp and not in a
        // constructor. When it fails, the test body is not run.
        ASSERT_TRUE(tmp.Valid());
        file = tmp / "store.txt";
    }
};

TEST_F(EngineStore, GetGivesTheDefaultUntilSet) {
    KeyValueStore store(file, kConfig);
    EXPECT_FALSE(store.Has("Gold"));
    EXPECT_EQ(store.Get("Gold"), 0);
    EXPECT_EQ(store.Get("Gold", 7), 7);
    EXPECT_TRUE(store.LoadProblem().empty()) << "no file is a new player, not damage";
    EXPECT_FALSE(fs::exists(file)) << "nothing is written before the first Set";
    // Zero is also what Get gives for an absent key, so this shows that a stored 0 is told apart
    // from no value: Has turns true and the default of 7 is no longer used.
    store.Set("Gold", 0);
    EXPECT_TRUE(store.Has("Gold"));
    EXPECT_EQ(store.Get("Gold", 7), 0);
}

TEST_F(EngineStore, EverySetIsOnDiskAtOnce) {
    KeyValueStore writer(file, kConfig);
    writer.Set("Gold", 120);
    writer.Set("TotalLevel", -3);
    EXPECT_FALSE(writer.LastWriteFailed());
    // A second store reading the same file, while the first is still open.
    KeyValueStore reader(file, kConfig);
    EXPECT_EQ(reader.Get("Gold"), 120);
    EXPECT_EQ(reader.Get("TotalLevel"), -3);
    // Compared byte for byte, so this also pins the format that players' files already have: a
    // change to the layout shows up here even if the store can still read its own output.
    EXPECT_EQ(ReadFile(file), kGoldAndLevel);
    EXPECT_FALSE(fs::exists(tmp / "store.txt.tmp")) << "the temporary file is renamed into place";

    // Setting a key again replaces its entry, and the new value too is on disk before the writer
    // is closed.
    writer.Set("Gold", 5);
    EXPECT_EQ(KeyValueStore(file, kConfig).Get("Gold"), 5);
}

TEST_F(EngineStore, KeysOutsideTheAllowedCharactersAreNotStored) {
    KeyValueStore store(file, kConfig);
    // An equals sign or a line break inside a key would be read back as the end of the key or of
    // the line, so such keys are refused when set and can't spoil the file.
    for (const char* bad : {"", "has space", "a=b", "line\nbreak", "Gold\r"}) {
        store.Set(bad, 1);
        EXPECT_FALSE(store.Has(bad)) << '"' << bad << '"';
    }
    // A refused key causes no write at all. This has to be checked before the valid key further
    // down is set, since that creates the file.
    EXPECT_FALSE(fs::exists(file));
    store.Set(std::string(65, 'k'), 1);
    EXPECT_FALSE(store.Has(std::string(65, 'k')));
    store.Set("Stage_1.best-score", 1);
    EXPECT_TRUE(store.Has("Stage_1.best-score"));
}

// Serialise and Parse are static and work on text alone, so this test needs neither a folder nor a
// store. The smallest int32_t is among the cases because its digits without the sign, 2147483648,
// don't fit the type: reading the number first and negating it afterwards would overflow.
TEST(EngineStoreFormat, SerialiseAndParseRoundTrip) {
    const Values cases[] = {
        {},
        {{"Gold", 120}, {"TotalLevel", -3}},
        {{"Min", std::numeric_limits<int32_t>::min()}, {"Max", std::numeric_limits<int32_t>::max()}, {"Zero", 0}},
    };
    for (const Values& values : cases) {
        const std::string text = KeyValueStore::Serialise(values, kConfig.header);
        std::string why;
        const auto back = KeyValueStore::Parse(text, kConfig.header, why);
        ASSERT_TRUE(back.has_value()) << why << "\n" << text;
        EXPECT_EQ(*back, values);
    }
    // The layout: header, sorted entries, closing line with the count and the
    // standard CRC-32 of everything above it.
    EXPECT_EQ(KeyValueStore::Serialise({{"TotalLevel", -3}, {"Gold", 120}}, kConfig.header), kGoldAndLevel);
    // An empty store still has its header and closing line, so it can be told from a file cut down
    // to nothing, which counts as damage.
    EXPECT_EQ(KeyValueStore::Serialise({}, kConfig.header), "mygame-store 1\nend 0 60e83685\n");
}

TEST_F(EngineStore, EachGameReadsOnlyFilesWithItsOwnHeader) {
    // Another game's header, with a checksum that is right for that header.
    const KeyValueStore::Config other{.header = "othergame-store 1", .folderName = "othergame"};
    // The entries are those of kGoldAndLevel, yet the checksum is 6930e46f and not b0f3935e,
    // because the header line is part of what is summed.
    EXPECT_EQ(KeyValueStore::Serialise({{"Gold", 120}, {"TotalLevel", -3}}, other.header),
              "othergame-store 1\nGold=120\nTotalLevel=-3\nend 2 6930e46f\n");
    {
        // This store must be gone before ours opens the same file: while one store holds a file, a
        // second one can read it but not write.
        KeyValueStore theirs(file, other);
        theirs.Set("Gold", 120);
        theirs.Set("TotalLevel", -3);
        EXPECT_EQ(ReadFile(file), "othergame-store 1\nGold=120\nTotalLevel=-3\nend 2 6930e46f\n");
    }
    KeyValueStore ours(file, kConfig);
    // The problem names the header, not the checksum, which is right for that file. Another game's
    // file is then handled as damage is: moved aside, with an empty store to go on with.
    EXPECT_EQ(ours.LoadProblem(), "line 1: expected \"mygame-store 1\"");
    EXPECT_FALSE(ours.Has("Gold"));
    EXPECT_EQ(ours.GetConfig().header, kConfig.header);
    ours.Set("Gold", 1);
    EXPECT_EQ(ReadFile(file).substr(0, 15), "mygame-store 1\n") << "the store writes the header it was given";
    EXPECT_EQ(KeyValueStore(tmp / "store.txt.damaged-1", other).Get("Gold"), 120) << "their file is kept whole";
}

// One way a store file can be broken. The name becomes the end of the test's name, so it must be
// unique and made of letters, digits and underscores. The bytes are a std::string because they may
// contain a zero byte.
struct Damage {
    const char* name;
    std::string bytes;
};

class EngineStoreDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(EngineStoreDamage, IsReportedMovedAsideIntactAndTheStoreStartsEmpty) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path file = tmp / "store.txt";
    const std::string& bytes = GetParam().bytes;
    // Damage is looked for when a store is opened, so the bytes have to be in place before the
    // constructor runs.
    WriteFile(file, bytes);

    KeyValueStore store(file, kConfig);
    EXPECT_FALSE(store.LoadProblem().empty());
    EXPECT_FALSE(store.Has("Gold"));
    EXPECT_EQ(store.DamagedCopy(), tmp / "store.txt.damaged-1");
    EXPECT_EQ(ReadFile(tmp / "store.txt.damaged-1"), bytes) << "the damaged bytes are kept as they were";
    // The damaged file is moved, not copied, which leaves the path free for the next write.
    EXPECT_FALSE(fs::exists(file));

    // The game goes on with a fresh file.
    store.Set("Gold", 9);
    EXPECT_FALSE(store.LastWriteFailed());
    KeyValueStore again(file, kConfig);
    EXPECT_TRUE(again.LoadProblem().empty());
    EXPECT_EQ(again.Get("Gold"), 9);
}

std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, n); }

// Each case breaks one thing the reader must notice. CutInsideALine keeps 24 + 5 = 29 bytes and
// ends in "Total". ValueChangedBehindTheChecksum is well formed with 920 for 120, so only the
// checksum gives it away. In WrongCount the checksum still matches, as it covers just the lines
// above the closing one, and only the 3 against two entries is wrong. The length given for
// BinaryGarbage keeps its leading zero byte, which would otherwise end the string at once.
INSTANTIATE_TEST_SUITE_P(
    EngineDamagedFiles, EngineStoreDamage,
    ::testing::Values(
        Damage{"Garbage", "hello there\n"}, Damage{"BinaryGarbage", std::string("\0\x01\xff\xfe\n", 5)},
        Damage{"EmptyFile", ""},
        Damage{"CutInsideALine", Cut(kGoldAndLevel, kGoldAndLevel.find("TotalLevel") + 5)},
        Damage{"CutInsideTheClosingLine", Cut(kGoldAndLevel, kGoldAndLevel.size() - 3)},
        Damage{"ClosingLineMissing", Cut(kGoldAndLevel, kGoldAndLevel.find("end"))},
        Damage{"HeaderOnly", "mygame-store 1\n"},
        Damage{"ValueChangedBehindTheChecksum", "mygame-store 1\nGold=920\nTotalLevel=-3\nend 2 b0f3935e\n"},
        Damage{"ChecksumChanged", "mygame-store 1\nGold=120\nTotalLevel=-3\nend 2 b0f3935f\n"},
        Damage{"WrongCount", "mygame-store 1\nGold=120\nTotalLevel=-3\nend 3 b0f3935e\n"},
        Damage{"MalformedClosingLine", "mygame-store 1\nGold=120\nTotalLevel=-3\nend b0f3935e\n"},
        Damage{"TextAfterTheClosingLine", kGoldAndLevel + "Gold=1\n"},
        Damage{"WrongHeader", "mygame-store 2\nend 0 60e83685\n"},
        Damage{"WindowsLineEnds", "mygame-store 1\r\nend 0 60e83685\r\n"},
        Damage{"NotKeyEqualsNumber", "mygame-store 1\nGold=lots\nend 1 00000000\n"}),
    [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

TEST_F(EngineStore, EachDamagedFileGetsItsOwnCopy) {
    WriteFile(file, "first damage\n");
    // This temporary store does three things in one line: opening moves the first damage to
    // damaged-1, Set writes a good file, and the end of the statement lets go of it. The next line
    // then spoils that good file.
    KeyValueStore(file, kConfig).Set("Gold", 1);
    WriteFile(file, "second damage\n");
    KeyValueStore second(file, kConfig);
    // The number 1 is taken by the first copy, so the second gets 2 and the earlier bytes are not
    // written over.
    EXPECT_EQ(second.DamagedCopy(), tmp / "store.txt.damaged-2");
    EXPECT_EQ(ReadFile(tmp / "store.txt.damaged-1"), "first damage\n");
    EXPECT_EQ(ReadFile(tmp / "store.txt.damaged-2"), "second damage\n");
}

TEST_F(EngineStore, FailedWriteIsReportedAndTheValueStaysInMemory) {
    // The store's folder is a file, which stops the write even for root.
    const fs::path blocker = tmp / "profile";
    WriteFile(blocker, "not a folder");
    KeyValueStore store(blocker / "store.txt", kConfig);
    // A path that can't exist yet looks like a new player's, so the trouble shows only at the
    // first write.
    EXPECT_TRUE(store.LoadProblem().empty());
    store.Set("Gold", 5);
    EXPECT_TRUE(store.LastWriteFailed());
    EXPECT_EQ(store.Get("Gold"), 5);
    EXPECT_EQ(ReadFile(blocker), "not a folder");

    // Once the folder can be made, the next Set writes everything.
    fs::remove(blocker);
    store.Set("Stars", 2);
    EXPECT_FALSE(store.LastWriteFailed());
    KeyValueStore reader(blocker / "store.txt", kConfig);
    // Gold was set while writing failed and not set again. It is on disk because a write puts out
    // the whole store, not just the key that changed.
    EXPECT_EQ(reader.Get("Gold"), 5);
    EXPECT_EQ(reader.Get("Stars"), 2);
}

TEST_F(EngineStore, TheEngineUsesTheConfiguredFileOrMemory) {
    {
        engine::EngineConfig config;
        config.storeFile = file;
        config.store = kConfig;
        engine::Engine eng(config);
        eng.GetStore().Set("Gold", 3);
    }
    EXPECT_EQ(KeyValueStore(file, kConfig).Get("Gold"), 3);

    // Without a configured file the store has no path. A Set then has nothing to write, which does
    // not count as a failed write.
    engine::Engine inMemory;
    inMemory.GetStore().Set("Gold", 4);
    EXPECT_EQ(inMemory.GetStore().Get("Gold"), 4);
    EXPECT_FALSE(inMemory.GetStore().LastWriteFailed());
    EXPECT_TRUE(inMemory.GetStore().File().empty());
}

// The environment belongs to the whole process, so both variables are saved first and put back at
// the end. The checks are all EXPECT, which carry on after a failure; an ASSERT would return early
// and leave the changed values to later tests.
TEST(EngineStoreFolder, DefaultFileIsInTheGamesFolderAfterXdgThenHome) {
    struct Env {
        const char* name;
        std::string saved;
        // Tells a variable that was unset from one set to an empty string, as the two are put back
        // differently.
        bool had;
    };
    Env env[] = {{"XDG_DATA_HOME", "", false}, {"HOME", "", false}};
    for (Env& e : env) {
        if (const char* v = std::getenv(e.name)) {
            e.saved = v;
            e.had = true;
        }
    }
    ::setenv("XDG_DATA_HOME", "/data", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(engine::UserDataFolder("mygame"), fs::path("/data/mygame"));
    EXPECT_EQ(KeyValueStore::DefaultFile(kConfig), fs::path("/data/mygame/store.txt"));
    const KeyValueStore::Config renamed{.header = "x 1", .folderName = "other", .fileName = "profile.dat"};
    EXPECT_EQ(KeyValueStore::DefaultFile(renamed), fs::path("/data/other/profile.dat"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    // A relative XDG path is passed over as if it were unset, so the folder does not depend on
    // where the game was started.
    EXPECT_EQ(KeyValueStore::DefaultFile(kConfig), fs::path("/home/player/.local/share/mygame/store.txt"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With neither variable there is no place to choose, and the caller gets no path instead of a
    // guessed one.
    EXPECT_EQ(KeyValueStore::DefaultFile(kConfig), std::nullopt);
    for (const Env& e : env) {
        if (e.had) {
            ::setenv(e.name, e.saved.c_str(), 1);
        } else {
            ::unsetenv(e.name);
        }
    }
}

TEST_F(EngineStore, SetAllWritesEveryEntryTogether) {
    KeyValueStore store(file, kConfig);
    // The bad key is dropped without stopping the others, and the file is the same as after two
    // separate Sets.
    store.SetAll({{"Gold", 120}, {"bad key", 5}, {"TotalLevel", -3}});
    EXPECT_FALSE(store.Has("bad key"));
    EXPECT_EQ(ReadFile(file), kGoldAndLevel);
    store.SetAll({{"a=b", 1}, {"", 2}});
    EXPECT_EQ(ReadFile(file), kGoldAndLevel) << "nothing valid to set: nothing written";
}

// Paths that are not a store file: reported, never moved or written over,
// and the game goes on in memory.
struct NotAFile {
    const char* name;
    // Puts the thing at the path the store will be given. It runs before the store is opened.
    std::function<void(const fs::path&)> make;
    const char* said;  // part of the load problem
};

class EngineStoreNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(EngineStoreNotAFile, IsReportedLeftAloneAndTheStoreLivesInMemory) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path file = tmp / "store.txt";
    GetParam().make(file);
    // symlink_status looks at the link itself and does not follow it, so the later comparison also
    // notices a link that was replaced by a plain file.
    const auto typeBefore = fs::symlink_status(file).type();
    KeyValueStore store(file, kConfig);
    EXPECT_NE(store.LoadProblem().find(GetParam().said), std::string::npos) << store.LoadProblem();
    EXPECT_TRUE(store.DamagedCopy().empty());
    store.SetAll({{"Gold", 7}, {"TotalLevel", 1}});
    // The write fails, yet the next check finds the value: the game keeps its progress for this
    // run, and LastWriteFailed is how it learns that nothing was kept on disk.
    EXPECT_TRUE(store.LastWriteFailed());
    EXPECT_EQ(store.Get("Gold"), 7);
    EXPECT_EQ(fs::symlink_status(file).type(), typeBefore) << "what was there is left as it was";
    EXPECT_FALSE(fs::exists(tmp / "store.txt.damaged-1"));
}

// The store has to look at the type before it opens the path: opening a pipe for reading normally
// waits for a writer, so that case would hang. For the two links, the problem names what the link
// leads to.
INSTANTIATE_TEST_SUITE_P(
    EnginePaths, EngineStoreNotAFile,
    ::testing::Values(NotAFile{"Folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "a folder"},
                      NotAFile{"Pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a pipe"},
                      NotAFile{"LinkToADevice", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
                               "a device"},
                      NotAFile{"LinkToAFolder", [](const fs::path& p) {
                                   fs::create_directories(p.parent_path() / "elsewhere");
                                   fs::create_symlink(p.parent_path() / "elsewhere", p);
                               }, "a folder"}),
    [](const ::testing::TestParamInfo<NotAFile>& p) { return std::string(p.param.name); });

TEST_F(EngineStore, AHugeFileIsDamageKeptAside) {
    // One byte over the limit, the smallest size that is refused. The text has no valid header
    // either, so the check for "bytes" shows that the size was what the store complained about.
    const std::string huge(KeyValueStore::kMaxFileBytes + 1, 'x');
    WriteFile(file, huge);
    KeyValueStore store(file, kConfig);
    EXPECT_NE(store.LoadProblem().find("bytes"), std::string::npos) << store.LoadProblem();
    EXPECT_EQ(fs::file_size(tmp / "store.txt.damaged-1"), huge.size());
    store.Set("Gold", 3);
    EXPECT_EQ(KeyValueStore(file, kConfig).Get("Gold"), 3);
}

TEST_F(EngineStore, AStoreReachedThroughALinkIsWrittenThroughToItsTarget) {
    for (const bool targetExists : {true, false}) {
        const fs::path target = tmp / (targetExists ? "real.txt" : "not-yet.txt");
        // Removes the link left by the first round, not the file it leads to. In the first round
        // there is nothing to remove.
        fs::remove(file);
        if (targetExists) WriteFile(target, kGoldAndLevel);
        // A relative link is resolved from the folder it is in, not from the working folder, so
        // the target's bare name is enough.
        fs::create_symlink(target.filename(), file);  // relative, as a player would make it
        {
            KeyValueStore store(file, kConfig);
            EXPECT_TRUE(store.LoadProblem().empty()) << store.LoadProblem();
            // In the second round the link leads to a file that does not exist yet. That counts as
            // a new player, not as damage, and the Set below creates the target.
            EXPECT_EQ(store.Get("Gold"), targetExists ? 120 : 0);
            store.Set("Gold", 5);
            EXPECT_FALSE(store.LastWriteFailed());
        }
        // Renaming a temporary file onto the link's own path would put a plain file in its place,
        // so the writer has to find the target first and replace that.
        EXPECT_TRUE(fs::is_symlink(file)) << "the link stays a link";
        EXPECT_EQ(KeyValueStore(target, kConfig).Get("Gold"), 5);
    }
}

TEST_F(EngineStore, ASecondStoreOnTheSameFileReadsButNeverWrites) {
    KeyValueStore first(file, kConfig);
    first.Set("Gold", 10);
    EXPECT_FALSE(first.HeldElsewhere());
    {
        KeyValueStore second(file, kConfig);
        EXPECT_TRUE(second.HeldElsewhere());
        EXPECT_EQ(second.Get("Gold"), 10);
        // Refused on disk, as the first store holds the file. If it were written, the two stores
        // would undo each other's values, since each writes its whole contents.
        second.Set("Gold", 999);
        EXPECT_TRUE(second.LastWriteFailed());
        first.Set("Gold", 11);
    }
    std::string why;
    // Parses the bytes on disk directly, so the answer can't come from either store's memory.
    const auto onDisk = KeyValueStore::Parse(ReadFile(file), kConfig.header, why);
    ASSERT_TRUE(onDisk) << why;
    EXPECT_EQ(onDisk->at("Gold"), 11) << "only the store holding the file wrote it";
}

TEST_F(EngineStore, TemporariesLeftByAKilledWriterGoAtTheNextStart) {
    WriteFile(file, kGoldAndLevel);
    // Both names begin with "store.txt.tmp-", so clearing away by that beginning alone would also
    // delete the player's own file. The whole name has to match the writer's pattern.
    const fs::path left = tmp / "store.txt.tmp-4242-0-0badf00d";
    const fs::path othersFile = tmp / "store.txt.tmp-notes";  // not a name the writer makes
    WriteFile(left, "half a sto");
    WriteFile(othersFile, "keep");
    KeyValueStore store(file, kConfig);
    // The value comes from the real file; the half-written text is thrown away, not recovered.
    EXPECT_EQ(store.Get("Gold"), 120);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(ReadFile(othersFile), "keep");
}

}  // namespace

// The cache folder is found as the data folder is: XDG's, then the home's.
TEST(EngineStoreFolder, TheCacheFolderIsXdgsThenTheHomes) {
    // No value means the variable was unset, so the loop at the end unsets it again instead of
    // leaving it empty.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"XDG_CACHE_HOME", "HOME"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("XDG_CACHE_HOME", "/cache", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(engine::UserCacheFolder("mygame"), fs::path("/cache/mygame"));
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(engine::UserCacheFolder("mygame"), fs::path("/home/player/.cache/mygame"));
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", "relative", 1);
    // A relative home is refused just as a relative XDG path is, which leaves no cache folder at
    // all.
    EXPECT_EQ(engine::UserCacheFolder("mygame"), std::nullopt);
    for (const auto& [name, value] : saved) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}
