// The character that hops along the course.
//
// Per frame it runs a small state machine: standing (takes the pending hop
// request, or hesitates and drains the gauge), flying at constant speed to
// its target, falling, waiting a second after the fall, and dropping back onto
// the course after a continue. It tells the game manager of every hop before
// it starts and after it lands, and keeps the run's counters (score, group,
// gold, continues).
#pragma once

#include <cstdint>

#include "core/GameDef.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Stamp.h"

namespace engine {
class Animator;
}

namespace brimlet {

class Balance;
class GameManager;
struct Pattern;
class User;
enum class SOUND : int32_t;

class Player : public engine::ComponentOf<Player> {
public:
    // A hop request from a touch area; taken the next time the character stands.
    void Jumping(RnL rnl);
    // Start of a run: back to the origin, counters cleared.
    void Init();
    // The world moved back by `offset`: so do the character and its target.
    void Shift(engine::Vector3 offset);
    // A glass tile gave way at depth z: the character falls if it still stands there.
    void ComparePosition(float z);
    // Scores a good landing; a new group pays gold.
    void Calculate(const Pattern& pattern, const Balance& balance);
    // True at the first landing of the run that beats a positive best score.
    bool IsBreaking();
    // Back onto the course where the run failed.
    void Continue();

    RnL CurRnL() const { return m_curRnL; }  // the lane stood in or hopped into
    State GetState() const { return m_state; }
    // Woken (its late update switched back on) whenever the state is set:
    // a component that only follows the state (the landing's dust) rests
    // in between. One follower; null for none.
    void WakeOnStateChange(engine::Component* follower) { m_stateFollower = follower; }
    REASON Reason() const { return m_reason; }
    engine::Vector3 Target() const { return m_target; }
    float Speed() const { return m_speed; }
    bool GameStarted() const { return m_bGameStart; }
    RnL PendingRnL() const { return m_endRnL; }

    // The run's counters.
    int32_t Group() const { return m_Group; }
    void SetGroup(int32_t v) { m_Group = v; }
    int32_t Score() const { return m_Score; }
    void SetScore(int32_t v) { m_Score = v; }
    int32_t Gold() const { return m_Gold; }
    void SetGold(int32_t v) { m_Gold = v; }
    int32_t Float() const { return m_Float; }
    void SetFloat(int32_t v) { m_Float = v; }
    int32_t Money() const { return m_Money; }
    void SetMoney(int32_t v) { m_Money = v; }
    int32_t Coin() const { return m_Coin; }
    void SetCoin(int32_t v) { m_Coin = v; }
    int32_t TileID() const { return m_TileID; }
    void SetTileID(int32_t v) { m_TileID = v; }
    int32_t Jump() const { return m_Jump; }
    void SetJump(int32_t v) { m_Jump = v; }
    int32_t Count() const { return m_Count; }
    void SetCount(int32_t v) { m_Count = v; }
    int32_t Double() const { return m_Double; }
    void SetDouble(int32_t v) { m_Double = v; }

    // Seconds a hop over `jump` rows takes.
    static float HopDuration(int32_t jump) { return static_cast<float>(jump) * 0.033f + 0.234f; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void Stop();
    void TakeOff();  // the hop asked for begins
    void Move();
    void Fall();
    void Finish();
    void Regen();
    void Failed(REASON reason);
    RnL GetRnL() const;  // the lane a continued run resumes in
    int32_t GetAnimiationState();
    SOUND GetSoundKey() const;
    void PlayState(int32_t hash, float normalizedTime);
    void SetState(State state) {
        m_state = state;
        if (m_stateFollower) m_stateFollower->SetLateUpdating(true);
    }

    GameManager* m_manager = nullptr;
    User* m_user = nullptr;
    State m_state = State::None;
    engine::Component* m_stateFollower = nullptr;
    RnL m_curRnL = RnL::None;
    RnL m_endRnL = RnL::None;
    REASON m_reason = REASON::None;
    float m_speed = 0.0f;        // world units per second of the hop in flight
    float m_elapsedTime = 0.0f;  // copy of the tuning record's; unused
    engine::Stamp m_finishTime;  // when the last fall ended
    engine::Vector3 m_target{};
    bool m_bGameStart = false;
    bool m_bFirst = false;
    bool m_bShow = false;
    int32_t m_idleStart = 0, m_idleLeft = 0, m_idleRight = 0;
    int32_t m_jumpLLStart = 0, m_jumpRRStart = 0;
    int32_t m_jumpLL01 = 0, m_jumpLL02 = 0, m_jumpLL03 = 0;
    int32_t m_jumpRR01 = 0, m_jumpRR02 = 0, m_jumpRR03 = 0;
    int32_t m_jumpLR01 = 0, m_jumpLR02 = 0, m_jumpLR03 = 0;
    int32_t m_jumpRL01 = 0, m_jumpRL02 = 0, m_jumpRL03 = 0;
    int32_t m_jumpDeadL = 0, m_jumpDeadR = 0;
    engine::Animator* m_animator = nullptr;
    int32_t m_Group = 0, m_Score = 0, m_Gold = 0, m_Float = 0, m_Money = 0, m_Coin = 0;
    int32_t m_TileID = 0, m_Jump = 1, m_Count = 0, m_Double = 1;
};

}  // namespace brimlet
