// The spine of the game scene.
//
// The game manager shows one screen per menu state (lobby, run, result),
// prepares and starts runs, and is the one place a hop passes through: the
// character announces each hop before it starts and reports its landing, and
// the game manager hands both on, in a fixed order, to the course, the gauge,
// the scoring, the display and the floating scores. It drains the gauge while
// the character stands, shifts the whole world back every 14 rows so that
// coordinates stay small, starts the course's end-of-run wave, and restores a
// failed run on a continue. It also records every run for its replay
// (core/ReplayRecorder.h) and hands the replay on when the run is banked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/GameDef.h"
#include "core/ReplayRecorder.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace brimlet {

class Balance;
class CameraController;
class EffectManager;
class Floating;
class GameUI;
class Player;
class StageManager;
class Starting;
class TileManager;

class GameManager : public engine::ComponentOf<GameManager> {
public:
    // What the scene wires into the game manager.
    struct Wiring {
        StageManager* stageManager = nullptr;
        TileManager* tileManager = nullptr;
        EffectManager* effectManager = nullptr;
        Player* player = nullptr;
        Floating* floating = nullptr;
        Starting* starting = nullptr;
        CameraController* camera = nullptr;
        std::shared_ptr<const Settings> settings;
        GameUI* gameUI = nullptr;
        std::array<engine::SceneObject*, static_cast<std::size_t>(MenuState::Total)> menuObjs{};
        engine::Text* textFPS = nullptr;
        engine::Text* textTime = nullptr;
        engine::Text* textLog = nullptr;
    };
    void Wire(Wiring wiring) { m_wiring = std::move(wiring); }

    void SwitchMenuState(MenuState state);
    void GameInit();
    void GameStart();
    void Continue();
    void BeforeMovement(int32_t jump);
    bool AfterMovement(int32_t jump);
    bool Hesitating();
    void Directing();

    // The run's replay. A press on a half of the run screen, and the continue
    // button's press, as they are taken.
    void RecordPress(RnL side) { m_recorder.Press(side); }
    void RecordContinue() { m_recorder.Continue(); }
    // The run was banked (its gold paid) in the frame under way: its replay
    // is finished, kept as the last one and handed to the game services.
    void Banked(int64_t score, int64_t goldBanked);
    // The encoded replay of the run banked last; empty before the first.
    const std::vector<uint8_t>& LastReplay() const { return m_lastReplay; }
    // While set (a replay being watched or verified), banked runs are not
    // handed to the game services.
    void SetReplaying(bool replaying) { m_replaying = replaying; }
    bool Replaying() const { return m_replaying; }
    // Whether a run is being recorded (from its start in the lobby until it is banked).
    bool Recording() const { return m_recorder.Recording(); }
    // The digest of the rule files, computed when the scene was made.
    const engine::Sha256Digest& ContentDigest() const { return m_content; }

    // Debug outputs; nothing in the game's flow calls them.
    void ShowFPS();
    void ElapsedTime(float time);
    void Log(std::string_view log);

    MenuState GetMenuState() const { return m_menuState; }
    const Settings& GetSettings() const { return *m_wiring.settings; }
    Balance& GetBalance() const { return *m_balance; }
    Player& GetPlayer() const { return *m_wiring.player; }
    TileManager& GetTileManager() const { return *m_wiring.tileManager; }
    EffectManager& GetEffectManager() const { return *m_wiring.effectManager; }
    GameUI& GetGameUI() const { return *m_wiring.gameUI; }
    engine::SceneObject* MenuObject(MenuState state) const {
        return m_wiring.menuObjs[static_cast<std::size_t>(state)];
    }
    engine::Vector3 Offset() const { return m_offset; }
    // The course index the next hop lands on (the first row before the first hop).
    int32_t NextIndex() const;
    // The lane that hop must go to, as the tile will be when it starts;
    // None when that row is not laid.
    RnL NextLane() const;
    // The course index the hop after the next one lands on: the next landing
    // tile's own hop length past it; -1 when that tile is not laid.
    int32_t IndexAfterNext() const;
    // The lane that later hop must go to, as its tile will be when it starts,
    // reckoned before the next landing: a switch landed on sends it across, a
    // count about to run out slides it. None when that row is not laid, or
    // when it cannot be known before the landing (a count the switch moves
    // counts again from where its slide ends, and the hop may start first).
    RnL LaneAfterNext() const;

protected:
    void OnCreate() override;
    void OnStart() override;
    // After every frame: the frame's step goes into the run's replay.
    void OnLateUpdate() override;

private:
    bool HintAtStart() const;
    void ShiftBase();

    Wiring m_wiring;
    Balance* m_balance = nullptr;
    MenuState m_menuState = MenuState::Lobby;
    float m_deltaTime = 0.0f;  // smoothed frame time, seconds
    engine::Vector3 m_offset{};
    ReplayRecorder m_recorder;
    std::vector<uint8_t> m_lastReplay;
    engine::Sha256Digest m_content{};
    bool m_replaying = false;
};

}  // namespace brimlet
