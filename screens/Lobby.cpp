/*
 * Runs the lobby between runs: it shows the player's gold, score and group, sells three upgrades
 * and starts the next run. OnCreate looks up the manager, the balance and the user and gathers
 * each panel's texts and icon, which the later methods rely on. OnShow refreshes what a finished
 * run may have changed, OnStart fills in levels, prices and sound marks, and OnUpdate turns taps
 * and keys into a run or an exit question. Panels are handled by index through one table, so a
 * purchase runs the same code whichever panel it came from.
 */
#include "screens/Lobby.h"

#include "core/Balance.h"
#include "core/GameManager.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "scenery/EffectManager.h"
#include "screens/AnimatedButton.h"
#include "screens/Decor.h"
#include "screens/Utilities.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {

// What each panel sells: its level, the price of a level, the check and the purchase.
struct Upgrade {
    // The members are pointers to methods: level, check and buy are called on m_user, price and
    // has on m_balance.
    int32_t (User::*level)() const;
    int32_t (Balance::*price)(int32_t) const;
    bool (Balance::*has)(int32_t) const;
    bool (User::*check)(const Balance&) const;
    void (User::*buy)(const Balance&);
};

// The order is the panel index: 0, 1 and 2 must match the numbers the click handlers pass to Buy
// and the order of the wired panels and buttons.
constexpr std::array<Upgrade, Lobby::kPanels> kUpgrades{{
    {&User::TotalLevel, &Balance::GetTotal, &Balance::HasTotal, &User::CheckTotal, &User::UpgradeTotal},
    {&User::RecoveryLevel, &Balance::GetRecovery, &Balance::HasRecovery, &User::CheckRecovery, &User::UpgradeRecovery},
    {&User::GoldLevel, &Balance::GetGold, &Balance::HasGold, &User::CheckGold, &User::UpgradeGold},
}};

}  // namespace

void Lobby::OnCreate() {
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag(kGameManagerTag)) {
        m_manager = gm->GetComponent<GameManager>();
        m_balance = gm->GetComponent<Balance>();
    }
    m_user = &GameApplication::get()->GetUser();
    for (int n = 0; n < kPanels; ++n) {
        engine::Image* panel = m_wiring.panels[static_cast<std::size_t>(n)];
        auto& texts = m_texts[static_cast<std::size_t>(n)];
        texts.clear();
        // Texts are kept by position: UpdateInfo writes the level into [1] and the price into [2],
        // so reordering a panel's texts changes what is overwritten.
        CollectShownTexts(panel->Object(), texts);
        engine::SceneObject* iconObject = panel->Object().Child(kIconChild);
        m_icons[static_cast<std::size_t>(n)] = iconObject ? iconObject->GetComponent<engine::Image>() : nullptr;
    }
    m_v1 = {0.0f, -70.0f};
    m_v2 = {80.0f, -70.0f};
}

// Gold may have grown since the last showing, so each panel's availability is checked again.
// Levels are not rewritten here, as Buy updates the panel it raises.
void Lobby::OnShow() {
    m_wiring.gold->SetNumber(m_user->Gold());
    m_wiring.score->SetNumber(m_user->Score());
    m_wiring.group->SetNumber(m_user->Group());
    for (int n = 0; n < kPanels; ++n) EnableInfo(n);
    m_inputTime.Start(GetTime());
    m_bOpen = false;
    ShowStorageNotice();
}

void Lobby::ShowStorageNotice() {
    if (!m_wiring.storageNotice) return;
    const engine::KeyValueStore& store = GetEngine().GetStore();
    const bool kept = engine::KeepsFiles() && !store.LastWriteFailed() && !store.HeldElsewhere();
    // The notice should be up exactly when progress is not kept, so equal values mean it must
    // flip. After a failed save, hidden (false) equals kept (false) and it is shown; on the next
    // frame true differs from false and nothing is touched.
    if (m_wiring.storageNotice->ActiveSelf() == kept) {
        // Another tab holding the profile is told apart from a browser that keeps nothing.
        auto* text = m_wiring.storageNotice->GetComponent<LocalizedText>();
        if (text) text->SetKey(store.HeldElsewhere() ? kHeldElsewhereKey : kNotKeptKey);
        m_wiring.storageNotice->SetActive(!kept);
    }
}

void Lobby::OnStart() {
    for (int n = 0; n < kPanels; ++n) UpdateInfo(n);
    m_wiring.bgm->SetActive(SoundManager::Bgm());
    m_wiring.sfx->SetActive(SoundManager::Sfx());
}

void Lobby::OnUpdate() {
    ShowStorageNotice();  // a purchase or a switch may have failed to save
    const engine::Input& input = GetEngine().GetInput();
    // Escape (a phone's back button) asks whether to leave, as the exit button does.
    if (input.KeyDown(engine::Key::Escape)) {
        // Instantiate only finds the panel and does not open it. With a question already up,
        // Escape asks nothing more, and the return keeps the same frame from also starting a run.
        const MessageBox* box = MessageBox::Instantiate();
        if (box && !box->Object().ActiveSelf()) OnClickExit();
        return;
    }
    // Drops input for the first half second, so a quick second tap after the one that left the
    // result screen does not start a run.
    if (m_inputTime.Within(GetTime(), kInputGuard)) return;
    if (!input.KeyDown(engine::Key::Return) && !input.PrimaryDown()) return;
    // A press on a button or panel belongs to that widget. This also holds back the Return key
    // while the pointer rests on one.
    if (input.IsPointerOverWidget(0)) return;
    EnterGame();
}

void Lobby::EnterGame() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_manager->GameStart();
    m_manager->SwitchMenuState(MenuState::Game);
}

// Writes a panel's level and the price of the next one: at level 4 it asks the table for level 5.
// The level limit is tested before the table, and a panel with fewer than three texts is left as
// it is.
void Lobby::UpdateInfo(int n) {
    const Upgrade& u = kUpgrades[static_cast<std::size_t>(n)];
    const auto& texts = m_texts[static_cast<std::size_t>(n)];
    if (texts.size() < 3) return;
    const int32_t level = (m_user->*u.level)();
    texts[1]->SetNumber(level);
    // A table cut short (only test content is) shows its end as the top.
    if (level < User::kMaxLevel && (m_balance->*u.has)(level + 1)) {
        texts[2]->SetNumber((m_balance->*u.price)(level + 1));
    } else {
        texts[2]->SetText("MAX");
    }
    if (engine::Image* icon = m_icons[static_cast<std::size_t>(n)]) Utilities::Sort(*icon, *texts[2], m_v1, m_v2, 10.0f);
}

// Sets the button and the panel's look from the same check, so a panel drawn as available can also
// be pressed.
void Lobby::EnableInfo(int n) {
    const Upgrade& u = kUpgrades[static_cast<std::size_t>(n)];
    AnimatedButton* button = m_wiring.buttons[static_cast<std::size_t>(n)];
    button->interactable = (m_user->*u.check)(*m_balance);
    SetActive(n, button->interactable ? 0 : 1);
}

// Here i picks the look, 0 available and 1 not, and indexes both the sprites and the text colours;
// it does not show or hide the panel.
void Lobby::SetActive(int n, int i) {
    m_wiring.panels[static_cast<std::size_t>(n)]->sprite = m_wiring.sprites[static_cast<std::size_t>(i)];
    for (engine::Text* t : m_texts[static_cast<std::size_t>(n)]) t->color = m_wiring.colors[static_cast<std::size_t>(i)];
}

// Makes no check of its own: EnableInfo has already switched off the button of an upgrade that
// failed its check.
void Lobby::Buy(int n) {
    SoundManager::Play(SOUND::SD_SFX_UPGRADE, false);
    (m_user->*kUpgrades[static_cast<std::size_t>(n)].buy)(*m_balance);
    UpdateInfo(n);
    // All panels draw on the same gold, so one purchase can put the others out of reach.
    for (int k = 0; k < kPanels; ++k) EnableInfo(k);
    m_wiring.effectManager->Show(*m_wiring.player);
    // Must come after the purchase, so that the routine is given the gold left once the price is
    // paid.
    StartRoutine(Utilities::NumberCountDown(*m_wiring.gold, m_user->Gold(), m_user->PreGold(), GetTime()));
}

void Lobby::OnClickRanking() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    GameApplication::get()->ShowLeaderboard();
}

void Lobby::OnClickGoogle() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    MessageBox::Show(GameApplication::get()->Text("0018"), [this](MB mb) { OnResultGoogle(mb); }, kBothButtons);
}

// Only OK opens the address; Cancel just lets the box close.
void Lobby::OnResultGoogle(MB mb) {
    if (mb == MB::OK) engine::OpenAddress(GameApplication::get()->Text("0019"));
}

void Lobby::OnClickOption() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_bOpen = !m_bOpen;
    if (m_wiring.aniOption) m_wiring.aniOption->SetBool("Open", m_bOpen);
}

// The mark takes the same value as the saved flag, the rule OnStart uses too, so the two have to
// change together.
void Lobby::OnClickBgm() {
    const bool b = !SoundManager::Bgm();
    m_wiring.bgm->SetActive(b);
    SoundManager::SaveBGM(b);
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
}

// Saves the switch before playing the click, so the click is played under the new setting.
void Lobby::OnClickSfx() {
    const bool s = !SoundManager::Sfx();
    m_wiring.sfx->SetActive(s);
    SoundManager::SaveSfx(s);
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
}

void Lobby::OnClickExit() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    MessageBox::Show(GameApplication::get()->Text("0005"), [this](MB mb) { OnResultExit(mb); }, kBothButtons);
}

void Lobby::OnResultExit(MB mb) {
    if (mb != MB::CANCEL) GetEngine().RequestQuit();
}

}  // namespace brimlet
