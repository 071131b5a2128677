// Small panels of the lobby and an animation relay.
//
// `Character` and `Stage` are menu panels over the lobby, each with a back
// button to the lobby and a shop button. Character shows the character as the
// run draws it and lets the player wear any look they own; Stage (the
// Courses panel) shows the five courses with a preview and the player's best
// on each, and lets the player keep a random course each run or pick one.
// `Shop` sells the looks for gold; it opens over a panel and closes on a tap
// outside the interface, on a tap on the panel's shade around it, and with
// its panel. `Dispatch` relays two animation events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/Component.h"
#include "engine/Widgets.h"
#include "profile/User.h"

namespace engine {
class Image;
class SceneObject;
class Text;
struct Sprite;
}  // namespace engine

namespace brimlet {

class AnimatedButton;
class GameManager;

class Shop : public engine::ComponentOf<Shop> {
public:
    // Gold for each look; look 0 is everyone's. The first costs about an
    // early upgrade level, so a new player can dress up in the first hour;
    // the crown costs about half of all 300 upgrade levels together, a goal
    // for long after the last upgrade is bought.
    static constexpr std::array<int32_t, User::kLooks> kPrices{0, 2500, 12000, 60000, 500000};

    struct Row {
        AnimatedButton* buy = nullptr;       // the row's buy button
        engine::Text* price = nullptr;       // its price, or "Owned"
        engine::SceneObject* coin = nullptr;  // shown before a price
    };
    struct Wiring {
        std::array<Row, User::kLooks> rows{};  // row 0 unused: look 0 is not sold
        engine::Text* gold = nullptr;          // gold in hand
        const char* ownedKey = nullptr;        // the word for a look already owned
    };
    void Wire(const Wiring& w) { m_wiring = w; }
    // Paints the shop's slowest pictures the first time it is shown, so a
    // game that never opens it (a headless run, a browser's first frames)
    // never paints them.
    void SetPaint(std::function<void()> paint) { m_paint = std::move(paint); }
    // Called after each purchase (the panel under the shop shows the new look).
    void SetOnBought(std::function<void()> fn) { m_onBought = std::move(fn); }

    void Open();
    void Close();
    bool IsOpen() const;
    // Buys look `look` if the gold covers it and it is not owned yet.
    void Buy(int32_t look);

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnUpdate() override;

private:
    void Refresh();

    Wiring m_wiring;
    GameManager* m_manager = nullptr;
    std::function<void()> m_onBought;
    std::function<void()> m_paint;
};

// What the two menu panels share.
class MenuPanel : public engine::Component {
public:
    void SetShop(Shop* shop) { m_shop = shop; }
    // Closes the shop and the panel, then returns to the lobby.
    void OnClickBack();
    void OnClickShop();
    Shop* GetShop() const { return m_shop; }
    // Paints the panel's slowest pictures the first time it is shown (as the shop's).
    void SetPaint(std::function<void()> paint) { m_paint = std::move(paint); }

protected:
    MenuPanel() = default;
    MenuPanel(const MenuPanel&) = default;
    void OnCreate() override;
    // At the start of each panel's OnShow: paints what it was given to, once.
    void PaintOnce();
    // Just before the lobby comes back.
    virtual void OnLeave() {}
    GameManager* Manager() const { return m_manager; }

private:
    GameManager* m_manager = nullptr;
    Shop* m_shop = nullptr;
    std::function<void()> m_paint;
};

class Character : public engine::ComponentOf<Character, MenuPanel> {
public:
    struct Wiring {
        engine::Image* portrait = nullptr;  // the look shown large
        engine::Text* name = nullptr;       // its name
        engine::Text* status = nullptr;     // "Wearing", or its price
        engine::SceneObject* statusCoin = nullptr;  // shown before a price
        std::array<const engine::Sprite*, User::kLooks> portraits{};
        std::array<engine::SceneObject*, User::kLooks> selected{};  // the ring round the chosen swatch
        std::array<engine::SceneObject*, User::kLooks> locks{};     // over a look not owned
        std::array<const char*, User::kLooks> nameKeys{};
        const char* wearingKey = nullptr;
    };
    void Wire(const Wiring& w) { m_wiring = w; }
    // A swatch pressed: shows the look; wears it if owned.
    void Choose(int32_t look);
    int32_t Shown() const { return m_look; }
    // Shows the look worn (after a purchase has changed it).
    void ShowWorn();

protected:
    void OnShow() override {
        PaintOnce();
        ShowWorn();
    }

private:
    void Refresh();

    Wiring m_wiring;
    int32_t m_look = 0;
};

class Stage : public engine::ComponentOf<Stage, MenuPanel> {
public:
    struct Wiring {
        // Index 0 the random choice, n course n.
        std::array<engine::SceneObject*, User::kCourses + 1> selected{};
        std::array<engine::Text*, User::kCourses> bests{};
    };
    void Wire(const Wiring& w) { m_wiring = w; }
    // Keeps `course` (User::kRandomCourse or 1 ..) for the next runs.
    void Pick(int32_t course);

protected:
    void OnShow() override;
    void OnLeave() override;

private:
    void Refresh();

    Wiring m_wiring;
    int32_t m_shownCourse = User::kRandomCourse;  // the course laid when the panel opened
};

// Hands a press on its widget (a panel's shade) to an action.
class PressRelay : public engine::ComponentOf<PressRelay>, public engine::PressHandler {
public:
    explicit PressRelay(std::function<void()> action = {}) : m_action(std::move(action)) {}
    void OnPress(const engine::PressEvent&) override {
        if (m_action) m_action();
    }

private:
    std::function<void()> m_action;
};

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
