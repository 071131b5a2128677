/*
 * Opens a GLFW window with an OpenGL ES 3.0 context and turns mouse, keyboard and gamepad activity
 * into one list of events. GLFW's callbacks find their `Window` through the window's user pointer
 * and append to `m_events` while `Poll` pumps GLFW; gamepads have no such callback here, so `Poll`
 * reads them afterwards and compares with the last reading. The caller then hands each event to
 * `QueueInput`, which applies the key bindings. The driver and compose table helpers only have an
 * effect when called before `Window::Open`. GLFW's state belongs to the whole process and the
 * destructor shuts it down, so one `Window` lives at a time.
 */
#include "engine/gl/Window.h"

#include <GLES3/gl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <limits.h>
#endif

#include <algorithm>
#include <cstdlib>

namespace engine::gl {

namespace {
std::string g_lastGlfwError;
// GLFW's error callback carries no user pointer, hence the global. The text is copied because GLFW
// only keeps `description` valid until the callback returns.
void OnGlfwError(int, const char* description) { g_lastGlfwError = description ? description : "unknown error"; }
}  // namespace

#ifndef __EMSCRIPTEN__
// "/a/dri:/b" gives "/a/dri/swrast_dri.so". With no path, or an empty first folder as in ":/b", a
// `glxFolder` of "/usr/lib" gives "/usr/lib/dri/swrast_dri.so".
std::string DriverAheadFile(std::string_view driversPath, std::string_view glxFolder) {
    std::string_view folder = driversPath.substr(0, driversPath.find(':'));
    // Declared outside the `if` because `folder` becomes a view into it and is read after the
    // block.
    std::string dri;
    if (folder.empty() && !glxFolder.empty()) {
        dri = std::string(glxFolder) + "/dri";
        folder = dri;
    }
    if (folder.empty()) return {};
    std::string file(folder);
    if (file.back() != '/') file += '/';
    return file + "swrast_dri.so";
}

std::thread LoadDriverAhead() {
    return std::thread([] {
        const char* path = std::getenv("LIBGL_DRIVERS_PATH");
        std::string glxFolder;
        // GLVND loads Mesa's GLX library by this name too: loaded here, it is
        // the same one, and where it lies says where its drivers are.
        if (void* glx = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL)) {
            // `dlinfo` is told no length and writes the folder's whole path, so the buffer has to
            // hold the longest one.
            char origin[PATH_MAX] = {};
            if (dlinfo(glx, RTLD_DI_ORIGIN, origin) == 0) glxFolder = origin;
        }
        // `getenv` gives null for an unset variable, which a `string_view` must not be built from.
        const std::string file = DriverAheadFile(path ? path : "", glxFolder);
        // Kept loaded: the window's context takes it from here (never closed,
        // as Mesa's loader never closes it either).
        if (!file.empty()) (void)dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    });
}

// The final 0 leaves a value that is already set as it is.
void SkipComposeTable() { ::setenv("XCOMPOSEFILE", "/dev/null", 0); }
#endif

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string& error) {
    // GLFW allows this before `glfwInit`, and it has to come first for a failed start to leave its
    // reason in `g_lastGlfwError`.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        error = "no window system (" + g_lastGlfwError + ")";
        return nullptr;
    }
    // Hints stay set between windows, so each opening starts from the defaults.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, config.visible ? GLFW_TRUE : GLFW_FALSE);
#ifndef __EMSCRIPTEN__  // the page sizes the canvas at the device pixel ratio itself
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
#endif
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_SAMPLES, std::max(0, config.samples));
    GLFWwindow* handle = glfwCreateWindow(std::max(1, config.width), std::max(1, config.height), config.title.c_str(),
                                          nullptr, nullptr);
    if (!handle && config.samples > 0) {
        // Some displays offer no multisampled configuration.
        glfwWindowHint(GLFW_SAMPLES, 0);
        // The other hints still hold from the first attempt; only the sample count differs.
        handle = glfwCreateWindow(std::max(1, config.width), std::max(1, config.height), config.title.c_str(), nullptr,
                                  nullptr);
    }
    if (!handle) {
        error = "cannot open an OpenGL ES 3.0 window (" + g_lastGlfwError + ")";
        // No `Window` exists yet whose destructor would end GLFW.
        glfwTerminate();
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window());
    window->m_window = handle;
    window->m_events.reserve(64);
    // The callbacks read this pointer, and it stays valid because the object is on the heap and
    // cannot be copied or moved.
    glfwSetWindowUserPointer(handle, window.get());
    glfwSetMouseButtonCallback(handle, OnMouseButton);
    glfwSetCursorPosCallback(handle, OnCursor);
    glfwSetKeyCallback(handle, OnKey);
    glfwMakeContextCurrent(handle);
    // The swap interval applies to the current context, so this has to follow
    // `glfwMakeContextCurrent`.
    glfwSwapInterval(config.vsync ? 1 : 0);
    return window;
}

Window::~Window() {
    if (m_window) glfwDestroyWindow(m_window);
    glfwTerminate();
}

void Window::Poll(double waitSeconds) {
    // Cleared before GLFW is pumped, as the callbacks append during that call. What `Events`
    // returns therefore holds until the next `Poll`.
    m_events.clear();
    if (waitSeconds > 0.0) {
        glfwWaitEventsTimeout(waitSeconds);
    } else {
        glfwPollEvents();
    }
    PollGamepads();
}

void Window::PollGamepads() {
#ifndef __EMSCRIPTEN__  // Emscripten's GLFW has no gamepad layouts
    // GLFW's button for each of ours, in the order of kGamepadButtons.
    static constexpr int kGlfwButtons[] = {
        GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER, GLFW_GAMEPAD_BUTTON_DPAD_LEFT,
        GLFW_GAMEPAD_BUTTON_DPAD_RIGHT,  GLFW_GAMEPAD_BUTTON_A,            GLFW_GAMEPAD_BUTTON_B,
        GLFW_GAMEPAD_BUTTON_START,       GLFW_GAMEPAD_BUTTON_BACK,
    };
    // This checks only that the lengths match; the order of the two tables has to be kept the same
    // by hand.
    static_assert(std::size(kGlfwButtons) == std::size(kGamepadButtons));
    // Only the first call grows the list. New slots start with nothing held, so a button already
    // down at the first reading counts as a press.
    m_pads.resize(GLFW_JOYSTICK_LAST + 1);
    for (int pad = GLFW_JOYSTICK_1; pad <= GLFW_JOYSTICK_LAST; ++pad) {
        // Starts all false, so an unplugged gamepad is stored as released and a button held when
        // it returns is a new press.
        GamepadButtons now{};
        GLFWgamepadstate state;
        // A joystick without a known layout, or none at all, holds nothing.
        if (glfwJoystickIsGamepad(pad) && glfwGetGamepadState(pad, &state)) {
            for (std::size_t i = 0; i < now.size(); ++i) now[i] = state.buttons[kGlfwButtons[i]] == GLFW_PRESS;
        }
        for (WindowKey key : GamepadPresses(m_pads[static_cast<std::size_t>(pad)], now)) {
            m_events.push_back(WindowEvent{WindowEvent::Kind::Key, {}, key});
        }
        m_pads[static_cast<std::size_t>(pad)] = now;
    }
#endif
}

// With the left shoulder held before, and the left shoulder and A held now, the result is `PadA`
// alone. Releases give nothing.
std::vector<WindowKey> GamepadPresses(const GamepadButtons& before, const GamepadButtons& now) {
    std::vector<WindowKey> presses;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] && !before[i]) presses.push_back(kGamepadButtons[i]);
    }
    return presses;
}

bool Window::CloseRequested() const { return glfwWindowShouldClose(m_window) != 0; }
bool Window::Focused() const { return glfwGetWindowAttrib(m_window, GLFW_FOCUSED) != 0; }
bool Window::Minimised() const { return glfwGetWindowAttrib(m_window, GLFW_ICONIFIED) != 0; }

Vector2 Window::FramebufferSize() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(m_window, &w, &h);
    return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
}

void Window::SwapBuffers() { glfwSwapBuffers(m_window); }
double Window::Seconds() const { return glfwGetTime(); }

// Reads from the current context; a string GL does not give shows as "?".
std::string Window::Describe() const {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

// In a 450 x 800 window with a 900 x 1600 framebuffer, cursor (100, 50) becomes (200, 100). A
// window side of zero keeps a scale of 1 instead of dividing by it.
Vector2 CursorToFramebuffer(Vector2 cursor, Vector2 windowSize, Vector2 framebufferSize) {
    const float sx = windowSize.x > 0 ? framebufferSize.x / windowSize.x : 1.0f;
    const float sy = windowSize.y > 0 ? framebufferSize.y / windowSize.y : 1.0f;
    return {cursor.x * sx, cursor.y * sy};
}

void QueueInput(const WindowEvent& event, Input& input, Vector2 framebuffer, std::span<const KeyBinding> keys) {
    switch (event.kind) {
        case WindowEvent::Kind::Press: input.QueuePress(event.position, 0); break;
        case WindowEvent::Kind::Move: input.QueuePointerMove(event.position, 0); break;
        case WindowEvent::Kind::Key: {
            const auto binding = std::find_if(keys.begin(), keys.end(),
                                              [&](const KeyBinding& b) { return b.key == event.key; });
            if (binding == keys.end()) break;
            if (binding->pressAt) {
                // A `pressAt` of (0.25, 0.5) on a 900 x 1600 framebuffer presses at (225, 800).
                input.QueuePress(framebuffer * *binding->pressAt, 0);
            } else {
                input.QueueKey(binding->engineKey);
            }
            break;
        }
    }
}

// Both sizes are asked for at every event, so a resize or a change of scale counts from the next
// one.
Vector2 Window::ToFramebuffer(double x, double y) const {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(m_window, &ww, &wh);
    glfwGetFramebufferSize(m_window, &fw, &fh);
    return CursorToFramebuffer({static_cast<float>(x), static_cast<float>(y)},
                               {static_cast<float>(ww), static_cast<float>(wh)},
                               {static_cast<float>(fw), static_cast<float>(fh)});
}

void Window::OnMouseButton(GLFWwindow* w, int button, int action, int) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (!self || button != GLFW_MOUSE_BUTTON_LEFT || action != GLFW_PRESS) return;
    double x = 0, y = 0;
    // GLFW's button callback brings no position, so the cursor is asked for here.
    glfwGetCursorPos(w, &x, &y);
    self->m_events.push_back(WindowEvent{WindowEvent::Kind::Press, self->ToFramebuffer(x, y)});
}

void Window::OnCursor(GLFWwindow* w, double x, double y) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (!self) return;
    // Only the latest position of a burst of moves matters.
    if (!self->m_events.empty() && self->m_events.back().kind == WindowEvent::Kind::Move) {
        self->m_events.back().position = self->ToFramebuffer(x, y);
        return;
    }
    self->m_events.push_back(WindowEvent{WindowEvent::Kind::Move, self->ToFramebuffer(x, y)});
}

void Window::OnKey(GLFWwindow* w, int key, int, int action, int) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (!self || action != GLFW_PRESS) return;  // key repeat does not hop again
    WindowKey k;
    switch (key) {
        case GLFW_KEY_LEFT: k = WindowKey::Left; break;
        case GLFW_KEY_RIGHT: k = WindowKey::Right; break;
        case GLFW_KEY_A: k = WindowKey::A; break;
        case GLFW_KEY_D: k = WindowKey::D; break;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: k = WindowKey::Return; break;
        case GLFW_KEY_ESCAPE: k = WindowKey::Escape; break;
        // Leaves before the push, so `k` is set whenever an event is made.
        default: return;
    }
    self->m_events.push_back(WindowEvent{WindowEvent::Kind::Key, {}, k});
}

}  // namespace engine::gl
