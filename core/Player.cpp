/*
 * Turns one stored lane request into a hop, a landing and, on failure, a fall. A press fills the
 * request; the standing state takes it, aims the shared target point and announces the hop, and
 * the flight then closes on that point frame by frame. The manager's answer on landing decides
 * between standing again and falling. A fall ends on the result screen, from which a continue
 * drops the character back to standing. A state set during an update runs from the next frame,
 * since each update dispatches once.
 */
#include "core/Player.h"

#include "core/Balance.h"
#include "core/GameManager.h"
#include "course/Pattern.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/SceneObject.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "shell/GameApplication.h"

namespace brimlet {

using engine::Animator;
using engine::Vector3;

void Player::OnCreate() {
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag(kGameManagerTag)) {
        m_manager = gm->GetComponent<GameManager>();
    }
    if (m_manager) m_elapsedTime = m_manager->GetSettings().ElapsedTime;
    m_animator = Object().GetComponentInChildren<Animator>(true);
    m_idleStart = Animator::StringToHash("Idle_Start");
    m_idleLeft = Animator::StringToHash("Idle_Left");
    m_idleRight = Animator::StringToHash("Idle_Right");
    m_jumpLLStart = Animator::StringToHash("Jump_LL_Start");
    m_jumpRRStart = Animator::StringToHash("Jump_RR_Start");
    m_jumpLL01 = Animator::StringToHash("Jump_LL01");
    m_jumpLL02 = Animator::StringToHash("Jump_LL02");
    m_jumpLL03 = Animator::StringToHash("Jump_LL03");
    m_jumpRR01 = Animator::StringToHash("Jump_RR01");
    m_jumpRR02 = Animator::StringToHash("Jump_RR02");
    m_jumpRR03 = Animator::StringToHash("Jump_RR03");
    m_jumpLR01 = Animator::StringToHash("Jump_LR01");
    m_jumpLR02 = Animator::StringToHash("Jump_LR02");
    m_jumpLR03 = Animator::StringToHash("Jump_LR03");
    m_jumpRL01 = Animator::StringToHash("Jump_RL01");
    m_jumpRL02 = Animator::StringToHash("Jump_RL02");
    m_jumpRL03 = Animator::StringToHash("Jump_RL03");
    m_jumpDeadL = Animator::StringToHash("Dead_L");
    m_jumpDeadR = Animator::StringToHash("Dead_R");
}

void Player::OnStart() { m_user = &GameApplication::get()->GetUser(); }

// Without an animator the clip is skipped and play goes on: no state waits for a clip to end, only
// for positions and time.
void Player::PlayState(int32_t hash, float normalizedTime) {
    if (m_animator) m_animator->Play(hash, normalizedTime);
}

ENGINE_FRAME_CODE void Player::OnUpdate() {
    switch (m_state) {
        case State::Stop: Stop(); break;
        case State::Move: Move(); break;
        case State::Fall: Fall(); break;
        case State::Finish: Finish(); break;
        case State::Regen: Regen(); break;
        case State::None: break;
    }
}

// There is one slot, so a later press replaces an earlier one. A press made in mid-flight waits
// here until the landing.
void Player::Jumping(RnL rnl) {
    m_endRnL = rnl;
    m_bGameStart = true;
}

ENGINE_FRAME_CODE void Player::Stop() {
    // Until the first press after Init or Continue the gauge is left alone, so the player may wait
    // freely.
    if (!m_bGameStart) return;
    // A pending hop is taken before the gauge is asked, so a press already in hand is not lost to
    // a gauge running out this frame.
    if (m_endRnL != RnL::None) {
        TakeOff();
        return;
    }
    if (!m_manager->Hesitating()) Failed(REASON::Stop);
}

[[gnu::noinline]] void Player::TakeOff() {
    // Must come before m_curRnL changes: the clip is chosen from the lane being left and the lane
    // asked for.
    PlayState(GetAnimiationState(), 0.0f);
    SetState(State::Move);
    m_curRnL = m_endRnL;
    m_endRnL = RnL::None;
    const Vector3 p = GetTransform().Position();
    const float x = m_curRnL == RnL::Left ? -GameDef::TILE_HALF : GameDef::TILE_HALF;
    m_target = Vector3{x, 0.0f, p.z + static_cast<float>(m_Jump) * GameDef::TILE_SIZE};
    // The time depends on the rows alone, 0.267 s for one and 0.3 s for two, so a hop that also
    // changes lane flies faster.
    m_speed = Vector3::Distance(p, m_target) / HopDuration(m_Jump);
    SoundManager::Play(GetSoundKey(), false);
    m_manager->BeforeMovement(m_Jump);
}

ENGINE_FRAME_CODE void Player::Move() {
    const Vector3 p = Vector3::MoveTowards(GetTransform().Position(), m_target, m_speed * GetTime().Delta());
    GetTransform().SetPosition(p);
    // The exact comparison relies on the last step ending on the target itself, not near it.
    if (p == m_target) {
        if (m_manager->AfterMovement(m_Jump)) {
            SetState(State::Stop);
        } else {
            Failed(REASON::Wrong);
        }
    }
}

void Player::Fall() {
    const Vector3 p = Vector3::MoveTowards(GetTransform().Position(), m_target, 5.0f * GetTime().Delta());
    GetTransform().SetPosition(p);
    // From course height 0, Failed aims at -0.5, which 5 units a second reaches in about 0.1 s.
    if (p.y <= -0.5f) {
        SetState(State::Finish);
        m_finishTime.Start(GetTime());
        PlayState(m_curRnL == RnL::Left ? m_jumpDeadL : m_jumpDeadR, Animator::kNoStartTime);
    }
}

void Player::Finish() {
    if (m_finishTime.Beyond(GetTime(), 1.0f)) {
        // Cleared before the call, so the switch is asked for once and a state set during it is
        // not overwritten.
        SetState(State::None);
        m_manager->SwitchMenuState(MenuState::Result);
    }
}

void Player::Regen() {
    const Vector3 p = Vector3::MoveTowards(GetTransform().Position(), m_target, 2.0f * GetTime().Delta());
    GetTransform().SetPosition(p);
    // From the 0.5 that Continue lifts it to, the drop takes about a quarter of a second.
    if (p.y <= 0.0f) SetState(State::Stop);
}

// Not a pure query: the first call after Init uses up m_bFirst and gives a start clip whatever the
// hop length. Later, a two-row hop from Left to Right gives m_jumpLR02.
int32_t Player::GetAnimiationState() {
    if (m_bFirst) {
        m_bFirst = false;
        return m_endRnL == RnL::Left ? m_jumpLLStart : m_jumpRRStart;
    }
    const int n = m_Jump == 1 ? 1 : (m_Jump == 2 ? 2 : 3);
    if (m_endRnL == m_curRnL) {
        if (m_endRnL == RnL::Left) return n == 1 ? m_jumpLL01 : (n == 2 ? m_jumpLL02 : m_jumpLL03);
        return n == 1 ? m_jumpRR01 : (n == 2 ? m_jumpRR02 : m_jumpRR03);
    }
    if (m_endRnL == RnL::Left) return n == 1 ? m_jumpRL01 : (n == 2 ? m_jumpRL02 : m_jumpRL03);
    return n == 1 ? m_jumpLR01 : (n == 2 ? m_jumpLR02 : m_jumpLR03);
}

// Read after TakeOff has updated m_curRnL, so a one-row hop sounds for the lane it goes to.
SOUND Player::GetSoundKey() const {
    if (m_Jump == 1) return m_curRnL == RnL::Left ? SOUND::SD_SFX_LEFT : SOUND::SD_SFX_RIGHT;
    if (m_Jump == 2) return SOUND::SD_SFX_JUMP1;
    return SOUND::SD_SFX_JUMP2;
}

void Player::Init() {
    m_finishTime = engine::Stamp{};
    m_bGameStart = false;
    m_bFirst = true;
    m_bShow = false;
    m_Jump = 1;
    m_Count = 0;
    m_Double = 1;
    SetState(State::Stop);
    m_curRnL = RnL::None;
    m_endRnL = RnL::None;
    m_reason = REASON::None;
    m_Group = m_Score = m_Gold = m_Float = m_Money = m_Coin = m_TileID = 0;
    GetTransform().SetPosition(Vector3{0.0f, 0.0f, 0.0f});
    PlayState(m_idleStart, Animator::kNoStartTime);
}

void Player::Shift(Vector3 offset) {
    GetTransform().SetPosition(GetTransform().Position() + offset);
    // The target moves too; otherwise a hop in flight would head for a point in the old
    // coordinates.
    m_target += offset;
}

void Player::ComparePosition(float z) {
    // Matches only the identical float, so a tile giving way in another row does nothing.
    if (GetTransform().Position().z == z) Failed(REASON::Glass);
}

// ---- scoring, failure and continue ----

void Player::Calculate(const Pattern& pattern, const Balance& balance) {
    m_Float = pattern.score + balance.Bonus();
    m_Score += m_Float;
    // Pays once per change of group: going from group 2 to 3 with gold level 4 adds 7, and
    // landings that stay in group 3 add nothing.
    if (m_Group != balance.Group()) {
        SoundManager::Play(SOUND::SD_SFX_GOLDGAIN, false);
        m_Gold += balance.Group() + (m_user ? m_user->GoldLevel() : 0);
        m_Group = balance.Group();
    }
}

// m_bShow keeps this to once a run, continues included, as only Init clears it. With a best of 50,
// a score of 50 is not enough and 51 is.
bool Player::IsBreaking() {
    if (m_bShow) return false;
    const int32_t best = m_user ? m_user->Score() : 0;
    if (best <= 0) return false;
    if (best >= m_Score) return false;
    m_bShow = true;
    return true;
}

void Player::Failed(REASON reason) {
    m_manager->Directing();
    m_reason = reason;
    SetState(State::Fall);
    const Vector3 p = GetTransform().Position();
    m_target = Vector3{p.x, p.y - 0.5f, p.z};
    SoundManager::Play(SOUND::SD_SFX_GAMEOVER, false);
}

RnL Player::GetRnL() const {
    // After a wrong landing m_curRnL is the lane hopped into, so the tile is in the other one.
    if (m_reason == REASON::Wrong) return m_curRnL == RnL::Left ? RnL::Right : RnL::Left;
    return m_curRnL;
}

void Player::Continue() {
    // Read first, because m_curRnL and m_reason, which decide it, are overwritten below.
    const RnL lane = GetRnL();
    PlayState(lane == RnL::Left ? m_idleLeft : m_idleRight, Animator::kNoStartTime);
    const Vector3 p = GetTransform().Position();
    const float x = lane == RnL::Left ? -GameDef::TILE_HALF : GameDef::TILE_HALF;
    GetTransform().SetPosition(Vector3{x, 0.5f, p.z});
    m_bGameStart = false;
    SetState(State::Regen);
    m_curRnL = lane;
    m_endRnL = RnL::None;
    m_reason = REASON::None;
    m_target = Vector3{x, 0.0f, p.z};
    ++m_Count;
    SoundManager::Play(SOUND::SD_SFX_CONTINUE, false);
}

}  // namespace brimlet
