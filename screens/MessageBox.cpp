/*
 * Keeps one shared panel for the game's questions. Show finds it, fills in message, callback and
 * buttons, then makes it visible; a button press goes through Close, which tells the callback and
 * hides the panel.
 */
#include "screens/MessageBox.h"

#include "core/GameDef.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"

namespace brimlet {

// Forgets the shared pointer only if it is this box, so Instantiate looks the panel up again
// instead of returning a destroyed one.
void MessageBox::OnDestroy() {
    if (m_messageBox == this) m_messageBox = nullptr;
}

// Finds the panel and remembers it, without showing it. Returns null when there is no engine,
// canvas or panel, and a failed search is tried again on the next call.
MessageBox* MessageBox::Instantiate() {
    if (m_messageBox) return m_messageBox;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return nullptr;
    engine::SceneObject* canvas = e->GetScene().FindWithTag(kCanvasTag);
    engine::SceneObject* panel = canvas ? canvas->Child(kCanvasChild) : nullptr;
    if (!panel) return nullptr;
    m_messageBox = panel->GetComponent<MessageBox>();
    return m_messageBox;
}

// With no panel to be found, the message is dropped and the callback is not called.
void MessageBox::Show(const std::string& message, Callback callback, MB type) {
    MessageBox* box = Instantiate();
    if (!box) return;
    box->Set(message, std::move(callback), type);
    box->Object().SetActive(true);
}

void MessageBox::Set(const std::string& message, Callback callback, MB type) {
    m_wiring.textMessage->SetText(message);
    m_callback = std::move(callback);
    // Only ever shows buttons: one left from an earlier message stays.
    if (type == MB::CANCEL) {
        m_wiring.cancel->SetActive(true);
        m_wiring.cancelTransform->anchoredPosition = {0.0f, -153.0f};
    } else if (type == MB::OK) {
        m_wiring.ok->SetActive(true);
        m_wiring.okTransform->anchoredPosition = {0.0f, -153.0f};
    } else {
        // Side by side, the buttons sit 139 either way from the middle; a single one sits at 0.
        m_wiring.ok->SetActive(true);
        m_wiring.okTransform->anchoredPosition = {139.0f, -153.0f};
        m_wiring.cancel->SetActive(true);
        m_wiring.cancelTransform->anchoredPosition = {-139.0f, -153.0f};
    }
}

void MessageBox::Close(MB which) {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    // The callback may open a new message on this same panel; this click closes it too.
    if (m_callback) {
        // Runs a copy, because a callback that calls Show replaces m_callback while it is still
        // running.
        Callback callback = m_callback;
        callback(which);
    }
    // Both buttons are hidden so that the next Set starts from none.
    m_wiring.ok->SetActive(false);
    m_wiring.cancel->SetActive(false);
    Object().SetActive(false);
}

}  // namespace brimlet
