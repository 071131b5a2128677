/*
 * Runs the lobby's menu panels: the shop, the choice of look, the choice of course, and a relay
 * for named messages. Each button handler checks its argument, changes the player's profile, then
 * calls its panel's Refresh, which redraws from the profile. The panels find the profile through
 * the application object at each use, and cope with there being none. Widgets are optional too: an
 * unwired one is skipped.
 */
#include "shell/MenuPanels.h"

#include <utility>

#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "profile/SoundManager.h"
#include "screens/AnimatedButton.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {
GameManager* FindManager(engine::Engine& engine) {
    engine::SceneObject* gm = engine.GetScene().FindWithTag(kGameManagerTag);
    return gm ? gm->GetComponent<GameManager>() : nullptr;
}
User* FindUser() {
    GameApplication* app = GameApplication::get();
    return app ? &app->GetUser() : nullptr;
}
// Accepts null for an unwired object, and leaves one alone that is already in the wanted state.
void Show(engine::SceneObject* o, bool on) {
    if (o && o->ActiveSelf() != on) o->SetActive(on);
}
}  // namespace

// ---- shop ----

void Shop::OnCreate() { m_manager = FindManager(GetEngine()); }

void Shop::Open() { Object().SetActive(true); }

void Shop::Close() { Object().SetActive(false); }

bool Shop::IsOpen() const { return Object().ActiveSelf(); }

void Shop::OnShow() {
    // The exchange empties m_paint before the call, so the painting runs on the first showing and
    // not on later ones.
    if (m_paint) std::exchange(m_paint, nullptr)();
    Refresh();
}

void Shop::OnUpdate() {
    const engine::Input& input = GetEngine().GetInput();
    // A press that lands on no widget closes the shop.
    if (input.PrimaryDown() && !input.IsPointerOverWidget(0)) Object().SetActive(false);
}

void Shop::Buy(int32_t look) {
    User* user = FindUser();
    // Look 0 is not for sale, which is also why the loop in Refresh starts at 1.
    if (!user || look <= 0 || look >= User::kLooks) return;
    // When the profile turns the purchase down, there is no sound, redraw or callback.
    if (!user->BuyLook(look, kPrices[static_cast<std::size_t>(look)])) return;
    SoundManager::Play(SOUND::SD_SFX_UPGRADE, false);
    Refresh();
    if (m_onBought) m_onBought();
}

void Shop::Refresh() {
    const User* user = FindUser();
    if (!user) return;
    if (m_wiring.gold) m_wiring.gold->SetNumber(user->Gold());
    const GameApplication* app = GameApplication::get();
    for (int32_t look = 1; look < User::kLooks; ++look) {
        const Row& row = m_wiring.rows[static_cast<std::size_t>(look)];
        const bool owned = user->OwnsLook(look);
        if (row.buy) row.buy->SetInteractable(user->CanBuyLook(look, kPrices[static_cast<std::size_t>(look)]));
        Show(row.coin, !owned);
        if (!row.price) continue;
        // An owned look shows the "owned" text in place of its price; without the application or a
        // key for that text, the price stays.
        if (owned && app && m_wiring.ownedKey) {
            row.price->SetText(app->Text(m_wiring.ownedKey));
        } else {
            row.price->SetNumber(kPrices[static_cast<std::size_t>(look)]);
        }
    }
}

// ---- menu panels ----

void MenuPanel::OnCreate() { m_manager = FindManager(GetEngine()); }

void MenuPanel::OnClickBack() {
    // The shop belongs to the panel it was opened from: it goes with it.
    if (m_shop) m_shop->Close();
    // OnLeave runs while the panel is still active and before the lobby state is set, so a panel
    // can finish its work first, as Stage does.
    OnLeave();
    Object().SetActive(false);
    if (m_manager) m_manager->SwitchMenuState(MenuState::Lobby);
}

void MenuPanel::OnClickShop() {
    if (m_shop) m_shop->Open();
}

// ---- character ----

void Character::ShowWorn() {
    const User* user = FindUser();
    m_look = user ? user->Look() : 0;
    Refresh();
}

void Character::Choose(int32_t look) {
    // Refresh uses the look as an index into the portraits, names and prices, so a number out of
    // range must stop here.
    if (look < 0 || look >= User::kLooks) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    // The panel follows the press whether or not the look is owned: one not owned is shown with
    // its price, coin and lock.
    m_look = look;
    if (User* user = FindUser()) user->WearLook(look);
    Refresh();
}

void Character::Refresh() {
    const User* user = FindUser();
    const GameApplication* app = GameApplication::get();
    const auto n = static_cast<std::size_t>(m_look);
    if (m_wiring.portrait) m_wiring.portrait->sprite = m_wiring.portraits[n];
    if (m_wiring.name && app && m_wiring.nameKeys[n]) m_wiring.name->SetText(app->Text(m_wiring.nameKeys[n]));
    const bool owned = user && user->OwnsLook(m_look);
    if (m_wiring.status) {
        if (owned && app && m_wiring.wearingKey) {
            m_wiring.status->SetText(app->Text(m_wiring.wearingKey));
        } else {
            m_wiring.status->SetNumber(Shop::kPrices[n]);
        }
    }
    Show(m_wiring.statusCoin, !owned);
    for (std::size_t i = 0; i < User::kLooks; ++i) {
        Show(m_wiring.selected[i], i == n);
        Show(m_wiring.locks[i], !(user && user->OwnsLook(static_cast<int32_t>(i))));
    }
}

// ---- courses ----

void MenuPanel::PaintOnce() {
    if (m_paint) std::exchange(m_paint, nullptr)();
}

void Stage::OnShow() {
    PaintOnce();
    const User* user = FindUser();
    // Remembers the course at opening, for OnLeave to compare with.
    m_shownCourse = user ? user->Course() : User::kRandomCourse;
    Refresh();
}

void Stage::Pick(int32_t course) {
    // kCourses itself is allowed because courses count from 1; 0 is a valid choice too, with its
    // own mark in the selected list.
    if (course < 0 || course > User::kCourses) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    if (User* user = FindUser()) user->SetCourse(course);
    Refresh();
}

void Stage::OnLeave() {
    // The lobby shows the start of the course the next run takes: lay it
    // again if the choice changed.
    const User* user = FindUser();
    // Only the net change counts: opening on course 1, picking 3 and then 1 again does not lay the
    // course anew.
    if (user && user->Course() != m_shownCourse && Manager()) Manager()->GameInit();
}

void Stage::Refresh() {
    const User* user = FindUser();
    const int32_t course = user ? user->Course() : User::kRandomCourse;
    for (std::size_t i = 0; i < m_wiring.selected.size(); ++i) Show(m_wiring.selected[i], static_cast<int32_t>(i) == course);
    for (std::size_t i = 0; i < m_wiring.bests.size(); ++i) {
        // The list of bests starts at course 1, so entry 0 shows CourseBest(1), while the selected
        // marks above use the course number directly.
        if (m_wiring.bests[i]) m_wiring.bests[i]->SetNumber(user ? user->CourseBest(static_cast<int32_t>(i) + 1) : 0);
    }
}

// ---- relay ----

void Dispatch::OnFinish() { Object().SetActive(false); }

void Dispatch::OnEnterLobby() {
    if (m_action) m_action();
}

// Returns whether the name was one of the two known here; "OnEnterLobby" counts as handled even
// when no action is set.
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
