// Buttons pressed by name from the command line (--taps), headless: each
// press reaches the button a player would tap and opens what it opens; a
// button that is not on the screen stops the run and says which.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    std::string out;
    int code = -1;
};

Outcome Headless(const std::string& taps, int frames) {
    const std::string command = std::string(BRIMLET_BINARY) + " --headless --print-scene --seed 5 --lang en --frames " +
                                std::to_string(frames) + " --taps '" + taps + "' 2>&1";
    Outcome run;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
        const int status = ::pclose(p);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// Whether the printed tree has `object` (a line starting with it, after the
// indent) shown.
bool Shown(const std::string& tree, const std::string& object) {
    const std::string shown = " " + object + ":", hidden = " " + object + " (hidden)";
    return tree.find(shown) != std::string::npos && tree.find(hidden) == std::string::npos;
}

struct Press {
    const char* taps;
    const char* opens;  // the object shown after the presses
};

class AppButtons : public ::testing::TestWithParam<Press> {};

TEST_P(AppButtons, APressByNameOpensWhatTheButtonOpens) {
    const Press& press = GetParam();
    const Outcome run = Headless(press.taps, 60 + 30 * 4);
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(Shown(run.out, press.opens)) << press.taps << " leaves " << press.opens << " hidden:\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Names, AppButtons,
                         ::testing::Values(Press{"ranking", "Screen"},                 // the leaderboard's
                                           Press{"gear", "Content"},                   // the options' drawer
                                           Press{"gear,character", "CharacterPanel"},  //
                                           Press{"gear,courses", "StagePanel"},        //
                                           Press{"gear,character,shop", "ShopPanel"},  //
                                           Press{"link", "MessageBox"},                //
                                           Press{"gear,exit", "MessageBox"},           //
                                           // By the path of names in the tree.
                                           Press{"Lobby/Options,OptionsPanel/Content/CourseButton", "StagePanel"}));

TEST(AppButtonsAbsent, AButtonNotOnTheScreenStopsTheRunAndSaysWhichAndWhen) {
    // The leaderboard has Close, not Back; the result's continue is not up in the lobby.
    for (const char* taps : {"ranking,back", "continue"}) {
        const Outcome run = Headless(taps, 200);
        EXPECT_EQ(run.code, 1) << taps;
        EXPECT_NE(run.out.find("is not on the screen at frame"), std::string::npos) << run.out;
    }
    const Outcome closed = Headless("ranking,close", 200);
    ASSERT_EQ(closed.code, 0) << closed.out;
    EXPECT_FALSE(Shown(closed.out, "Screen")) << "Close puts the leaderboard away";
}

}  // namespace
