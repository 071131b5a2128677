// The balance simulator, run as designers run it: the same seed gives the
// same files whatever the number of workers, and the bot reads a tile again
// before tapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/app/ContentSet.h"
#include "tests/common/EngineFakes.h"

namespace {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Sim(const std::string& args, const std::filesystem::path& out) {
    const std::string command = std::string(BRIMLET_BINARY) + " --sim " + args + " --out '" + out.string() + "' > /dev/null";
    return std::system(command.c_str());
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(AppSim, TheSameSeedWritesTheSameFilesOnOneWorkerOrThree) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    const std::string args = "--persona new --career --careers 3 --runs 8 --seed 11 --set give_up=120";
    ASSERT_EQ(Sim(args + " --jobs 1", dir / "one"), 0);
    ASSERT_EQ(Sim(args + " --jobs 3", dir / "three"), 0);
    const std::string runs = ReadFile(dir / "one" / "runs.csv");
    EXPECT_EQ(Lines(runs), 1 + 3 * 8) << "a header and a row a run";
    EXPECT_EQ(runs, ReadFile(dir / "three" / "runs.csv"));
    EXPECT_EQ(ReadFile(dir / "one" / "falls.csv"), ReadFile(dir / "three" / "falls.csv"));
    EXPECT_GE(Lines(ReadFile(dir / "one" / "falls.csv")), 1 + 3 * 8) << "every run ends in a fall";
    // Another seed plays other runs.
    ASSERT_EQ(Sim("--persona new --career --careers 3 --runs 8 --seed 12 --set give_up=120 --jobs 3", dir / "other"), 0);
    EXPECT_NE(runs, ReadFile(dir / "other" / "runs.csv"));
}

// Counts the falls.csv rows whose reason column reads `reason`.
int Falls(const std::string& falls, const std::string& reason) {
    std::istringstream in(falls);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find("," + reason + ",") != std::string::npos;
    return n;
}

TEST(AppSim, ASwitchBeforeACountAtOneNoLongerMakesTheBotFall) {
    // A course of switch tiles and count tiles (kind 1 slides after one hop):
    // landing on a switch sends the count across after the plan was made.
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    contentset::Files files = contentset::Valid();
    for (int i = 1; i <= brimlet::GameDef::PATTERN_MAX; ++i) {
        files[brimlet::Patterns::FileName(i)] =
            "id,array,type,effect,world,score,percent\n1,1,0,0,0,1,100\n2,4,0,4,0,1,50\n3,4,1,0,0,1,50\n";
    }
    contentset::WriteTo(dir / "content", files);
    // A player who never errs, standing after 40 s so that every run ends.
    const std::string args = "--persona perfect --runs 4 --seed 3 --set give_up=40 --content '" +
                             (dir / "content").string() + "'";
    ASSERT_EQ(Sim(args + " --set reread=1", dir / "reread"), 0);
    ASSERT_EQ(Sim(args + " --set reread=0", dir / "stale"), 0);
    const std::string reread = ReadFile(dir / "reread" / "falls.csv");
    EXPECT_EQ(Falls(reread, "wrong"), 0) << reread;
    EXPECT_EQ(Falls(reread, "stop"), 4) << "each run ends only when the bot stands";
    EXPECT_GT(Falls(ReadFile(dir / "stale" / "falls.csv"), "wrong"), 0) << "the plan made on landing goes stale";
}

}  // namespace
