// The autoplay bot: plays the game through the screen, as a player would.
//
// Each frame, before the engine steps, the bot looks at the game and may queue
// input: Return to start a run from the lobby and to restart from the result
// screen, a press on the continue button when it decides to continue, and in a
// run a tap on the half of the screen whose lane the next tile will be in. It
// reads the next tile (counting down a lane-switching tile about to slide),
// waits a reaction time, reads the tile again just before the tap (a switch
// landed on may have moved it since), and sometimes errs. It may instead
// press for the hop after while still in the air (the game holds one press
// and takes it on landing), reading that tile through the game's own query
// for where it will stand when that hop starts; a player who reads only the
// screen cannot tell what a switch about to be landed on will do to the tiles
// ahead, nor press early for a count about to slide, so on those it waits
// for the landing. In the lobby it may
// first buy upgrades by pressing their cards, as its shop policy says.
//
// The settings make it a player model for the balance simulator (app/Sim.h,
// app/Persona.h): reaction times drawn from a distribution, error and
// hesitation rates per kind of tile, reading only what the screen shows (a
// hidden tile once it glints), and continue and shop policies. The defaults
// are the autoplay bot's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <array>

#include "app/Shop.h"
#include "core/GameDef.h"
#include "course/Pattern.h"
#include "engine/FrameDriver.h"
#include "engine/Math.h"
#include "engine/Random.h"

namespace engine {
class Engine;
}

namespace brimlet {

class AnimatedButton;
class GameManager;
class Tile;

// What the player reads the next tile as; each kind has its own error and
// hesitation rates. A tile is of the first kind that fits, in this order.
enum class TileKind { Hidden, Glass, Decoy, Switch, Slide, Count, LongHop, Plain, Total };
inline constexpr std::size_t kTileKinds = static_cast<std::size_t>(TileKind::Total);
const char* TileKindName(TileKind k);
TileKind KindOf(const Pattern& pattern, bool slidesAtNextHop);

struct BotSettings {
    float reaction = 0.32f;       // seconds from landing to the next tap: the mean, or the median when reactionSigma > 0
    float reactionSpread = 0.45f;  // with reactionSigma 0: reaction times vary uniformly by up to this fraction either way
    float reactionSigma = 0.0f;    // > 0: reaction times are log-normal with this spread (of the log)
    float errorRate = 0.02f;      // chance of tapping the wrong lane, on any tile
    float hesitateRate = 0.04f;   // chance of a long look (two to four reaction times) before a tap, on any tile
    std::array<float, kTileKinds> kindError{};     // added to errorRate on that kind
    std::array<float, kTileKinds> kindHesitate{};  // added to hesitateRate on that kind
    float tapAhead = 0.0f;        // chance, each hop, of pressing for the hop after while still in the air
    float tapAheadAt = 0.5f;      // when in the hop that press comes, as a fraction of the hop's time
    float reread = 1.0f;          // chance of reading the tile again just before tapping (a switch may have moved it)
    bool readShown = false;       // reads only what the screen shows: waits for a hidden tile's glint
    float continueRate = 0.3f;    // chance of taking the continue when offered
    ShopPolicy shop = ShopPolicy::None;  // what it buys in the lobby before each run
    float giveUpAfter = 0.0f;     // > 0: seconds of game time after which it stops tapping and lets the run end
    uint64_t seed = 1;
};

// One fall: what the player was hopping to and how it stood.
struct FallRecord {
    TileKind kind = TileKind::Plain;  // of the tile aimed at
    EFFECT effect = EFFECT::No000;
    int32_t type = 0;                 // the tile's kind number as written
    int32_t tileIndex = 0;            // course index aimed at
    int32_t group = 0;                // as shown (from 1)
    REASON reason = REASON::None;
    float gauge = 0.0f;               // gauge fill fraction at the fall
    float standing = 0.0f;            // seconds stood before the fatal hop (or until the gauge ran out)
};

struct RunRecord {
    int number = 0;
    int32_t score = 0;
    int32_t group = 0;  // as shown to the player (from 1)
    int32_t gold = 0;   // what the run paid
    int hops = 0;
    int continues = 0;
    int purchases = 0;  // upgrades bought in the lobby before the run
    int airPresses = 0; // lane presses made while the character was in the air
    int course = 0;     // pattern file played (from 1)
    int32_t totalLevel = 0, recoveryLevel = 0, goldLevel = 0;  // at the start of the run
    int32_t tileIndex = 0;   // course index of the last tile aimed at
    int32_t goldBase = 0;    // of `gold`: the pay for playing (grows with gold gain and continues)
    int32_t goldGroups = 0;  // of `gold`: what the groups reached paid on the way
    std::vector<FallRecord> falls;
    bool capped = false;  // the bot gave up (giveUpAfter) and let the gauge run out
    REASON reason = REASON::None;  // of the last fall
    float seconds = 0.0f;          // game time from the first tap to the result screen
    std::string screens;           // the screens passed through, e.g. "Lobby > Game > Result > Lobby"
    std::vector<uint8_t> replay;   // the banked run's replay (core/Replay.h), encoded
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
    // Rolls, once a hop, whether to press in the air for the hop after, and plans it.
    void PlanAhead();
    // pressAt >= 0: game time of the press unless the player hesitates; < 0: a reaction time from now.
    void PlanFor(int32_t target, RnL lane, const Tile* tile, float pressAt = -1.0f);
    engine::Vector2 LanePoint(RnL lane) const;
    void PressReturnOffTheInterface();
    void PressButton(const AnimatedButton& button);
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
    bool m_tapErred = false;    // the planned tap goes to the other lane from the one read
    float m_waitSince = -1.0f;  // game time it began waiting for a hidden tile to show
    FallRecord m_aim;           // the tile the hop under way (or the next one) aims at
    std::optional<FallRecord> m_aheadAim;  // the tile a press made in the air aims at, until the landing
    int32_t m_aheadRolledFor = -1;  // landing index whose hop has had its roll for pressing ahead
    bool m_landedThisRun = false;  // the character has landed on a row of this run's course
    float m_hopStart = 0.0f;    // game time the hop under way started
    float m_landedAt = 0.0f;    // game time of the last landing
    float m_lastStand = 0.0f;   // seconds stood before the last hop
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
