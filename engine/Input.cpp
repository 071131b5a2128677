/*
 * Collects presses, moves and keys as they come and turns them into one frame's input state. The
 * Queue methods only append; BeginFrame clears the last frame's flags, replays the events in order
 * and passes presses to the widgets. It also keeps the scene's address for the over-widget query,
 * so that scene must outlive such queries.
 */
#include "engine/Input.h"

#include "engine/FrameCode.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"

namespace engine {

void Input::QueuePress(Vector2 screenPixels, int pointerId) {
    m_queue.push_back(Event{Event::Kind::Press, screenPixels, pointerId, Key::Count});
}

void Input::QueuePointerMove(Vector2 screenPixels, int pointerId) {
    m_queue.push_back(Event{Event::Kind::Move, screenPixels, pointerId, Key::Count});
}

void Input::QueueKey(Key key) { m_queue.push_back(Event{Event::Kind::Key, {}, 0, key}); }

bool Input::IsPointerOverWidget(int pointerId) const {
    // The pointer starts at x = -1, so a negative x means no usable position yet; m_scene is null
    // until the first BeginFrame.
    if (pointerId != 0 || !m_scene || m_pointer.x < 0.0f) return false;
    return ui::IsOverWidget(*m_scene, m_pointer, m_screenSize);
}

ENGINE_FRAME_CODE void Input::BeginFrame(Scene& scene) {
    m_scene = &scene;
    m_primaryDown = false;
    m_keysDown.fill(false);
    // Swap out the queue first: a handler may queue further input, which then
    // counts for the next frame.
    m_taking.clear();
    // The vectors trade buffers, so both keep their capacity, and appending to m_queue cannot move
    // the events being looped over.
    m_taking.swap(m_queue);
    for (const Event& e : m_taking) {
        switch (e.kind) {
            case Event::Kind::Press:
                if (e.pointerId == 0) {
                    // Set before delivery, so a handler that asks already sees this press. Other
                    // pointers reach the widgets but change neither value.
                    m_pointer = e.position;
                    m_primaryDown = true;
                }
                ui::DeliverPress(scene, e.position, m_screenSize, e.pointerId);
                break;
            case Event::Kind::Move:
                if (e.pointerId == 0) m_pointer = e.position;
                break;
            case Event::Kind::Key:
                m_keysDown[static_cast<std::size_t>(e.key)] = true;
                break;
        }
    }
    m_taking.clear();
}

}  // namespace engine
