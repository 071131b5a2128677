// docs/scene.md shows the tree the builder makes; this keeps the two together.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Compares the first plain fenced block after a heading in docs/scene.md, character for character,
// with what the game's binary prints for --print-scene, so a change to the tree fails here until
// the notes follow.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TEST(AppSceneDoc, TheNotesShowTheTreeTheBuilderMakes) {
    const auto doc = Slurp(std::filesystem::path(BRIMLET_TEST_CONTENT_DIR) / ".." / "docs" / "scene.md");
    const std::size_t section = doc.find("## The tree");
    ASSERT_NE(section, std::string::npos);
    const std::size_t start = doc.find("```\n", section);
    const std::size_t end = doc.find("```", start + 4);
    ASSERT_NE(end, std::string::npos);
    // The opening fence and its newline are 4 characters, so a fence at 100 and a closing one at
    // 180 leave the 76 characters from 104 on, the last newline included.
    const std::string documented = doc.substr(start + 4, end - start - 4);
    const std::string printed = Output(std::string(BRIMLET_BINARY) + " --print-scene");
    EXPECT_EQ(documented, printed) << "run `brimlet --print-scene` and paste its output into docs/scene.md";
}

}  // namespace
