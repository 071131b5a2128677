// Count tiles as the player sees them: the sign turns its arrowhead towards
// the other lane, while the numeral lies upright on both lanes and shows the
// hops left.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "art/Art.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "tests/common/GameFixture.h"

namespace {

class CountSigns : public gamefixture::GameFixture {
protected:
    // Counts of 1 and 2 hops, plain and on switch tiles, in both lanes.
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources,
                               "id,array,type,effect,world,score,percent\n"
                               "1,1,1,0,0,1,40\n2,1,2,0,0,1,30\n3,1,3,4,0,1,30\n");
    }
};

TEST_F(CountSigns, NumeralsReadUprightOnBothLanes) {
    Frames(2);
    std::set<brimlet::RnL> lanes;
    int counts = 0;
    for (brimlet::Tile* tile : Tiles().TileList()) {
        if (!tile->Object().ActiveInHierarchy() || !brimlet::IsLaneSwitching(tile->GetPattern().type)) continue;
        const engine::SceneObject* sign = tile->Object().FindChild("Sign");
        const engine::SceneObject* numeral = tile->Object().FindChild("Numeral");
        ASSERT_NE(sign, nullptr);
        ASSERT_NE(numeral, nullptr);
        const auto& signSprite = sign->GetComponent<engine::SpriteRenderer>()->sprite;
        const auto& shown = numeral->GetComponent<engine::SpriteRenderer>()->sprite;
        // The numeral goes with the sign: plain counts use the first three, switch tiles the next.
        const bool onSwitch = tile->GetPattern().effect == brimlet::EFFECT::No004;
        ASSERT_GE(tile->Turn(), 1);
        EXPECT_EQ(shown, brimlet::art::NumeralSprites()[static_cast<std::size_t>(tile->Turn() - 1 + (onSwitch ? 3 : 0))]);
        EXPECT_EQ(shown, brimlet::art::NumeralFor(signSprite));
        // The sign is turned a quarter towards the other lane...
        const engine::Vector3 signTop = sign->GetTransform().LocalToWorld().MultiplyVector({0, 1, 0}).Normalized();
        EXPECT_NEAR(std::abs(signTop.x), 1.0f, 1e-3f);
        // ...the numeral's top points away from the camera, up the screen.
        const engine::Vector3 top = numeral->GetTransform().LocalToWorld().MultiplyVector({0, 1, 0}).Normalized();
        EXPECT_NEAR(top.z, 1.0f, 1e-3f) << "lane " << static_cast<int>(tile->GetRnL());
        EXPECT_EQ(numeral->GetComponent<engine::SpriteRenderer>()->color.a, sign->GetComponent<engine::SpriteRenderer>()->color.a);
        lanes.insert(tile->GetRnL());
        ++counts;
    }
    EXPECT_GE(counts, 4);
    EXPECT_EQ(lanes.size(), 2u) << "counts on both lanes";
}

// A plain tile shows no numeral.
TEST(CountSignPictures, OnlyCountsHaveANumeral) {
    const auto& signs = brimlet::art::SignSprites();
    for (std::size_t i = 0; i < signs.size(); ++i) {
        const bool count = (i >= 1 && i <= 3) || (i >= 6 && i <= 8);
        EXPECT_EQ(brimlet::art::NumeralFor(signs[i]) != nullptr, count) << brimlet::art::SignNames()[i];
    }
    EXPECT_EQ(brimlet::art::NumeralFor(nullptr), nullptr);
}

}  // namespace
