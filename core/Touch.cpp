#include "core/Touch.h"

#include "core/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "profile/SoundManager.h"

namespace brimlet {

namespace {
constexpr float kHintGuard = 0.5f;  // seconds a freshly shown hint ignores presses
}

void Touch::OnShow() {
    if (m_bFirst && m_player->Count() == 0) {
        m_bFirst = false;
        if (m_side == RnL::Left) {
            m_groupL->SetActive(true);
            m_imageL->color = engine::Color{0.0f, 0.0f, 0.0f, 0.6f};
        } else {
            m_groupR->SetActive(true);
            m_imageR->color = engine::Color{0.0f, 0.0f, 0.0f, 0.2f};
        }
    }
    m_time = GetTime().Now();
}

void Touch::OnPress(const engine::PressEvent& event) {
    (void)event;
    engine::SceneObject* ownHalf = m_side == RnL::Left ? m_groupL : m_groupR;
    if (!ownHalf->ActiveSelf()) {
        m_player->Jumping(m_side);
        return;
    }
    if (GetTime().Now() - m_time < kHintGuard) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_groupL->SetActive(false);
    m_groupR->SetActive(false);
    m_imageL->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    m_imageR->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace brimlet
