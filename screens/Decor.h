// Small finishing touches of the screens: texts in the player's language, a
// gently pulsing call to action, the options panel's contents following its
// open switch, and the gauge bar warming as it empties.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Animator;
class Image;
class SceneObject;
}  // namespace engine

namespace brimlet {

// Sets its object's text from the texts table each time it is shown.
class LocalizedText : public engine::ComponentOf<LocalizedText> {
public:
    explicit LocalizedText(std::string key = {}) : m_key(std::move(key)) {}
    const std::string& Key() const { return m_key; }

protected:
    void OnShow() override;

private:
    std::string m_key;
};

// Breathes the opacity of its object's text or image between `low` and 1.
class Pulse : public engine::ComponentOf<Pulse> {
public:
    float period = 1.6f;  // seconds
    float low = 0.45f;

protected:
    void OnShow() override { m_time = 0.0f; }
    void OnUpdate() override;

private:
    float m_time = 0.0f;
};

// Shows `content` exactly while the animator's "Open" switch is on.
class OptionsView : public engine::ComponentOf<OptionsView> {
public:
    void Wire(engine::Animator* animator, engine::SceneObject* content) {
        m_animator = animator;
        m_content = content;
    }

protected:
    void OnLateUpdate() override;

private:
    engine::Animator* m_animator = nullptr;
    engine::SceneObject* m_content = nullptr;
};

// Tints the gauge bar from `full` to `empty` as it drains.
class GaugeTint : public engine::ComponentOf<GaugeTint> {
public:
    engine::Color full = engine::Color::Hex(0x4ECDC4);
    engine::Color empty = engine::Color::Hex(0xFF7A6B);

protected:
    void OnLateUpdate() override;
};

}  // namespace brimlet
