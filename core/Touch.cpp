/*
 * Routes a press on one half of the screen either to a hop or to dismissing the hint. OnShow puts
 * up this area's own half and starts the clock that OnPress measures against. Both areas work on
 * the same wired objects, so a dismissal through one clears the hint for the other as well.
 */
#include "core/Touch.h"

#include "core/GameManager.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "profile/SoundManager.h"

namespace brimlet {

namespace {
constexpr float kHintGuard = 0.5f;  // seconds a freshly shown hint ignores presses
}

void Touch::OnCreate() {
    // Taken from m_hintOnCreate so that a ResetHint made before creation still holds.
    m_bFirst = m_hintOnCreate;
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag(kGameManagerTag)) {
        m_manager = gm->GetComponent<GameManager>();
    }
}

void Touch::ResetHint(bool up) {
    m_bFirst = m_hintOnCreate = up;
    m_wiring.groupL->SetActive(false);
    m_wiring.groupR->SetActive(false);
    m_wiring.imageL->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    m_wiring.imageR->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
}

void Touch::OnShow() {
    // With a nonzero count m_bFirst stays set, so a later showing can still put the hint up.
    if (m_bFirst && m_wiring.player->Count() == 0) {
        m_bFirst = false;
        if (m_side == RnL::Left) {
            m_wiring.groupL->SetActive(true);
            m_wiring.imageL->color = engine::Color{0.0f, 0.0f, 0.0f, 0.6f};
        } else {
            m_wiring.groupR->SetActive(true);
            m_wiring.imageR->color = engine::Color{0.0f, 0.0f, 0.0f, 0.2f};
        }
    }
    m_time.Start(GetTime());
}

void Touch::OnPress(const engine::PressEvent& event) {
    (void)event;
    // Recorded before any decision, so presses that only dismiss the hint or fall within the guard
    // time count too.
    if (m_manager) m_manager->RecordPress(m_side);
    engine::SceneObject* ownHalf = m_side == RnL::Left ? m_wiring.groupL : m_wiring.groupR;
    if (!ownHalf->ActiveSelf()) {
        m_wiring.player->Jumping(m_side);
        return;
    }
    if (m_time.Before(GetTime(), kHintGuard)) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_wiring.groupL->SetActive(false);
    m_wiring.groupR->SetActive(false);
    m_wiring.imageL->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    m_wiring.imageR->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace brimlet
