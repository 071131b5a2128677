/*
 * Collects texts from an object tree and drives widgets from component hooks; a widget absent from
 * the object is skipped.
 */
#include "screens/Decor.h"

#include <cmath>

#include "engine/Animator.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "shell/GameApplication.h"

namespace brimlet {

void CollectShownTexts(const engine::SceneObject& root, std::vector<engine::Text*>& out) {
    // A hidden object cuts off its whole subtree; parents above the root are not consulted.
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
    // The cosine starts at 1, so each showing begins fully opaque; with the defaults, alpha falls
    // to 0.45 at 0.8 s and is back at 1 at 1.6 s.
    const float wave = 0.5f + 0.5f * std::cos(m_time * 6.2831853f / period);
    const float alpha = low + (1.0f - low) * wave;
    if (auto* text = Object().GetComponent<engine::Text>()) text->color.a = alpha;
    if (auto* image = Object().GetComponent<engine::Image>()) image->color.a = alpha;
}

void OptionsView::OnLateUpdate() {
    // Shown while open, and while the closing clip still plays.
    const bool closing = m_animator && m_animator->CurrentStateName() == "Close" && m_animator->NormalizedTime() < 1.0f;
    // Without an animator this is false, so the contents get hidden.
    const bool open = m_animator && (m_animator->GetBool("Open") || closing);
    if (m_content && m_content->ActiveSelf() != open) m_content->SetActive(open);
}

}  // namespace brimlet
