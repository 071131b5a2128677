#include "app/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"

namespace brimlet {

namespace {

using engine::Vector2;

// A frame longer than this (a stall, a dragged window) counts as this long,
// so the game never jumps ahead by more than a few frames' worth.
constexpr float kLongestFrame = 0.1f;  // seconds

// Where a keyboard tap on a half of the screen presses: the middle of that half.
Vector2 HalfCentre(Vector2 framebuffer, bool right) {
    return {framebuffer.x * (right ? 0.75f : 0.25f), framebuffer.y * 0.5f};
}

void Deliver(engine::Input& input, const engine::gl::WindowEvent& e, Vector2 framebuffer) {
    using Kind = engine::gl::WindowEvent::Kind;
    using Key = engine::gl::WindowKey;
    switch (e.kind) {
        case Kind::Press: input.QueuePress(e.position, 0); break;
        case Kind::Move: input.QueuePointerMove(e.position, 0); break;
        case Kind::Key:
            switch (e.key) {
                case Key::Left:
                case Key::A: input.QueuePress(HalfCentre(framebuffer, false), 0); break;
                case Key::Right:
                case Key::D: input.QueuePress(HalfCentre(framebuffer, true), 0); break;
                case Key::Return: input.QueueKey(engine::Key::Return); break;
                case Key::Escape: input.QueueKey(engine::Key::Escape); break;
            }
            break;
    }
}

void QueueTap(engine::Input& input, Tap tap, Vector2 framebuffer) {
    switch (tap) {
        case Tap::Left: input.QueuePress(HalfCentre(framebuffer, false), 0); break;
        case Tap::Right: input.QueuePress(HalfCentre(framebuffer, true), 0); break;
        case Tap::Centre: input.QueuePress(framebuffer * 0.5f, 0); break;
        case Tap::Return: input.QueueKey(engine::Key::Return); break;
        case Tap::Escape: input.QueueKey(engine::Key::Escape); break;
        case Tap::Wait: break;
    }
}

}  // namespace

int RunWindow(engine::Engine& engine, const engine::FontFaces& faces, const Options& options) {
    std::string error;
    engine::gl::WindowConfig config;
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    auto window = engine::gl::Window::Open(config, error);
    if (!window) {
        std::fprintf(stderr, "brimlet: %s; `brimlet --headless --autoplay` plays without a window\n", error.c_str());
        return 1;
    }
    auto renderer = engine::gl::Renderer::Create(faces, error);
    if (!renderer) {
        std::fprintf(stderr, "brimlet: the renderer cannot start on %s: %s\n", window->Describe().c_str(), error.c_str());
        return 1;
    }
    // Sound through OpenAL, or silence (said once) when no device opens.
    engine.SetAudioOutput(engine::OpenAudioOutput());

    engine::Time& time = engine.GetTime();
    bool away = false;  // minimised or not focused: the game holds still
    // A window that never had the focus (a display without a window manager
    // gives none) is not away: only losing the focus stops the game.
    bool hadFocus = false;
    double last = window->Seconds();
    while (!window->CloseRequested() && !engine.QuitRequested()) {
        // Minimised, there is nothing to draw: wait for the window system
        // instead of spinning.
        window->Poll(window->Minimised() ? 0.25 : 0.0);
        const Vector2 framebuffer = window->FramebufferSize();
        if (framebuffer.x != engine.ScreenSize().x || framebuffer.y != engine.ScreenSize().y) {
            engine.SetScreenSize(framebuffer);
        }
        const bool focused = window->Focused();
        hadFocus = hadFocus || focused;
        const bool nowAway = window->Minimised() || (hadFocus && !focused);
        if (nowAway != away) {
            away = nowAway;
            time.SetPaused(away);
            if (engine::AudioOutput* sound = engine.GetAudioOutput()) {
                if (away) {
                    sound->Pause();
                } else {
                    sound->Resume();
                }
            }
        }
        for (const auto& e : window->Events()) Deliver(engine.GetInput(), e, framebuffer);

        const double now = window->Seconds();
        const float dt = std::clamp(static_cast<float>(now - last), 0.0f, kLongestFrame);
        last = now;
        engine.Step(dt);
        if (!window->Minimised()) {
            renderer->Render(engine.GetScene(), framebuffer);
            window->SwapBuffers();
        }
    }
    return 0;
}

int RunScreenshot(engine::Engine& engine, const engine::FontFaces& faces, const Options& options) {
    std::string error;
    engine::gl::WindowConfig config;
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.visible = false;
    config.vsync = false;
    config.samples = 0;  // the off-screen target has its own
    auto window = engine::gl::Window::Open(config, error);
    if (!window) {
        std::fprintf(stderr, "brimlet: --screenshot: %s\n", error.c_str());
        return 1;
    }
    auto renderer = engine::gl::Renderer::Create(faces, error);
    if (!renderer) {
        std::fprintf(stderr, "brimlet: --screenshot: the renderer cannot start on %s: %s\n",
                     window->Describe().c_str(), error.c_str());
        return 1;
    }
    // The picture has the window's framebuffer size (more pixels than the
    // window on a high-DPI screen).
    const Vector2 framebuffer = window->FramebufferSize();
    const int width = static_cast<int>(framebuffer.x), height = static_cast<int>(framebuffer.y);
    auto target = engine::gl::OffscreenTarget::Create(width, height, 4, error);
    if (!target) {
        std::fprintf(stderr, "brimlet: --screenshot: %s\n", error.c_str());
        return 1;
    }
    engine.SetScreenSize(framebuffer);

    const float dt = 1.0f / 60.0f;
    std::size_t nextTap = 0;
    for (int frame = 0; frame < options.frames && !engine.QuitRequested(); ++frame) {
        window->Poll();
        while (nextTap < options.taps.size() && TapFrame(nextTap) == frame) {
            QueueTap(engine.GetInput(), options.taps[nextTap], framebuffer);
            ++nextTap;
        }
        engine.Step(dt);
    }
    target->Bind();
    renderer->Render(engine.GetScene(), framebuffer);
    std::vector<uint8_t> pixels;
    target->Read(pixels);
    if (!engine::gl::WritePng(options.screenshot, width, height, pixels, error)) {
        std::fprintf(stderr, "brimlet: --screenshot: %s\n", error.c_str());
        return 1;
    }
    const auto& stats = renderer->Stats();
    std::printf("screenshot: %s, %d x %d, %d frames, %d draw calls, %d meshes, %d glyphs\n", options.screenshot.c_str(),
                width, height, options.frames, stats.drawCalls, stats.meshes, stats.glyphs);
    return 0;
}

}  // namespace brimlet
