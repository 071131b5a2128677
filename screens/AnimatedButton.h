// The screens' button: it reacts to the press (not the release), plays a
// short press animation and delivers its click a fixed interval later. While
// one button's click is pending, presses on every other button are ignored.
//
// A pending click is delivered even when the button is hidden or switched off
// during the interval, so the shared pending flag always clears; a button
// destroyed with a click pending clears the flag without clicking.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Widgets.h"

namespace engine {
class Animator;
}

namespace brimlet {

class AnimatedButton : public engine::ComponentOf<AnimatedButton>, public engine::PressHandler {
public:
    // The click handlers, bound when the scene is built; called in order.
    class ButtonClickedEvent {
    public:
        void AddListener(std::function<void()> handler) { m_handlers.push_back(std::move(handler)); }
        void RemoveAllListeners() { m_handlers.clear(); }
        void Invoke() const {
            // A handler may rebind the list (a message box does); call a copy.
            const std::vector<std::function<void()>> handlers = m_handlers;
            for (const auto& h : handlers) h();
        }
        std::size_t Count() const { return m_handlers.size(); }

    private:
        std::vector<std::function<void()>> m_handlers;
    };

    static constexpr float kDefaultInterval = 0.2f;
    static constexpr engine::Color kTintOn{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color kTintOff{0.6f, 0.6f, 0.6f, 1.0f};

    bool interactable = true;

    ButtonClickedEvent& onClick() { return m_OnClick; }
    // Told when the button takes a press (its click follows an interval later).
    ButtonClickedEvent& onPressed() { return m_OnPressed; }
    void SetInteractable(bool on);
    void SetZoom(bool zoom) { m_zoom = zoom; }
    void SetInterval(float seconds) { m_intervalTime = seconds; }
    float Interval() const { return m_intervalTime; }

    // Whether some button's click is pending.
    static bool Pending() { return m_bAnimation; }

    void OnPress(const engine::PressEvent& event) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void InvokeOnClickAction();

    static inline bool m_bAnimation = false;
    engine::Animator* m_animator = nullptr;
    bool m_zoom = false;
    float m_intervalTime = kDefaultInterval;
    int32_t m_buttonIn = 0;
    int32_t m_buttonOut = 0;
    bool m_mine = false;  // the pending click is this button's
    ButtonClickedEvent m_OnClick;
    ButtonClickedEvent m_OnPressed;
};

}  // namespace brimlet
