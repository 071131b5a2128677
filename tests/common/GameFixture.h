// A whole game scene, headless, on the real content (or content a test puts
// in place of it), with helpers to tap and to run frames as a player would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Balance.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/Engine.h"
#include "profile/User.h"
#include "shell/GameApplication.h"
#include "shell/Logo.h"
#include "tests/common/GameScenes.h"

namespace gamefixture {

constexpr float kFrame = 1.0f / 60.0f;

class GameFixture : public ::testing::Test {
protected:
    // Override to replace content files (Resources::Put) before the scene is built.
    virtual void PrepareContent(engine::Resources& resources) { (void)resources; }
    virtual uint64_t Seed() const { return 12345; }
    // Override to change the engine's set-up (a store kept in a file, say).
    virtual void Configure(engine::EngineConfig& config) { (void)config; }

    void SetUp() override {
        engine::EngineConfig config;
        config.seed = Seed();
        config.screenSize = gamefixture::GameScreen();
        Configure(config);
        engine = std::make_unique<engine::Engine>(config);
        engine->GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
        PrepareContent(engine->GetResources());
        gamefixture::RegisterGameScenes(*engine);
        engine->LoadScene(brimlet::kGameScene);
        Frames(1);  // the first frame: starts run, the game manager lays the course
    }
    void TearDown() override { engine.reset(); }

    brimlet::GameManager& Manager() {
        return *engine->GetScene().FindWithTag(brimlet::kGameManagerTag)->GetComponent<brimlet::GameManager>();
    }
    brimlet::Player& Player() { return Manager().GetPlayer(); }
    brimlet::TileManager& Tiles() { return Manager().GetTileManager(); }
    brimlet::Balance& Gauge() { return Manager().GetBalance(); }
    brimlet::User& Profile() { return brimlet::GameApplication::get()->GetUser(); }
    brimlet::MenuState Menu() { return Manager().GetMenuState(); }

    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine->Step(dt);
    }
    void Seconds(float s, float dt = kFrame) { Frames(static_cast<int>(s / dt + 0.5f), dt); }
    // Runs frames until `done` holds; false if it did not within `limit` seconds.
    bool RunUntil(const std::function<bool()>& done, float limit = 30.0f, float dt = kFrame) {
        for (float t = 0.0f; t < limit; t += dt) {
            if (done()) return true;
            engine->Step(dt);
        }
        return done();
    }

    // A press at the middle of the left or right half of the screen.
    void Tap(brimlet::RnL lane) {
        const engine::Vector2 s = engine->ScreenSize();
        engine->GetInput().QueuePress({s.x * (lane == brimlet::RnL::Left ? 0.25f : 0.75f), s.y * 0.6f});
    }
    void PressReturn() { engine->GetInput().QueueKey(engine::Key::Return); }

    // From the lobby into a run (waits out the lobby's tap guard).
    void StartRun() {
        Seconds(0.6f);
        PressReturn();
        Frames(1);
    }
    // Dismisses the first-run hint (waits out its guard).
    void DismissHint() {
        Seconds(0.6f);
        Tap(brimlet::RnL::Left);
        Frames(1);
    }
    // The tile the next hop lands on (course index).
    int32_t NextIndex() { return Manager().NextIndex(); }
    brimlet::Tile* NextTile() { return Tiles().TileAt(NextIndex()); }
    // Hops into `lane` and waits for the landing (or the fall).
    void HopTo(brimlet::RnL lane) {
        Tap(lane);
        Frames(1);  // the press reaches the character
        RunUntil([&] { return Player().GetState() != brimlet::State::Move; }, 2.0f);
    }
    // Hops to wherever the next tile will be when the hop lands.
    void HopRight() {
        const brimlet::RnL lane = Manager().NextLane();
        ASSERT_NE(lane, brimlet::RnL::None);
        HopTo(lane);
    }

    std::unique_ptr<engine::Engine> engine;
};

// A tuning record with the given drain rates (and zeros elsewhere), in the
// content's "Name=value" form; the rest of the record is not read by play.
inline std::string SettingsText(float decreaseBalance, float decreaseArray) {
    std::string s = "DecreaseBalance=" + std::to_string(decreaseBalance) + "\n" +
                    "DecreaseArray=" + std::to_string(decreaseArray) + "\n";
    for (const char* name : {"BasicBalance", "BasicArray", "RecoveryBalance", "RecoveryArray", "ElapsedTime"}) {
        s += std::string(name) + "=0\n";
    }
    for (const char* name :
         {"MoneyPercents", "MoneyValues", "MoneyProbability", "CoinPercents", "CoinValues", "CoinProbability"}) {
        s += std::string(name) + "=0,0,0\n";
    }
    return s;
}

// A pattern file of one group of one pattern (type, effect, score), for courses made to order.
inline std::string OneGroup(int type, int effect, int score = 1) {
    return "id,array,type,effect,world,score,percent\n1,1," + std::to_string(type) + "," + std::to_string(effect) +
           ",0," + std::to_string(score) + ",100\n";
}

// Puts the same pattern file in all five slots, so every run lays that course.
inline void PutCourse(engine::Resources& resources, const std::string& patternFile) {
    for (int i = 1; i <= 5; ++i) resources.Put("Stage/Pattern_0" + std::to_string(i), patternFile);
}

}  // namespace gamefixture
