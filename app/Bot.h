// The autoplay bot: plays the game through the screen, as a player would.
//
// Each frame, before the engine steps, the bot looks at the game and may queue
// input: Return to start a run from the lobby and to restart from the result
// screen, a press on the continue button when it decides to continue, and in a
// run a tap on the half of the screen whose lane the next tile will be in. It
// reads the next tile (counting down a lane-switching tile about to slide),
// waits a reaction time, and sometimes errs. In the lobby it may first buy
// upgrades by pressing their cards, as its shop policy says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/Shop.h"
#include "core/GameDef.h"
#include "engine/FrameDriver.h"
#include "engine/Math.h"
#include "engine/Random.h"

namespace engine {
class Engine;
}

namespace brimlet {

class GameManager;

struct BotSettings {
    float reaction = 0.32f;       // seconds from landing to the next tap, on average
    float reactionSpread = 0.45f;  // reaction times vary by up to this fraction either way
    float errorRate = 0.02f;      // chance of tapping the wrong lane
    float hesitateRate = 0.04f;   // chance of a long look (two to four reaction times) before a tap
    float continueRate = 0.3f;    // chance of taking the continue when offered
    ShopPolicy shop = ShopPolicy::None;  // what it buys in the lobby before each run
    uint64_t seed = 1;
};

struct RunRecord {
    int number = 0;
    int32_t score = 0;
    int32_t group = 0;  // as shown to the player (from 1)
    int32_t gold = 0;   // what the run paid
    int hops = 0;
    int continues = 0;
    int purchases = 0;  // upgrades bought in the lobby before the run
    REASON reason = REASON::None;  // of the last fall
    float seconds = 0.0f;          // game time from the first tap to the result screen
    std::string screens;           // the screens passed through, e.g. "Lobby > Game > Result > Lobby"
};

class Bot {
public:
    Bot(engine::Engine& engine, BotSettings settings);

    // Queues this frame's input; call before Engine::Step.
    void BeforeFrame();
    // Called after Engine::Step: notes hops, falls and finished runs.
    void AfterFrame();

    int RunsFinished() const { return m_runsFinished; }
    void SetOnRun(std::function<void(const RunRecord&)> fn) { m_onRun = std::move(fn); }

private:
    GameManager* Manager();
    void PlanTap();
    engine::Vector2 LanePoint(RnL lane) const;
    void PressReturnOffTheInterface();
    void PressButton(const class AnimatedButton& button);
    // Presses the card the shop policy buys now; false when it buys nothing.
    bool Shop();

    engine::Engine& m_engine;
    BotSettings m_settings;
    engine::Random m_random;
    GameManager* m_manager = nullptr;
    std::function<void(const RunRecord&)> m_onRun;

    MenuState m_lastMenu = MenuState::Lobby;
    bool m_seenMenu = false;  // the first screen has been written down
    State m_lastState = State::None;
    float m_tapAt = -1.0f;  // game time of the planned tap; < 0 when none
    RnL m_tapLane = RnL::None;
    int32_t m_plannedFor = -1;  // course index the planned tap aims at
    float m_menuSince = 0.0f;
    bool m_decidedContinue = false;
    bool m_continue = false;
    RunRecord m_run;
    float m_runStart = 0.0f;
    int m_runsFinished = 0;
};

const char* ReasonName(REASON r);

// The bot at the controls of a host without a window: its taps are each
// frame's input and it looks at every finished frame. The headless run and
// the benchmarks drive their frames through it, at a fixed frame time.
class BotHost : public engine::FrameHost {
public:
    explicit BotHost(Bot& bot) : m_bot(bot) {}
    void QueueInput(engine::Input&, engine::Vector2) override { m_bot.BeforeFrame(); }
    void AfterStep() override { m_bot.AfterFrame(); }

private:
    Bot& m_bot;
};

}  // namespace brimlet
