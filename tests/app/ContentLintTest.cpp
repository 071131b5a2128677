// The content lint on small made-up courses: each finding on the course made
// to show it, none on a plain course.
#include <gtest/gtest.h>

#include <string>

#include "app/ContentCheck.h"
#include "app/ContentLint.h"
#include "course/Patterns.h"
#include "engine/Resources.h"
#include "tests/app/ContentSet.h"

namespace {

using brimlet::ContentReport;
using brimlet::Patterns;

constexpr const char* kHeader = "id,array,type,effect,world,score,percent\n";

ContentReport Lint(const contentset::Files& files) {
    engine::Resources resources;
    contentset::Put(resources, files);
    ContentReport r;
    brimlet::LintContent(resources, r, brimlet::LintLimits{.slowMedianFall = 60});
    return r;
}

std::string All(const ContentReport& r) {
    std::string s;
    for (const auto& l : r.lint) s += l + "\n";
    return s;
}

TEST(AppContentLint, APlainCourseHasNoFindings) {
    const ContentReport r = Lint(contentset::Valid());
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.lint.empty()) << All(r);
    // The start-up check runs the lint too.
    engine::Resources resources;
    contentset::Put(resources, contentset::Valid());
    EXPECT_TRUE(brimlet::CheckContent(resources).lint.empty());
}

struct Finding {
    const char* what;
    std::string course;  // Pattern_02's text; the other four stay plain
    std::string expected;  // the start of the finding: file, line, field, and its words
};

class AppContentLintFindings : public ::testing::TestWithParam<Finding> {};

TEST_P(AppContentLintFindings, NameTheFileLineAndField) {
    contentset::Files files = contentset::Valid();
    files[Patterns::FileName(2)] = GetParam().course;
    const ContentReport r = Lint(files);
    EXPECT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.lint.size(), 1u) << GetParam().what << "\n" << All(r);
    EXPECT_EQ(r.lint[0].rfind(Patterns::FileName(2) + ":" + GetParam().expected, 0), 0u) << r.lint[0];
}

INSTANTIATE_TEST_SUITE_P(
    Courses, AppContentLintFindings,
    ::testing::Values(
        Finding{"a switch and a count in one group", std::string(kHeader) + "1,1,0,0,0,1,100\n2,20,0,4,0,1,50\n3,20,1,0,0,1,50\n",
                "4: field 'type': the group at tile 20 lays switch tiles (line 3) and count tiles"},
        Finding{"a kind first seen late", std::string(kHeader) + "1,1,0,0,0,1,100\n2,80,0,1,0,1,100\n",
                "3: field 'array': hidden tiles first appear at tile 80, after where half"},
        Finding{"a weight of 0", std::string(kHeader) + "1,1,0,0,0,1,100\n2,1,0,3,0,1,0\n",
                "3: field 'percent': weight 0: this pattern is never drawn"},
        Finding{"a weight too small for a short group",
                std::string(kHeader) + "1,1,0,0,0,1,100000\n2,1,0,3,0,1,1\n3,11,0,0,0,1,100\n",
                "3: field 'percent': weight 1 of 100001 draws 0.000 times in the group's 10 tiles"}));

TEST(AppContentLint, AGroupNoPlayerCanPassIsAnError) {
    contentset::Files files = contentset::Valid();
    // A drain so fast that no top-up keeps up, over a group of 200 tiles with another after it.
    files["Settings"] = gamefixture::SettingsText(100000.0f, 0.0f);
    files[Patterns::FileName(4)] = std::string(kHeader) + "1,1,0,0,0,1,100\n2,201,0,0,0,1,100\n";
    const ContentReport r = Lint(files);
    EXPECT_EQ(r.error.rfind(Patterns::FileName(4) + ":2: field 'array': the group at tile 1 cannot be passed", 0), 0u)
        << r.error;
    // The last group repeats until the run ends, which is its purpose: never reported.
    files = contentset::Valid();
    files["Settings"] = gamefixture::SettingsText(100000.0f, 0.0f);
    EXPECT_TRUE(Lint(files).Ok());
}

}  // namespace
