/*
 * A press claims the shared flag, tells the pressed handlers, starts the animation and schedules
 * the click, which releases the flag and runs the click handlers.
 */
#include "screens/AnimatedButton.h"

#include "engine/Animator.h"
#include "engine/SceneObject.h"

namespace brimlet {

void AnimatedButton::OnCreate() {
    m_animator = Object().GetComponent<engine::Animator>();
    m_buttonIn = engine::Animator::StringToHash("Button_In");
    m_buttonOut = engine::Animator::StringToHash("Button_Out");
    SetInteractable(interactable);
}

void AnimatedButton::OnDestroy() {
    // Clears the flag only for its own click; otherwise destroying an idle button would admit
    // presses during another's interval.
    if (m_mine) {
        m_mine = false;
        m_bAnimation = false;
    }
}

void AnimatedButton::SetInteractable(bool on) {
    interactable = on;
    if (auto* image = Object().GetComponent<engine::Image>()) image->color = on ? kTintOn : kTintOff;
}

void AnimatedButton::OnPress(const engine::PressEvent& event) {
    (void)event;
    if (m_bAnimation) return;
    if (!interactable) return;
    if (!IsLive()) return;
    m_bAnimation = true;
    m_mine = true;
    m_OnPressed.Invoke();
    if (m_animator) m_animator->Play(m_zoom ? m_buttonIn : m_buttonOut);
    Invoke(m_intervalTime, [this] { InvokeOnClickAction(); });
}

void AnimatedButton::InvokeOnClickAction() {
    // Released before the handlers run, so they find no click pending.
    m_bAnimation = false;
    m_mine = false;
    m_OnClick.Invoke();
}

}  // namespace brimlet
