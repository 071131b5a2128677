#include "screens/Result.h"

#include "app/GameApplication.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "profile/SoundManager.h"
#include "profile/User.h"

namespace brimlet {

void ContinueButton::OnPress(const engine::PressEvent& event) {
    (void)event;
    if (interactable && m_result) m_result->OnClickContinue();
}

void Result::OnCreate() {
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag("Game Manager")) {
        m_manager = gm->GetComponent<GameManager>();
    }
    m_user = &GameApplication::get()->GetUser();
    if (m_wiring.continueButton) m_wiring.continueButton->SetTarget(this);
}

void Result::Write(int slot, long long value) {
    if (engine::Text* t = m_wiring.texts[static_cast<std::size_t>(slot)]) t->SetNumber(value);
}

void Result::OnShow() {
    const Player& player = *m_wiring.player;
    m_count = 9;
    Write(1, m_user->Score());
    Write(2, player.Group() + 1);
    Write(3, player.Score());
    Write(5, m_user->Calculate(player));
    if (auto* badge = m_wiring.badges[4]) badge->SetActive(player.Score() > m_user->Score());
    if (auto* badge = m_wiring.badges[6]) badge->SetActive(m_user->GetFactor(player) == 2);
    SetCounter(player.Count() == 0);
    m_inputTime = m_countTime = GetTime().Now();
    if (m_wiring.continueButton && m_wiring.continueButton->interactable) m_countDown = StartRoutine(CountDown());
}

void Result::SetCounter(bool enable) {
    if (engine::Text* t = m_wiring.texts[9]) t->SetText(enable ? "9" : "0");
    if (m_wiring.ring) m_wiring.ring->SetFillAmount(enable ? 1.0f : 0.0f);
    if (m_wiring.continueButton) m_wiring.continueButton->SetInteractable(enable);
}

bool Result::CountingDown() const { return GetEngine().GetScheduler().IsRunning(m_countDown); }

engine::Routine Result::CountDown() {
    float amount = 1.0f;
    engine::Image* ring = m_wiring.ring;
    while (ring && ring->FillAmount() > 0.0f) {
        SoundManager::Play(SOUND::SD_SFX_COUNTDOWN, false);
        while (GetTime().Now() - m_countTime < 1.0f) {
            amount -= GetTime().Delta() / 10.0f;
            if (ring->FillAmount() > 0.0f) ring->SetFillAmount(amount);
            co_await engine::NextFrame{};
        }
        m_countTime = GetTime().Now();
        if (--m_count < 0) break;
        if (ring->FillAmount() > 0.0f) Write(9, m_count);
    }
    if (m_wiring.continueButton) m_wiring.continueButton->SetInteractable(false);
}

void Result::OnUpdate() {
    const engine::Input& input = GetEngine().GetInput();
    if (GetTime().Now() - m_inputTime <= kInputGuard) return;
    if (!input.KeyDown(engine::Key::Return) && !input.PrimaryDown()) return;
    if (input.IsPointerOverWidget(0)) return;
    OnClickRestart();
}

void Result::OnClickContinue() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    CallbackContinue(true);
}

void Result::OnClickRestart() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    CallbackRestart(true);
}

void Result::CallbackContinue(bool) {
    StopRoutine(m_countDown);
    m_manager->Continue();
    m_manager->SwitchMenuState(MenuState::Game);
}

void Result::CallbackRestart(bool result) {
    StopRoutine(m_countDown);
    if (result) m_user->Update(*m_wiring.player);
    m_manager->GameInit();
    m_manager->SwitchMenuState(MenuState::Lobby);
}

}  // namespace brimlet
