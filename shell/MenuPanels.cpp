#include "shell/MenuPanels.h"

#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace brimlet {

namespace {
GameManager* FindManager(engine::Engine& engine) {
    engine::SceneObject* gm = engine.GetScene().FindWithTag(kGameManagerTag);
    return gm ? gm->GetComponent<GameManager>() : nullptr;
}
}  // namespace

void Shop::OnCreate() { m_manager = FindManager(GetEngine()); }

void Shop::Open() { Object().SetActive(true); }

void Shop::OnUpdate() {
    const engine::Input& input = GetEngine().GetInput();
    if (input.PrimaryDown() && !input.IsPointerOverWidget(0)) Object().SetActive(false);
}

void MenuPanel::OnCreate() { m_manager = FindManager(GetEngine()); }

void MenuPanel::OnClickBack() {
    if (m_manager) m_manager->SwitchMenuState(MenuState::Lobby);
}

void MenuPanel::OnClickShop() {
    if (m_shop) m_shop->Open();
}

void Dispatch::OnFinish() { Object().SetActive(false); }

void Dispatch::OnEnterLobby() {
    if (m_action) m_action();
}

bool Dispatch::OnMessage(std::string_view name) {
    if (name == "OnFinish") {
        OnFinish();
        return true;
    }
    if (name == "OnEnterLobby") {
        OnEnterLobby();
        return true;
    }
    return false;
}

}  // namespace brimlet
