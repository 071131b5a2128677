// The result card as the player reads it: an opaque card, and the "x2" badge
// right after the gold it doubles, however long the number.
#include <gtest/gtest.h>

#include <string>

#include "engine/Render.h"
#include "engine/Widgets.h"
#include "profile/User.h"
#include "screens/Result.h"
#include "tests/screens/ScreensFixture.h"

namespace {

using brimlet::MenuState;
using brimlet::RnL;

class ResultScreen : public screensfixture::ScreensFixture {
protected:
    // The gold gain level sets how many digits the run's gold has.
    virtual int GoldLevel() const { return 0; }
    void PrepareContent(engine::Resources&) override { engine->GetStore().Set(brimlet::User::kGoldLevelKey, GoldLevel()); }
    void FallToResult() {
        StartRun();
        DismissHint();
        const RnL lane = Manager().NextLane();
        ASSERT_NE(lane, RnL::None);
        HopTo(lane == RnL::Left ? RnL::Right : RnL::Left);
        ASSERT_TRUE(RunUntil([&] { return Menu() == MenuState::Result; }, 10.0f));
        Frames(1);
    }
};

class ResultCard : public ResultScreen, public ::testing::WithParamInterface<int> {
protected:
    int GoldLevel() const override { return GetParam(); }
};

TEST_P(ResultCard, TheDoubleBadgeSitsRightAfterTheGold) {
    FallToResult();
    const auto& gold = Get<engine::Text>("Result/Card/Gold");
    ASSERT_TRUE(Shown("Result/Card/Double"));
    const engine::Rect goldBox = gold.WorldRect();
    // Left-aligned: the digits end at the box's left edge plus their width.
    const float digitsEnd = goldBox.min.x + gold.PreferredWidth();
    for (const auto& c : Find("Result/Card/Double")->Components()) {
        const auto* w = dynamic_cast<const engine::Widget*>(c.get());
        if (!w) continue;
        EXPECT_NEAR(w->WorldRect().min.x - digitsEnd, brimlet::Result::kDoubleGap, 0.5f)
            << gold.GetText() << ": the badge's pill and word start just after the digits";
    }
    // And it stays on the card.
    const engine::Rect card = Get<engine::Image>("Result/Card").WorldRect();
    EXPECT_LT(Get<engine::Image>("Result/Card/Double").WorldRect().max.x, card.max.x - 20.0f);
}

INSTANTIATE_TEST_SUITE_P(GoldOfTwoToFourDigits, ResultCard, ::testing::Values(0, 40, 100));

// The card's picture is fully opaque inside its rounded edge, and drawn without fading.
TEST_F(ResultScreen, NothingShowsThroughTheCard) {
    FallToResult();
    const auto& card = Get<engine::Image>("Result/Card");
    EXPECT_EQ(card.color.a, 1.0f);
    ASSERT_NE(card.sprite, nullptr);
    const engine::Texture& t = *card.sprite->texture;
    int seeThrough = 0;
    // Every pixel well inside the corners.
    for (int y = t.height / 8; y < t.height * 7 / 8; ++y) {
        for (int x = t.width / 8; x < t.width * 7 / 8; ++x) {
            seeThrough += t.rgba[static_cast<std::size_t>((y * t.width + x) * 4 + 3)] < 255 ? 1 : 0;
        }
    }
    EXPECT_EQ(seeThrough, 0);
}

}  // namespace
