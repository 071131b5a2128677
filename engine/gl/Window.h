// A desktop window with an OpenGL ES 3.0 context, through GLFW.
//
// This folder is the only place that includes GLFW or GL headers: the game
// and the rest of the engine see plain events and sizes. Positions are in
// framebuffer pixels (origin top left), the same pixels the renderer draws
// and the engine's input takes, so a high-DPI screen, where the framebuffer
// has more pixels than the window has screen coordinates, needs no special
// care by the caller.
#pragma once

#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

struct GLFWwindow;

namespace engine::gl {

struct WindowConfig {
    int width = 450;  // screen coordinates; portrait by default
    int height = 800;
    std::string title;    // the game's name, as the window system shows it
    bool visible = true;  // hidden windows serve off-screen drawing
    bool vsync = true;
    int samples = 4;  // multisampling of the window's own framebuffer
};

// Keys of the keyboard, and buttons of a gamepad (in GLFW's standard layout,
// so the same button whatever the controller's make: PadA is the bottom face
// button, PadB the right one).
enum class WindowKey {
    Left, Right, A, D, Return, Escape,
    PadLeftShoulder, PadRightShoulder, PadDpadLeft, PadDpadRight, PadA, PadB, PadStart, PadBack,
};

// The gamepad buttons the window reports, in the order of GamepadButtons.
inline constexpr WindowKey kGamepadButtons[] = {
    WindowKey::PadLeftShoulder, WindowKey::PadRightShoulder, WindowKey::PadDpadLeft, WindowKey::PadDpadRight,
    WindowKey::PadA,            WindowKey::PadB,             WindowKey::PadStart,    WindowKey::PadBack,
};
// Which of those buttons are held on one gamepad.
using GamepadButtons = std::array<bool, std::size(kGamepadButtons)>;

// The buttons that went down between two readings of a gamepad, in the
// order above: a held button is one press, however many frames it is held.
std::vector<WindowKey> GamepadPresses(const GamepadButtons& before, const GamepadButtons& now);

struct WindowEvent {
    enum class Kind { Press, Move, Key } kind;
    Vector2 position;  // framebuffer pixels, for presses and moves
    WindowKey key = WindowKey::Return;
};

// What a key is to the game, which chooses: a press of pointer 0 at a point
// of the screen, or one of the engine's keys.
struct KeyBinding {
    WindowKey key;
    std::optional<Vector2> pressAt;  // fractions of the framebuffer, (0, 0) top left; unset: `engineKey`
    Key engineKey = Key::Return;
};

// What an event is to the game: presses and moves are pointer 0's; a key does
// what its first binding in `keys` says, and a key without one does nothing.
void QueueInput(const WindowEvent& event, Input& input, Vector2 framebuffer, std::span<const KeyBinding> keys);

// A cursor position in screen coordinates as framebuffer pixels: on a
// high-DPI screen the framebuffer has more pixels than the window has
// screen coordinates.
Vector2 CursorToFramebuffer(Vector2 cursor, Vector2 windowSize, Vector2 framebufferSize);

#ifndef __EMSCRIPTEN__
// The file of the GL driver a window is most likely drawn with: Mesa's
// software driver in the first folder of `driversPath` (LIBGL_DRIVERS_PATH,
// folders parted by ':'), else in the "dri" folder beside Mesa's GLX library
// (`glxFolder`); empty when neither is known. Mesa builds its hardware
// drivers into the same file as the software one (each driver's name a link
// to it), so whichever the window's context loads is this one.
std::string DriverAheadFile(std::string_view driversPath, std::string_view glxFolder);

// Loads the driver of DriverAheadFile on a thread of its own, as Mesa's own
// loader will (linked now, its symbols shared), so that Window::Open finds
// it loaded: about a fifth of the time a window takes to open is the
// driver's loading and linking (the compiler it brings), which the start can
// spend on other work. Nothing happens without Mesa; a driver loaded and
// then not used only costs memory. The caller joins the thread before the
// program ends.
std::thread LoadDriverAhead();

// A window that takes no typed text (the game reads keys, never characters)
// needs no compose table from X's input method, which otherwise parses the
// locale's table of several thousand lines as the window system starts (5
// ms, about a tenth of a window's opening). Points the input method at an
// empty one for this process, unless the player chose a compose file
// (XCOMPOSEFILE). Call before any thread starts: it sets the environment.
void SkipComposeTable();
#endif

class Window {
public:
    // Opens the window and makes its context current; null with the reason
    // in `error` when there is no display or no OpenGL ES 3.0.
    static std::unique_ptr<Window> Open(const WindowConfig& config, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes the events that arrived since the last call; waits up to
    // `waitSeconds` for one when that is positive (idling while minimised).
    // Gamepads are read here too: a button that went down since the last
    // call is a Key event, from any connected controller GLFW knows the
    // layout of.
    void Poll(double waitSeconds = 0.0);
    const std::vector<WindowEvent>& Events() const { return m_events; }

    bool CloseRequested() const;
    bool Focused() const;
    bool Minimised() const;
    // Size in framebuffer pixels (at least 1 x 1).
    Vector2 FramebufferSize() const;
    void SwapBuffers();
    // Seconds since the window system started, for frame durations.
    double Seconds() const;
    // The context's version string, for messages.
    std::string Describe() const;

private:
    Window() = default;
    static void OnMouseButton(GLFWwindow* w, int button, int action, int mods);
    static void OnCursor(GLFWwindow* w, double x, double y);
    static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    Vector2 ToFramebuffer(double x, double y) const;

    void PollGamepads();

    GLFWwindow* m_window = nullptr;
    std::vector<WindowEvent> m_events;
    std::vector<GamepadButtons> m_pads;  // the last reading of each joystick slot
};

}  // namespace engine::gl
