// The command line of the executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

using brimlet::Options;
using brimlet::ParseOptions;

TEST(AppOptions, NoArgumentsGiveTheDefaults) {
    std::string error;
    const auto o = ParseOptions({}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->headless);
    EXPECT_FALSE(o->autoplay);
    EXPECT_EQ(o->runs, 1);
    EXPECT_FALSE(o->seedGiven);
    EXPECT_TRUE(o->contentDir.empty());
}

TEST(AppOptions, ReadsEveryOption) {
    std::string error;
    const auto o = ParseOptions({"--headless", "--autoplay", "--quiet", "--runs", "30", "--seed", "18446744073709551615",
                                 "--reaction", "0.5", "--error-rate", "0", "--continue-rate", "1", "--fps", "120",
                                 "--content", "some/where", "--data-dir", "else/where"},
                                error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->autoplay);
    EXPECT_TRUE(o->quiet);
    EXPECT_EQ(o->runs, 30);
    EXPECT_TRUE(o->seedGiven);
    EXPECT_EQ(o->seed, 18446744073709551615ull);
    EXPECT_FLOAT_EQ(o->reaction, 0.5f);
    EXPECT_FLOAT_EQ(o->errorRate, 0.0f);
    EXPECT_FLOAT_EQ(o->continueRate, 1.0f);
    EXPECT_FLOAT_EQ(o->frameRate, 120.0f);
    EXPECT_EQ(o->contentDir, "some/where");
    EXPECT_EQ(o->dataDir, "else/where");

    const auto help = ParseOptions({"-h"}, error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
}

struct BadLine {
    std::vector<std::string> args;
    const char* mentions;  // part of the error
};

class AppOptionsErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(AppOptionsErrors, AreRejectedWithAReason) {
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().args, error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppOptionsErrors,
    ::testing::Values(BadLine{{"--fast"}, "unknown option \"--fast\""},
                      BadLine{{"--headless", "runs"}, "unknown option \"runs\""},
                      BadLine{{"--runs"}, "--runs needs a value"},
                      BadLine{{"--headless", "--seed"}, "--seed needs a value"},
                      BadLine{{"--content"}, "--content needs a value"},
                      BadLine{{"--runs", "0"}, "\"0\""},
                      BadLine{{"--runs", "1000001"}, "\"1000001\""},
                      BadLine{{"--runs", "3x"}, "\"3x\""},
                      BadLine{{"--runs", "-2"}, "\"-2\""},
                      BadLine{{"--seed", "-1"}, "\"-1\""},
                      BadLine{{"--seed", ""}, "--seed"},
                      BadLine{{"--fps", "5"}, "\"5\""},
                      BadLine{{"--reaction", "nan"}, "\"nan\""},
                      BadLine{{"--error-rate", "1.5"}, "\"1.5\""},
                      BadLine{{"--continue-rate", "half"}, "\"half\""},
                      BadLine{{"--content", ""}, "--content needs a folder"},
                      BadLine{{"--data-dir", ""}, "--data-dir needs a folder"}));

TEST(AppOptions, UsageListsEveryOption) {
    const std::string usage = brimlet::Usage();
    for (const char* option : {"--headless", "--autoplay", "--runs", "--seed", "--reaction", "--error-rate",
                               "--continue-rate", "--fps", "--content", "--data-dir", "--quiet", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
