/*
 * Turns menu changes, run starts, hops, landings and continues into ordered calls on the objects
 * in m_wiring. GameInit prepares a course and GameStart begins play on it; from then on Player
 * calls BeforeMovement at take-off, AfterMovement on arrival and Hesitating while it waits. The
 * recorder runs alongside: prepared in GameInit, started in GameStart, fed on late updates and
 * finished in Banked. Wire has to come before OnCreate, which already uses the menu objects.
 */
#include "core/GameManager.h"

#include <cstdio>

#include "core/Balance.h"
#include "core/CameraController.h"
#include "core/Player.h"
#include "core/Starting.h"
#include "core/Touch.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/GameServices.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "scenery/Floating.h"
#include "scenery/StageManager.h"
#include "screens/GameUI.h"
#include "shell/GameApplication.h"

namespace brimlet {

void GameManager::OnCreate() {
    GameApplication::get();
    m_balance = Object().GetComponent<Balance>();
    m_offset = engine::Vector3{0.0f, 0.0f, -static_cast<float>(GameDef::TILE_COUNT) * GameDef::TILE_SIZE};
    m_content = ContentHash(GetEngine().GetResources());
    SwitchMenuState(MenuState::Lobby);
}

void GameManager::OnStart() {
    GameInit();
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
}

int32_t GameManager::NextIndex() const {
    return m_wiring.tileManager->CurIndex() < 0 ? 0 : m_wiring.player->TileID() + m_wiring.player->Jump();
}

RnL GameManager::NextLane() const {
    const Tile* tile = m_wiring.tileManager->TileAt(NextIndex());
    return tile ? tile->LaneAtNextHop() : RnL::None;
}

int32_t GameManager::IndexAfterNext() const {
    const Tile* landing = m_wiring.tileManager->TileAt(NextIndex());
    return landing ? NextIndex() + landing->GetJump() : -1;
}

RnL GameManager::LaneAfterNext() const {
    const Tile* landing = m_wiring.tileManager->TileAt(NextIndex());
    const Tile* tile = landing ? m_wiring.tileManager->TileAt(NextIndex() + landing->GetJump()) : nullptr;
    if (!tile) return RnL::None;
    // Without a switch under the landing, the tile itself can tell its lane. The cases below deal
    // with the switch.
    if (landing->GetPattern().effect != EFFECT::No004) return tile->LaneAtLaterHop();
    // Landing on a switch sends every tile ahead to the other lane.
    if (IsLaneSwitching(tile->GetPattern().type)) return RnL::None;
    // The tile still stands in its old lane here, so one now on the left will be on the right.
    return tile->GetRnL() == RnL::Left ? RnL::Right : RnL::Left;
}

// Hiding comes before showing because both can be the same screen: OnCreate switches from Lobby to
// Lobby, and the other order would leave it hidden.
void GameManager::SwitchMenuState(MenuState state) {
    m_wiring.menuObjs[static_cast<std::size_t>(m_menuState)]->SetActive(false);
    m_menuState = state;
    m_wiring.menuObjs[static_cast<std::size_t>(state)]->SetActive(true);
}

// The random state is saved ahead of the Init calls, since a state taken after the course is laid
// could not lay the same course again.
void GameManager::GameInit() {
    // The course about to be laid is the generator's from here on.
    m_recorder.Prepare(GetEngine().GetRandom().Save(), m_wiring.tileManager->PickedCourse());
    m_wiring.player->Init();
    m_wiring.stageManager->Init();
    m_wiring.starting->Init();
    m_wiring.camera->Init();
    m_wiring.tileManager->Init();
}

void GameManager::GameStart() {
    const User& user = GameApplication::get()->GetUser();
    m_recorder.Start(m_content, GetTime().FrameStart(),
                     {.total = user.TotalLevel(), .recovery = user.RecoveryLevel(), .gold = user.GoldLevel()},
                     HintAtStart());
    // Balance::Init reads its levels from the same profile as the recorder just did, so the replay
    // carries the levels the gauge is built with.
    m_balance->Init(m_wiring.tileManager->GetPattern(1));
    m_wiring.gameUI->Init(*m_wiring.player);
    m_wiring.gameUI->DirectBalance(m_balance->Amount());
}

bool GameManager::HintAtStart() const {
    engine::SceneObject* screen = MenuObject(MenuState::Game);
    const Touch* touch = screen ? screen->GetComponentInChildren<Touch>(true) : nullptr;
    return touch && (touch->HintPending() || touch->HintUp());
}

ENGINE_FRAME_CODE void GameManager::OnLateUpdate() { m_recorder.Frame(GetTime().Delta()); }

void GameManager::Banked(int64_t score, int64_t goldBanked) {
    // Finish takes the current frame's step itself, because the late update that normally records
    // it has not come yet.
    std::optional<Replay> replay = m_recorder.Finish(GetTime().Delta(), score, goldBanked);
    if (!replay) return;
    m_lastReplay = EncodeReplay(*replay);
    // The replay is stored before this test, so LastReplay() also returns a run that was being
    // watched or verified.
    if (m_replaying) return;
    if (engine::GameServicesClient* client = GetEngine().GetGameServices()) client->SubmitReplay(score, m_lastReplay);
}

void GameManager::Continue() {
    m_wiring.player->Continue();
    m_wiring.tileManager->Continue(m_wiring.player->TileID());
    m_balance->Continue();
    // Read after the refill, so the display goes back to a full gauge.
    m_wiring.gameUI->DirectBalance(m_balance->Amount());
}

void GameManager::BeforeMovement(int32_t jump) {
    const float z = m_wiring.player->GetTransform().Position().z;
    m_wiring.tileManager->BeforeMovement(jump, z);
    // Adds one tile for each row hopped; a hop of 3 passes 0.2, 0.1 and 0.
    for (int32_t k = jump - 1; k >= 0; --k) m_wiring.tileManager->NewTile(static_cast<float>(k) * 0.1f);
    m_balance->CalculateRecovery(m_wiring.tileManager->GetPattern(0));
    m_wiring.gameUI->UpdateBalance(m_balance->Amount());
}

bool GameManager::AfterMovement(int32_t jump) {
    if (m_wiring.starting->Object().ActiveSelf()) m_wiring.starting->IsFall(*m_wiring.player);
    // A refused landing leaves here, before any shift, scoring or display update.
    if (!m_wiring.tileManager->AfterMovement(*m_wiring.player)) return false;
    // A long hop can cross the shift row without landing on it, so each row covered is tested: a
    // hop of 3 asks about -2, -1 and 0.
    for (int32_t i = jump - 1; i >= 0; --i) {
        if (m_wiring.tileManager->IsShift(-i)) ShiftBase();
    }
    const Pattern& pattern = m_wiring.tileManager->GetPattern(0);
    // The group is counted first because Calculate reads Bonus() and Group() from the gauge.
    m_balance->CheckNextArray(pattern);
    m_wiring.player->Calculate(pattern, *m_balance);
    m_wiring.gameUI->UpdateInfo(*m_wiring.player);
    m_wiring.floating->Show(*m_wiring.player);
    return true;
}

// All four move by the same offset in one call. Leaving one out would put it 16.8 units away from
// the rest.
void GameManager::ShiftBase() {
    m_wiring.stageManager->Shift(m_offset);
    m_wiring.tileManager->Shift(m_offset);
    m_wiring.player->Shift(m_offset);
    m_wiring.camera->Shift(m_offset);
}

// The display is updated before the answer, so the frame that empties the gauge is shown too.
// Player treats false as the end of the run.
bool GameManager::Hesitating() {
    m_balance->CalculateDecrease();
    m_wiring.gameUI->DirectBalance(m_balance->Amount());
    return m_balance->Current() > 0.0f;
}

void GameManager::Directing() { StartRoutine(m_wiring.tileManager->Directing()); }

void GameManager::ShowFPS() {
    // Each call closes a tenth of the gap to the latest frame time. The value starts at 0, so with
    // steady 16 ms frames the first reading is 1.6 ms and later ones climb towards 16.
    m_deltaTime += (GetTime().UnscaledDelta() - m_deltaTime) * 0.1f;
    if (!m_wiring.textFPS) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", static_cast<double>(m_deltaTime * 1000.0f),
                  static_cast<double>(1.0f / m_deltaTime));
    m_wiring.textFPS->SetText(buf);
}

void GameManager::ElapsedTime(float time) {
    if (!m_wiring.textTime) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Elapsed Time : %g", static_cast<double>(time));
    m_wiring.textTime->SetText(buf);
}

void GameManager::Log(std::string_view log) {
    if (m_wiring.textLog) m_wiring.textLog->SetText(log);
}

}  // namespace brimlet
