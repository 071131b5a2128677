/*
 * Independent screen components, each adjusting its own object or a wired one when shown or once
 * per frame, plus a walk that collects visible texts. They share no state.
 */
#include "screens/Decor.h"

#include <algorithm>
#include <cmath>

#include "engine/Animator.h"
#include "engine/FrameCode.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "shell/GameApplication.h"

namespace brimlet {

void CollectShownTexts(const engine::SceneObject& root, std::vector<engine::Text*>& out) {
    // A hidden object cuts off its whole subtree.
    if (!root.ActiveSelf()) return;
    for (const auto& c : root.Components()) {
        if (auto* t = dynamic_cast<engine::Text*>(c.get())) out.push_back(t);
    }
    for (const engine::SceneObject* child : root.Children()) CollectShownTexts(*child, out);
}

void LocalizedText::OnShow() {
    auto* text = Object().GetComponent<engine::Text>();
    GameApplication* app = GameApplication::get();
    if (text && app) text->SetText(app->Text(m_key));
}

void Pulse::OnUpdate() {
    m_time += GetTime().Delta();
    // The cosine starts at 1, so the object appears fully opaque; with a period of 1.6, wave is 0
    // after 0.8 seconds and alpha equals low.
    const float wave = 0.5f + 0.5f * std::cos(m_time * 6.2831853f / period);
    const float alpha = low + (1.0f - low) * wave;
    if (auto* text = Object().GetComponent<engine::Text>()) text->color.a = alpha;
    if (auto* image = Object().GetComponent<engine::Image>()) image->color.a = alpha;
}

void OptionsView::OnLateUpdate() {
    // Shown while open, and while the closing clip still plays.
    const bool closing = m_animator && m_animator->CurrentStateName() == "Close" && m_animator->NormalizedTime() < 1.0f;
    const bool open = m_animator && (m_animator->GetBool("Open") || closing);
    // Switches only on a change. With no animator wired, open is false and the content is hidden.
    if (m_content && m_content->ActiveSelf() != open) m_content->SetActive(open);
}

void GaugeTint::OnCreate() { m_image = Object().GetComponent<engine::Image>(); }

ENGINE_FRAME_CODE void GaugeTint::OnLateUpdate() {
    engine::Image* image = m_image;
    if (!image) return;
    // Stays cool over the upper half, then warms quickly.
    const float t = std::clamp((0.6f - image->FillAmount()) / 0.45f, 0.0f, 1.0f);
    // t is 0 from a fill of 0.6 upwards and 1 from 0.15 down; at 0.375 it is 0.5, midway between
    // the two colours.
    image->color = engine::Color{full.r + (empty.r - full.r) * t, full.g + (empty.g - full.g) * t,
                                 full.b + (empty.b - full.b) * t, 1.0f};
}

}  // namespace brimlet
