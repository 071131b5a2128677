/*
 * Runs a timer in m_time: a landing zeroes it, later updates advance it and pass its fraction of
 * m_life to Pose, and the end makes it negative and hides the puff. Late updates switch themselves
 * off when idle, so the player's state change must wake them.
 */
#include "art/ArtLandingDust.h"

#include <algorithm>

#include "core/Player.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace brimlet {

void LandingDust::OnCreate() {
    if (engine::SceneObject* parent = Object().Parent()) m_player = parent->GetComponent<Player>();
    if (m_player) m_player->WakeOnStateChange(this);
    m_puff = Object().Child(0);
    if (m_puff) {
        m_renderer = m_puff->GetComponent<engine::MeshRenderer>();
        if (m_renderer) m_renderer->OwnMaterial();  // it fades on its own
        m_puff->SetActive(false);
    }
}

ENGINE_FRAME_CODE void LandingDust::OnLateUpdate() {
    if (!m_player || !m_puff) return;
    const State state = m_player->GetState();
    const bool landed = state == State::Stop && (m_last == State::Move || m_last == State::Regen);
    // Stored before the returns below, so one landing counts once; another during a puff restarts
    // it.
    m_last = state;
    if (landed) {
        const engine::Vector3 p = m_player->GetTransform().Position();
        m_spot = engine::Vector3{p.x, m_lift, p.z};
        m_time = 0.0f;
        m_puff->SetActive(true);
    } else if (m_time >= 0.0f) {
        m_time += GetTime().Delta();
    }
    if (m_time < 0.0f) {
        SetLateUpdating(false);  // until the character's state changes
        return;
    }
    if (m_time >= m_life) {
        m_time = -1.0f;
        m_puff->SetActive(false);
        SetLateUpdating(false);
        return;
    }
    Pose(m_time / m_life);
}

void LandingDust::OnDestroy() {
    // Withdraws the pointer registered in OnCreate before this component goes away.
    if (m_player) m_player->WakeOnStateChange(nullptr);
    m_player = nullptr;
}

ENGINE_FRAME_CODE void LandingDust::Pose(float t) {
    // Quick to spread, slow to settle; thinning out as it goes.
    const float ease = 1.0f - (1.0f - t) * (1.0f - t);
    // With the default scales, t = 0.5 gives ease 0.75 and s = 0.55 + 0.8 x 0.75 = 1.15.
    const float s = m_startScale + (m_endScale - m_startScale) * ease;
    // Set again every frame, or the moving parent would carry the puff along.
    m_puff->GetTransform().SetPosition(m_spot);
    m_puff->GetTransform().SetLocalScale(engine::Vector3{s, 1.0f - 0.5f * t, s});
    if (m_renderer && m_renderer->sharedMaterial) m_renderer->sharedMaterial->color.a = std::clamp(1.0f - t, 0.0f, 1.0f) * 0.9f;
}

}  // namespace brimlet
