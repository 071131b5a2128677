// The service's command line and its pepper file: odd arguments are refused
// naming the option, a connection string (which may hold a password) is never
// echoed, and the pepper is made once, private, and read back the same.
#include "Backends.h"

#include "board/Settings.h"

#include <sys/stat.h>

#include <fstream>

namespace board_test {
namespace {

// Fields whose option is absent from the list keep the value a new Settings starts with, which is
// how host can be checked without passing --host.
TEST(BoardSettings, ArgumentsAreReadOrRefusedNamingTheOption) {
    board::Settings settings;
    std::string why;
    ASSERT_TRUE(board::ParseSettings({"--port", "0", "--postgres", "host=/run/pg dbname=b", "--verifiers", "3",
                                      "--player-rate", "0.5", "--trust-proxy"},
                                     settings, why))
        << why;
    EXPECT_EQ(settings.port, 0);
    EXPECT_EQ(settings.postgres, "host=/run/pg dbname=b");
    EXPECT_EQ(settings.verifiers, 3);
    EXPECT_DOUBLE_EQ(settings.limits.playerPerSecond, 0.5);
    EXPECT_TRUE(settings.trustProxy);
    EXPECT_EQ(settings.host, "127.0.0.1") << "loopback unless told";

    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    // 65536 is one past the largest 16-bit port. 80x starts with digits, so a parser that stops at
    // the first other character would take it as 80.
    const Case cases[] = {
        {{"--port", "65536"}, "--port"},
        {{"--port", "80x"}, "--port"},
        {{"--port"}, "--port needs a value"},
        {{"--threads", "0"}, "--threads"},
        {{"--verifiers", "-1"}, "--verifiers"},
        {{"--address-rate", "fast"}, "--address-rate"},
        {{"--frobnicate", "1"}, "unknown option --frobnicate"},
        {{"stray"}, "unknown argument stray"},
        {{"--host", ""}, "--host"},
    };
    for (const Case& c : cases) {
        // Each row parses into new settings, so nothing written before a refusal reaches the next
        // row.
        board::Settings other;
        EXPECT_FALSE(board::ParseSettings(c.arguments, other, why)) << c.arguments.front();
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
    EXPECT_FALSE(board::ParseSettings({"--postgres", ""}, settings, why)) << "not a quiet fall back to SQLite";
    EXPECT_NE(why.find("--postgres"), std::string::npos) << why;
}

TEST(BoardSettings, ThePepperIsMadeOncePrivatelyAndReadBack) {
    TempFolder folder;
    // Nothing here creates data, so LoadPepper has to make the folder as well as the file.
    const std::filesystem::path file = folder.Path() / "data" / "pepper";
    std::string first, second, why;
    ASSERT_TRUE(board::LoadPepper(file, first, why)) << why;
    EXPECT_GE(first.size(), 32u);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions, where 0600 is
    // read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the service's user reads it";
    ASSERT_TRUE(board::LoadPepper(file, second, why)) << why;
    EXPECT_EQ(first, second) << "a restart keeps the players' secrets valid";

    // The temporary stream closes at the end of this statement, so the short text is on disk
    // before the next load. An unusable pepper must be refused, not replaced, since a new one
    // would make the stored secrets worthless.
    std::ofstream(file, std::ios::trunc) << "short\n";
    EXPECT_FALSE(board::LoadPepper(file, second, why));
    EXPECT_NE(why.find("line 1"), std::string::npos) << why;
}

}  // namespace
}  // namespace board_test
