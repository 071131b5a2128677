// What the start readies before the window opens (where the GL driver is
// looked for; the input method's compose table): no display needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/gl/Window.h"

namespace {

struct DriverCase {
    const char* driversPath;  // LIBGL_DRIVERS_PATH
    const char* glxFolder;    // where Mesa's GLX library lies
    const char* file;         // what is loaded ahead; "" for nothing
};

class GlDriverAhead : public ::testing::TestWithParam<DriverCase> {};

TEST_P(GlDriverAhead, IsTheSoftwareDriverOfTheFolderMesaWouldSearchFirst) {
    const DriverCase& c = GetParam();
    EXPECT_EQ(engine::gl::DriverAheadFile(c.driversPath, c.glxFolder), std::string(c.file));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, GlDriverAhead,
    ::testing::Values(
        // Without the setting, the "dri" folder beside the GLX library.
        DriverCase{"", "/usr/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"},
        // The setting wins, with or without its last slash; only its first folder counts.
        DriverCase{"/opt/mesa/dri", "/usr/lib", "/opt/mesa/dri/swrast_dri.so"},
        DriverCase{"/opt/mesa/dri/:/usr/lib/dri", "", "/opt/mesa/dri/swrast_dri.so"},
        // A setting whose first folder is empty says nothing.
        DriverCase{":/opt/mesa/dri", "/usr/lib64", "/usr/lib64/dri/swrast_dri.so"},
        // No Mesa and no setting: nothing to load.
        DriverCase{"", "", ""}));

// The input method reads an empty compose table, unless the player named one.
TEST(GlComposeTable, IsLeftOutUnlessThePlayerChoseOne) {
    const struct {
        const char* before;  // XCOMPOSEFILE; nullptr when unset
        const char* after;
    } cases[] = {{nullptr, "/dev/null"}, {"/home/player/.XCompose", "/home/player/.XCompose"}};
    for (const auto& c : cases) {
        if (c.before) {
            ::setenv("XCOMPOSEFILE", c.before, 1);
        } else {
            ::unsetenv("XCOMPOSEFILE");
        }
        engine::gl::SkipComposeTable();
        const char* now = std::getenv("XCOMPOSEFILE");
        ASSERT_NE(now, nullptr) << (c.before ? c.before : "unset");
        EXPECT_EQ(std::string(now), c.after);
    }
    ::unsetenv("XCOMPOSEFILE");
}

}  // namespace
