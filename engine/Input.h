// Input as the game sees it: presses at screen points and a few keys.
//
// The platform (a window, a browser, a test, the bot) queues events at any
// time; the engine takes them at the start of each frame. A press goes to the
// widget under it (see Widgets.h) and also sets "primary button went down this
// frame"; keys set their own "went down this frame" flag. Pointer 0 is the
// first touch or the mouse.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Scene;

enum class Key : uint8_t { Return, Escape, Left, Right, Count };

class Input {
public:
    Input() { m_queue.reserve(16); }

    // Platform side.
    void QueuePress(Vector2 screenPixels, int pointerId = 0);
    void QueuePointerMove(Vector2 screenPixels, int pointerId = 0);
    void QueueKey(Key key);
    void SetScreenSize(Vector2 pixels) { m_screenSize = pixels; }

    // Game side, valid during a frame.
    bool PrimaryDown() const { return m_primaryDown; }
    bool KeyDown(Key key) const { return m_keysDown[static_cast<std::size_t>(key)]; }
    // Whether pointer 0 is over a press-taking widget (as of its last position).
    bool IsPointerOverWidget(int pointerId = 0) const;
    Vector2 PointerPosition() const { return m_pointer; }
    Vector2 ScreenSize() const { return m_screenSize; }

    // Engine side: deliver what was queued; called once per frame.
    void BeginFrame(Scene& scene);

private:
    struct Event {
        enum class Kind : uint8_t { Press, Move, Key } kind;
        Vector2 position;
        int pointerId;
        Key key;
    };
    std::vector<Event> m_queue;
    std::vector<Event> m_taking;  // scratch for delivery, kept to avoid allocations
    Vector2 m_screenSize{};  // pixels; none until the engine is told
    Vector2 m_pointer{-1.0f, -1.0f};
    bool m_primaryDown = false;
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_keysDown{};
    const Scene* m_scene = nullptr;
};

}  // namespace engine
