// The game's one confirmation panel: a question with OK and/or Cancel, and a
// callback told which was pressed. It is the fourth child of the canvas and
// stays hidden while no question is open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"

namespace engine {
class SceneObject;
class Text;
class Widget;
}  // namespace engine

namespace brimlet {

// Which button closed the box; as a `type` argument, the set of buttons shown
// (1 OK only, 2 Cancel only, anything else both).
enum class MB : int32_t { OK = 1, CANCEL = 2 };
inline constexpr MB kBothButtons = static_cast<MB>(3);

class MessageBox : public engine::ComponentOf<MessageBox> {
public:
    using Callback = std::function<void(MB)>;
    static constexpr int kCanvasChild = 3;

    struct Wiring {
        engine::SceneObject* ok = nullptr;
        engine::Widget* okTransform = nullptr;
        engine::SceneObject* cancel = nullptr;
        engine::Widget* cancelTransform = nullptr;
        engine::Text* textMessage = nullptr;
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    static MessageBox* Instantiate();
    static void Show(const std::string& message, Callback callback = {}, MB type = kBothButtons);
    void Set(const std::string& message, Callback callback, MB type);

    void OnClickOk() { Close(MB::OK); }
    void OnClickCancel() { Close(MB::CANCEL); }

protected:
    void OnDestroy() override;

private:
    void Close(MB which);

    static inline MessageBox* m_messageBox = nullptr;
    Callback m_callback;
    Wiring m_wiring;
};

}  // namespace brimlet
