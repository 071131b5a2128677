// Small panels of the lobby and an animation relay. `Character` and `Stage`
// are menu panels with a back button to the lobby and a shop button; `Shop`
// opens on request and closes on a tap outside the interface; `Dispatch`
// relays two animation events.
#pragma once

#include <functional>
#include <string_view>

#include "engine/Component.h"

namespace brimlet {

class GameManager;

class Shop : public engine::ComponentOf<Shop> {
public:
    void Open();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    GameManager* m_manager = nullptr;
};

// What the two menu panels share.
class MenuPanel : public engine::Component {
public:
    void SetShop(Shop* shop) { m_shop = shop; }
    void OnClickBack();
    void OnClickShop();

protected:
    MenuPanel() = default;
    MenuPanel(const MenuPanel&) = default;
    void OnCreate() override;

private:
    GameManager* m_manager = nullptr;
    Shop* m_shop = nullptr;
};

class Character : public engine::ComponentOf<Character, MenuPanel> {};
class Stage : public engine::ComponentOf<Stage, MenuPanel> {};

class Dispatch : public engine::ComponentOf<Dispatch> {
public:
    void SetAction(std::function<void()> action) { m_action = std::move(action); }
    // Animation events.
    void OnFinish();
    void OnEnterLobby();
    bool OnMessage(std::string_view name) override;

private:
    std::function<void()> m_action;
};

}  // namespace brimlet
