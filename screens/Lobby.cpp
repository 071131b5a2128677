#include "screens/Lobby.h"

#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "profile/SoundManager.h"

namespace brimlet {

void Lobby::OnCreate() {
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag("Game Manager")) {
        m_manager = gm->GetComponent<GameManager>();
    }
}

void Lobby::OnShow() { m_inputTime = GetTime().Now(); }

void Lobby::OnUpdate() {
    const engine::Input& input = GetEngine().GetInput();
    if (GetTime().Now() - m_inputTime <= kInputGuard) return;
    if (!input.KeyDown(engine::Key::Return) && !input.PrimaryDown()) return;
    if (input.IsPointerOverWidget(0)) return;
    EnterGame();
}

void Lobby::EnterGame() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_manager->GameStart();
    m_manager->SwitchMenuState(MenuState::Game);
}

}  // namespace brimlet
