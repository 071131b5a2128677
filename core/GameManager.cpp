#include "core/GameManager.h"

#include <cstdio>

#include "core/Balance.h"
#include "core/CameraController.h"
#include "core/Player.h"
#include "core/Starting.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "scenery/Floating.h"
#include "scenery/StageManager.h"
#include "screens/GameUI.h"
#include "shell/GameApplication.h"

namespace brimlet {

void GameManager::Wire(Wiring w) {
    m_stageManager = w.stageManager;
    m_tileManager = w.tileManager;
    m_effectManager = w.effectManager;
    m_player = w.player;
    m_floating = w.floating;
    m_starting = w.starting;
    m_camera = w.camera;
    m_settings = std::move(w.settings);
    m_gameUI = w.gameUI;
    m_menuObjs = w.menuObjs;
    m_textFPS = w.textFPS;
    m_textTime = w.textTime;
    m_textLog = w.textLog;
}

void GameManager::OnCreate() {
    GameApplication::get();
    m_balance = Object().GetComponent<Balance>();
    m_offset = engine::Vector3{0.0f, 0.0f, -static_cast<float>(GameDef::TILE_COUNT) * GameDef::TILE_SIZE};
    SwitchMenuState(MenuState::Lobby);
}

void GameManager::OnStart() {
    GameInit();
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
}

int32_t GameManager::NextIndex() const {
    return m_tileManager->CurIndex() < 0 ? 0 : m_player->TileID() + m_player->Jump();
}

RnL GameManager::NextLane() const {
    const Tile* tile = m_tileManager->TileAt(NextIndex());
    return tile ? tile->LaneAtNextHop() : RnL::None;
}

void GameManager::SwitchMenuState(MenuState state) {
    m_menuObjs[static_cast<std::size_t>(m_menuState)]->SetActive(false);
    m_menuState = state;
    m_menuObjs[static_cast<std::size_t>(state)]->SetActive(true);
}

void GameManager::GameInit() {
    m_player->Init();
    m_stageManager->Init();
    m_starting->Init();
    m_camera->Init();
    m_tileManager->Init();
}

void GameManager::GameStart() {
    m_balance->Init(m_tileManager->GetPattern(1));
    m_gameUI->Init(*m_player);
    m_gameUI->DirectBalance(m_balance->Amount());
}

void GameManager::Continue() {
    m_player->Continue();
    m_tileManager->Continue(m_player->TileID());
    m_balance->Continue();
    m_gameUI->DirectBalance(m_balance->Amount());
}

void GameManager::BeforeMovement(int32_t jump) {
    const float z = m_player->GetTransform().Position().z;
    m_tileManager->BeforeMovement(jump, z);
    for (int32_t k = jump - 1; k >= 0; --k) m_tileManager->NewTile(static_cast<float>(k) * 0.1f);
    m_balance->CalculateRecovery(m_tileManager->GetPattern(0));
    m_gameUI->UpdateBalance(m_balance->Amount());
}

bool GameManager::AfterMovement(int32_t jump) {
    if (m_starting->Object().ActiveSelf()) m_starting->IsFall(*m_player);
    if (!m_tileManager->AfterMovement(*m_player)) return false;
    for (int32_t i = jump - 1; i >= 0; --i) {
        if (m_tileManager->IsShift(-i)) ShiftBase();
    }
    const Pattern& pattern = m_tileManager->GetPattern(0);
    m_balance->CheckNextArray(pattern);
    m_player->Calculate(pattern, *m_balance);
    m_gameUI->UpdateInfo(*m_player);
    m_floating->Show(*m_player);
    return true;
}

void GameManager::ShiftBase() {
    m_stageManager->Shift(m_offset);
    m_tileManager->Shift(m_offset);
    m_player->Shift(m_offset);
    m_camera->Shift(m_offset);
}

bool GameManager::Hesitating() {
    m_balance->CalculateDecrease();
    m_gameUI->DirectBalance(m_balance->Amount());
    return m_balance->Current() > 0.0f;
}

void GameManager::Directing() { StartRoutine(m_tileManager->Directing()); }

void GameManager::ShowFPS() {
    m_deltaTime += (GetTime().UnscaledDelta() - m_deltaTime) * 0.1f;
    if (!m_textFPS) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", static_cast<double>(m_deltaTime * 1000.0f),
                  static_cast<double>(1.0f / m_deltaTime));
    m_textFPS->SetText(buf);
}

void GameManager::ElapsedTime(float time) {
    if (!m_textTime) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Elapsed Time : %g", static_cast<double>(time));
    m_textTime->SetText(buf);
}

void GameManager::Log(std::string_view log) {
    if (m_textLog) m_textLog->SetText(log);
}

}  // namespace brimlet
