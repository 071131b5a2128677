// Small finishing touches of the screens: texts in the player's language, a
// gently pulsing call to action, the options panel's contents following its
// open switch, and the gauge bar warming as it empties.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Animator;
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace brimlet {

// Every text under `root` (itself included) whose objects are shown by
// themselves up to `root`, in hierarchy order. Unlike a search of the live
// tree it also works while `root` is still being shown, as in its creation step.
void CollectShownTexts(const engine::SceneObject& root, std::vector<engine::Text*>& out);

// Sets its object's text from the texts table each time it is shown.
class LocalizedText : public engine::ComponentOf<LocalizedText> {
public:
    explicit LocalizedText(std::string key = {}) : m_key(std::move(key)) {}
    const std::string& Key() const { return m_key; }
    // Takes effect the next time the object is shown.
    void SetKey(std::string key) { m_key = std::move(key); }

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

// Shows `content` while the animator's "Open" switch is on and while its
// closing clip ("Close") plays out.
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

// Switches another component off while its object is shown: a panel over the
// lobby keeps the lobby from taking its taps as a start.
class Modal : public engine::ComponentOf<Modal> {
public:
    explicit Modal(engine::Component* blocked = nullptr) : m_blocked(blocked) {}

protected:
    void OnShow() override {
        if (m_blocked) m_blocked->SetEnabled(false);
    }
    void OnHide() override {
        if (m_blocked) m_blocked->SetEnabled(true);
    }

private:
    engine::Component* m_blocked;
};

}  // namespace brimlet
