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

// Sums one column of runs.csv, found by its header name.
int Column(const std::string& runs, const std::string& name) {
    std::istringstream in(runs);
    std::string line;
    std::getline(in, line);
    int wanted = -1, column = 0;
    std::istringstream header(line);
    for (std::string field; std::getline(header, field, ','); ++column) {
        if (field == name) wanted = column;
    }
    if (wanted < 0) return -1;
    int total = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string field;
        for (column = 0; std::getline(row, field, ','); ++column) {
            if (column == wanted) total += std::stoi(field);
        }
    }
    return total;
}

TEST(AppSim, PressingInTheAirForTheHopAfterPressesTheLaneThatHopNeeds) {
    // Pattern rows: id,array,type,effect,world,score,percent. Type 1..9 counts
    // down and slides (1 slides after every hop), 101 and 102 are long hops,
    // effect 4 is a switch that sends every tile ahead across on landing.
    struct Course {
        const char* name;
        const char* rows;
    };
    const Course courses[] = {
        {"plain", "1,1,0,0,0,1,100\n"},
        {"counts", "1,1,0,0,0,1,100\n2,2,1,0,0,1,40\n3,2,2,0,0,1,30\n4,2,0,0,0,1,30\n"},
        {"switches", "1,1,0,0,0,1,100\n2,3,0,4,0,1,40\n3,3,1,0,0,1,30\n4,3,0,0,0,1,30\n"},
        {"long_hops", "1,1,0,0,0,1,100\n2,3,101,0,0,1,35\n3,3,102,0,0,1,35\n4,3,1,0,0,1,30\n"},
    };
    for (const Course& course : courses) {
        SCOPED_TRACE(course.name);
        enginefakes::TempFolder dir;
        ASSERT_TRUE(dir.Valid());
        contentset::Files files = contentset::Valid();
        for (int i = 1; i <= brimlet::GameDef::PATTERN_MAX; ++i) {
            files[brimlet::Patterns::FileName(i)] = std::string("id,array,type,effect,world,score,percent\n") + course.rows;
        }
        contentset::WriteTo(dir / "content", files);
        // A player who never errs and always presses ahead where it can, standing after 30 s.
        const std::string args = "--persona perfect --runs 3 --seed 7 --set give_up=30 --set continue=0 "
                                 "--set tap_ahead=1 --content '" + (dir / "content").string() + "'";
        ASSERT_EQ(Sim(args, dir / "out"), 0);
        const std::string falls = ReadFile(dir / "out" / "falls.csv");
        EXPECT_EQ(Falls(falls, "wrong"), 0) << falls;
        EXPECT_EQ(Falls(falls, "glass"), 0) << falls;
        EXPECT_EQ(Falls(falls, "stop"), 3) << "each run ends only when the player stands";
        const std::string runs = ReadFile(dir / "out" / "runs.csv");
        EXPECT_GT(Column(runs, "air_presses"), 0) << runs;
        EXPECT_GT(Column(runs, "hops"), 0) << runs;
    }
}

TEST(AppSim, PressingInTheAirGivesMoreHopsInTheSameTime) {
    // On plain tiles a player who presses during the hop loses no time on
    // landing; with it off, no press is ever made in the air.
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    contentset::WriteTo(dir / "content", contentset::Valid());
    const std::string args = "--persona perfect --set reaction=0.4 --runs 2 --seed 5 --set continue=0 --set give_up=30 "
                             "--content '" + (dir / "content").string() + "'";
    ASSERT_EQ(Sim(args + " --set tap_ahead=0", dir / "landing"), 0);
    ASSERT_EQ(Sim(args + " --set tap_ahead=1", dir / "ahead"), 0);
    const std::string landing = ReadFile(dir / "landing" / "runs.csv");
    const std::string ahead = ReadFile(dir / "ahead" / "runs.csv");
    EXPECT_EQ(Column(landing, "air_presses"), 0);
    EXPECT_GT(Column(ahead, "air_presses"), 0);
    EXPECT_GT(Column(ahead, "hops"), Column(landing, "hops") * 5 / 4) << landing << ahead;
}

TEST(AppSim, APlayerWhoGivesUpAfterAContinueStillEndsTheRun) {
    // Back on the course after a continue the gauge waits for the first
    // press; a player whose time is up while standing there must still let
    // the run end (the simulator fails a run that goes on for an hour).
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    ASSERT_EQ(Sim("--persona perfect --runs 1 --seed 2 --jobs 1 --set reaction=5 --set continue=1 --set give_up=16",
                  dir / "out"),
              0);
    const std::string runs = ReadFile(dir / "out" / "runs.csv");
    ASSERT_EQ(Lines(runs), 2) << runs;
    EXPECT_EQ(Column(runs, "continues"), 1) << runs;
    EXPECT_EQ(Column(runs, "capped"), 1) << runs;
}

}  // namespace
