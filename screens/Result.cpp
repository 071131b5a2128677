/*
 * Shows the outcome of a run and decides how it ends. OnCreate gathers the texts as numbered
 * slots, and OnShow fills them and starts the count-down if a button can be pressed. From there
 * the run either goes on through CallbackContinue or is banked through CallbackRestart, and both
 * stop the count-down before handing over to the manager. The user's record is updated only when
 * the run is banked, so until then the screen can compare the run with the earlier best.
 */
#include "screens/Result.h"

#include "core/GameManager.h"
#include "core/Player.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "screens/AnimatedButton.h"
#include "screens/Decor.h"
#include "screens/Utilities.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {
constexpr int kCountSlot[2] = {Result::kContinueCount, Result::kSecondCount};
}

void Result::OnCreate() {
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag(kGameManagerTag)) {
        m_manager = gm->GetComponent<GameManager>();
    }
    m_user = &GameApplication::get()->GetUser();
    m_texts.clear();
    CollectShownTexts(Object(), m_texts);
    m_v1 = {200.0f, 0.0f};
    m_v2 = {180.0f, 0.0f};
    // Has to follow the gathering of texts: it hides the second button's holder, whose texts would
    // otherwise be missed and leave the slot numbers out of step. It also needs m_user, without
    // which it does nothing.
    SetPosition();
    // The continue's press is the run's, for its replay.
    if (AnimatedButton* button = m_wiring.buttons[0]) {
        button->onPressed().AddListener([this] {
            if (m_manager) m_manager->RecordContinue();
        });
    }
}

// Gives null for a slot the screen does not have, so callers test the result rather than the
// number.
engine::Text* Result::TextSlot(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < m_texts.size() ? m_texts[static_cast<std::size_t>(slot)]
                                                                         : nullptr;
}

void Result::Write(int slot, long long value) {
    if (engine::Text* t = TextSlot(slot)) t->SetNumber(value);
}

void Result::OnShow() {
    const Player& player = *m_wiring.player;
    m_count = 9;
    Write(kBest, m_user->Score());
    // The player's group counts from 0 and is shown from 1.
    Write(kGroup, player.Group() + 1);
    Write(kScore, player.Score());
    Write(kGold, m_user->Calculate(player));
    // Works because the user still holds the earlier best; an equal score is no new record.
    if (engine::Text* badge = TextSlot(kNewRecord)) badge->Object().SetActive(player.Score() > m_user->Score());
    if (engine::Text* badge = TextSlot(kDouble)) badge->Object().SetActive(m_user->GetFactor(player) == 2);
    if (TextSlot(kBestLabel) && TextSlot(kBest)) {
        Utilities::Sort(*TextSlot(kBestLabel), *TextSlot(kBest), {0.0f, 0.0f}, m_v1, 40.0f);
    }
    if (m_wiring.icon && TextSlot(kGold)) Utilities::Sort(*m_wiring.icon, *TextSlot(kGold), {0.0f, 0.0f}, m_v2, 40.0f);
    SetCounterFree();
    m_inputTime.Start(GetTime());
    m_countTime.Start(GetTime());
    // SetCounterFree has just set the continue button, so a run that has used its continue starts
    // no count-down.
    const bool offered = (m_wiring.buttons[0] && m_wiring.buttons[0]->interactable) ||
                         (m_wiring.buttons[1] && m_wiring.buttons[1]->interactable);
    if (offered) m_countDown = StartRoutine(CountDown());
}

// The continue is free only while the player's count is 0.
void Result::SetCounterFree() { SetCounter(0, m_wiring.player->Count() == 0); }

// Sets number, ring and button together. An empty ring also tells CountDown to leave that counter
// alone, and the "9" matches the value m_count starts from.
void Result::SetCounter(int n, bool enable) {
    if (engine::Text* t = TextSlot(kCountSlot[n])) t->SetText(enable ? "9" : "0");
    if (engine::Image* ring = m_wiring.borders[static_cast<std::size_t>(n)]) ring->SetFillAmount(enable ? 1.0f : 0.0f);
    if (AnimatedButton* b = m_wiring.buttons[static_cast<std::size_t>(n)]) b->SetInteractable(enable);
}

bool Result::CountingDown() const { return GetEngine().GetScheduler().IsRunning(m_countDown); }

// Drains the rings every frame and steps the number once a second, then switches the buttons off.
// Leaving the screen stops the routine before that last step.
engine::Routine Result::CountDown() {
    auto filled = [this](int n) {
        const engine::Image* ring = m_wiring.borders[static_cast<std::size_t>(n)];
        return ring && ring->FillAmount() > 0.0f;
    };
    // Both rings share this amount. It loses a tenth each second, so it is about 0.5 after five
    // seconds and empty after ten.
    float amount = 1.0f;
    while (filled(0) || filled(1)) {
        SoundManager::Play(SOUND::SD_SFX_COUNTDOWN, false);
        while (m_countTime.Before(GetTime(), 1.0f)) {
            amount -= GetTime().Delta() / 10.0f;
            for (int n = 0; n < 2; ++n) {
                if (filled(n)) m_wiring.borders[static_cast<std::size_t>(n)]->SetFillAmount(amount);
            }
            co_await engine::NextFrame{};
        }
        m_countTime.Start(GetTime());
        // The first second shows 9 and the tenth shows 0; the next step gives -1 and ends the loop
        // even if a sliver of ring is left.
        if (--m_count < 0) break;
        for (int n = 0; n < 2; ++n) {
            if (filled(n)) Write(kCountSlot[n], m_count);
        }
    }
    // The offer has run out. The screen stays up, and a tap outside the widgets still banks the
    // run.
    for (AnimatedButton* b : m_wiring.buttons) {
        if (b) b->SetInteractable(false);
    }
}

void Result::OnUpdate() {
    const engine::Input& input = GetEngine().GetInput();
    // A tap still meant for the run must not bank it the moment the screen appears.
    if (m_inputTime.Within(GetTime(), kInputGuard)) return;
    if (!input.KeyDown(engine::Key::Return) && !input.PrimaryDown()) return;
    // Keeps a press on the continue button from also counting as a tap that ends the run.
    if (input.IsPointerOverWidget(0)) return;
    // A continue already pressed is on its way: this tap must not bank the run under it.
    if (AnimatedButton::Pending()) return;
    OnClickRestart();
}

void Result::OnClickContinue() {
    // A click that arrives after the screen has gone (the run was banked) continues nothing.
    if (!IsLive()) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    CallbackContinue(true);
}

void Result::OnClickRestart() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    CallbackRestart(true);
}

void Result::HideWaiting() {
    if (m_wiring.animator) m_wiring.animator->Object().SetActive(false);
}

// Banks nothing, since the same run goes on. The argument is not used.
void Result::CallbackContinue(bool) {
    HideWaiting();
    StopRoutine(m_countDown);
    m_manager->Continue();
    m_manager->SwitchMenuState(MenuState::Game);
}

// With false the run is dropped without being banked; the screen's own tap passes true.
void Result::CallbackRestart(bool result) {
    HideWaiting();
    StopRoutine(m_countDown);
    if (result) {
        m_user->Update(*m_wiring.player);
        // Comes after Update, so that LastRunGold is read once this run has been entered, and
        // before GameInit, while the player still holds the run's score.
        m_manager->Banked(m_wiring.player->Score(), m_user->LastRunGold());
    }
    m_manager->GameInit();
    m_manager->SwitchMenuState(MenuState::Lobby);
}

// Centres the continue button's holder and takes the second offer off the screen. Switching that
// button off as well keeps OnShow from counting it as an offer.
void Result::SetPosition() {
    if (!m_user) return;
    if (m_wiring.rts[0]) m_wiring.rts[0]->anchoredPosition = {0.0f, -300.0f};
    if (m_wiring.rts[1]) m_wiring.rts[1]->Object().SetActive(false);
    if (m_wiring.buttons[1]) m_wiring.buttons[1]->SetInteractable(false);
}

}  // namespace brimlet
