#include "app/Desktop.h"

#include <optional>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/Bot.h"
#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <memory>

#include "core/GameManager.h"
#include "core/Player.h"
#include "core/Touch.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/Localization.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "engine/web/Browser.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "shell/GameApplication.h"
#endif

namespace brimlet {

namespace {

using engine::Vector2;

// A frame longer than this (a stall, a dragged window) counts as this long,
// so the game never jumps ahead by more than a few frames' worth.
constexpr float kLongestFrame = 0.1f;  // seconds

void QueueTap(engine::Input& input, Tap tap, Vector2 framebuffer) {
    switch (tap) {
        case Tap::Left: input.QueuePress(engine::gl::HalfCentre(framebuffer, false), 0); break;
        case Tap::Right: input.QueuePress(engine::gl::HalfCentre(framebuffer, true), 0); break;
        case Tap::Centre: input.QueuePress(framebuffer * 0.5f, 0); break;
        case Tap::Return: input.QueueKey(engine::Key::Return); break;
        case Tap::Escape: input.QueueKey(engine::Key::Escape); break;
        case Tap::Wait: break;
    }
}

#ifdef __EMSCRIPTEN__
// In the browser the page's frame callback runs the loop, one frame per call,
// and nothing may block. The engine and what it draws with live on: main's
// stack is never unwound.
struct PageLoop {
    engine::Engine* engine = nullptr;
    std::unique_ptr<engine::gl::Window> window;
    std::unique_ptr<engine::gl::Renderer> renderer;
    double last = 0.0;
    bool away = false;  // the tab is hidden: the game holds still
    // What the page's tests may read (window.brimletState()).
    std::string splashLine;
    bool loaded = false;
    int hops = 0;
    State lastState = State::None;
    double lobbyShownAt = -1.0;  // ms since the page opened, at the first lobby frame
    long long frames = 0;
    std::string state;
};
PageLoop* g_page = nullptr;

const char* StateName(State state) {
    switch (state) {
        case State::Stop: return "Stop";
        case State::Move: return "Move";
        case State::Fall: return "Fall";
        case State::Finish: return "Finish";
        case State::Regen: return "Regen";
        case State::None: break;
    }
    return "None";
}

GameManager* FindManager(engine::Engine& engine) {
    engine::SceneObject* object = engine.GetScene().FindWithTag("Game Manager");
    return object ? object->GetComponent<GameManager>() : nullptr;
}

// The lane the next hop must go to (a count about to run out slides the
// tile across as the hop starts), so a test can play a run on purpose.
const char* NextLane(const GameManager& gm) {
    const Player& player = gm.GetPlayer();
    const TileManager& tm = gm.GetTileManager();
    const Tile* tile = tm.TileAt(tm.CurIndex() < 0 ? 0 : player.TileID() + player.Jump());
    if (!tile) return "None";
    RnL lane = tile->GetRnL();
    if (IsLaneSwitching(tile->GetPattern().type) && tile->Turn() <= 1 && tile->GetState() == State::Stop) {
        lane = lane == RnL::Left ? RnL::Right : RnL::Left;
    }
    return lane == RnL::Left ? "Left" : lane == RnL::Right ? "Right" : "None";
}

// Notes what the tests read: the splash line, hops (a hop is the character
// leaving a standing state for a flight), the first lobby frame.
void Observe(PageLoop& p) {
    GameManager* gm = FindManager(*p.engine);
    if (!gm) {
        if (engine::SceneObject* line = p.engine->GetScene().FindByName("Loading")) {
            if (const auto* text = line->GetComponent<engine::Text>()) p.splashLine = text->GetText();
        }
        return;
    }
    p.loaded = true;
    const State state = gm->GetPlayer().GetState();
    if (p.lastState == State::Stop && state == State::Move) ++p.hops;
    p.lastState = state;
    if (p.lobbyShownAt < 0.0 && gm->GetMenuState() == MenuState::Lobby) p.lobbyShownAt = emscripten_get_now();
}

void PageFrame(void* arg) {
    PageLoop& p = *static_cast<PageLoop*>(arg);
    engine::Engine& engine = *p.engine;
    if (engine.QuitRequested()) {
        emscripten_cancel_main_loop();
        engine::web::ShowFarewell();
        return;
    }
    engine::web::FitCanvas();
    const Vector2 framebuffer = p.window->FramebufferSize();
    if (framebuffer.x != engine.ScreenSize().x || framebuffer.y != engine.ScreenSize().y) {
        engine.SetScreenSize(framebuffer);
    }
    // Like the desktop window when minimised: game time and sound stop (the
    // page silences the browser's sound at once, too; a hidden tab gets few
    // frames or none).
    const bool hidden = engine::web::PageHidden();
    if (hidden != p.away) {
        p.away = hidden;
        engine.GetTime().SetPaused(hidden);
        if (engine::AudioOutput* sound = engine.GetAudioOutput()) {
            if (hidden) {
                sound->Pause();
            } else {
                sound->Resume();
            }
        }
    }
    // The browser delivered these between frames; Poll then starts the next batch.
    for (const auto& e : p.window->Events()) engine::gl::QueueInput(e, engine.GetInput(), framebuffer);
    p.window->Poll();

    const double now = p.window->Seconds();
    const float dt = std::clamp(static_cast<float>(now - p.last), 0.0f, kLongestFrame);
    p.last = now;
    engine.Step(dt);
    ++p.frames;
    Observe(p);
    if (!hidden) {
        p.renderer->Render(engine.GetScene(), framebuffer);
        p.window->SwapBuffers();
    }
}

[[noreturn]] void RunInPage(engine::Engine& engine, std::unique_ptr<engine::gl::Window> window,
                            std::unique_ptr<engine::gl::Renderer> renderer) {
    static PageLoop loop;
    loop.engine = &engine;
    loop.window = std::move(window);
    loop.renderer = std::move(renderer);
    loop.last = loop.window->Seconds();
    g_page = &loop;
    emscripten_set_main_loop_arg(PageFrame, &loop, 0, true);
    __builtin_unreachable();
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's tests read the game through this (window.brimletState() in
// engine/web/page.js): JSON, valid until the next call. It only reads.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brimlet_state() {
    using namespace brimlet;
    if (!g_page) return "{}";
    PageLoop& p = *g_page;
    const char* screen = "Splash";
    const char* player = "None";
    const char* nextLane = "None";
    bool hint = false;
    std::string language;
    int score = 0, best = 0, gold = 0, runGold = 0;
    if (GameManager* gm = FindManager(*p.engine)) {
        screen = MenuStateName(gm->GetMenuState());
        score = gm->GetPlayer().Score();
        player = StateName(gm->GetPlayer().GetState());
        nextLane = NextLane(*gm);
        const auto* touch = gm->MenuObject(MenuState::Game)->GetComponentInChildren<TouchL>();
        hint = touch && touch->HintUp();
        const GameApplication& app = *GameApplication::get();  // made with the game scene
        const User& user = app.GetUser();
        language = app.Texts().CurrentLanguage();
        best = user.Score();
        gold = user.Gold();
        runGold = user.LastRunGold();
    }
    std::string splash;
    for (char c : p.splashLine) {
        if (c == '"' || c == '\\') splash += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) splash += c;
    }
    const Vector2 size = p.engine->ScreenSize();
    char buffer[640];
    std::snprintf(buffer, sizeof buffer,
                  "{\"screen\":\"%s\",\"loaded\":%s,\"splash\":\"%s\",\"score\":%d,\"best\":%d,\"gold\":%d,"
                  "\"runGold\":%d,\"player\":\"%s\",\"nextLane\":\"%s\",\"hint\":%s,\"language\":\"%s\",\"hops\":%d,\"musicOff\":%s,\"effectsOff\":%s,\"paused\":%s,"
                  "\"audio\":\"%s\",\"width\":%d,\"height\":%d,\"frames\":%lld,\"time\":%.4f,\"lobbyShownAt\":%.1f}",
                  screen, p.loaded ? "true" : "false", splash.c_str(), score, best, gold, runGold, player, nextLane, hint ? "true" : "false", language.c_str(), p.hops,
                  SoundManager::Bgm() ? "true" : "false", SoundManager::Sfx() ? "true" : "false",
                  p.engine->GetTime().Paused() ? "true" : "false", engine::web::AudioState().c_str(),
                  static_cast<int>(size.x), static_cast<int>(size.y), p.frames,
                  static_cast<double>(p.engine->GetTime().Now()), p.lobbyShownAt);
    p.state = buffer;
    return p.state.c_str();
}

// Where the widget of the object named `name` is on the screen (its centre,
// in drawing-buffer pixels from the top left) and whether it is shown, so a
// test can press buttons as a player would. JSON, valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brimlet_widget(const char* name) {
    using namespace brimlet;
    if (!g_page || !name) return "null";
    const engine::SceneObject* object = g_page->engine->GetScene().FindByName(name);
    const auto* widget = object ? object->GetComponent<engine::Widget>() : nullptr;
    const engine::Canvas* canvas = object ? engine::ui::FindCanvas(*object) : nullptr;
    if (!widget || !canvas) return "null";
    const engine::Rect r = widget->WorldRect();
    const Vector2 screen = g_page->engine->ScreenSize();
    const float scale = canvas->ScaleFor(screen);
    const Vector2 c = (r.min + r.max) * 0.5f;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "{\"x\":%.1f,\"y\":%.1f,\"shown\":%s}", static_cast<double>(c.x * scale),
                  static_cast<double>(screen.y - c.y * scale), object->ActiveInHierarchy() ? "true" : "false");
    g_page->state = buffer;
    return g_page->state.c_str();
}
#endif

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
#ifdef __EMSCRIPTEN__
    RunInPage(engine, std::move(window), std::move(renderer));
#endif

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
        // A minimised window may report a framebuffer of nothing: the game
        // keeps the size it had.
        if (!window->Minimised() &&
            (framebuffer.x != engine.ScreenSize().x || framebuffer.y != engine.ScreenSize().y)) {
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
        for (const auto& e : window->Events()) engine::gl::QueueInput(e, engine.GetInput(), framebuffer);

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

int RunScreenshot(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
                  const BotSettings& botSettings) {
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
    // With --measure every frame is drawn, as in the window, and timed;
    // otherwise only the last one is.
    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0.0, drawSeconds = 0.0;
    long long drawCalls = 0;
    int mostDrawCalls = 0, drawn = 0, frames = 0;
    bool lastDrawn = false;
    // With sound the frames keep to real time, so the output plays them as
    // a player would hear them.
    if (options.sound) engine.SetAudioOutput(engine::OpenAudioOutput());
    const auto began = Clock::now();
    std::optional<Bot> bot;
    if (options.autoplay) bot.emplace(engine, botSettings);
    target->Bind();
    for (int frame = 0; frame < options.frames && !engine.QuitRequested(); ++frame) {
        if (options.sound) std::this_thread::sleep_until(began + std::chrono::microseconds(1000000LL * frame / 60));
        window->Poll();
        while (nextTap < options.taps.size() && TapFrame(nextTap) == frame) {
            QueueTap(engine.GetInput(), options.taps[nextTap], framebuffer);
            ++nextTap;
        }
        if (bot) bot->BeforeFrame();
        const auto start = Clock::now();
        engine.Step(dt);
        const auto stepped = Clock::now();
        if (bot) bot->AfterFrame();
        updateSeconds += std::chrono::duration<double>(stepped - start).count();
        ++frames;
        lastDrawn = options.measure || frame + 1 == options.frames;
        if (!lastDrawn) continue;
        renderer->Render(engine.GetScene(), framebuffer);
        renderer->Finish();
        drawSeconds += std::chrono::duration<double>(Clock::now() - stepped).count();
        drawCalls += renderer->Stats().drawCalls;
        mostDrawCalls = std::max(mostDrawCalls, renderer->Stats().drawCalls);
        ++drawn;
    }
    if (!lastDrawn) renderer->Render(engine.GetScene(), framebuffer);  // the game quit early
    std::vector<uint8_t> pixels;
    target->Read(pixels);
    if (!engine::gl::WritePng(options.screenshot, width, height, pixels, error)) {
        std::fprintf(stderr, "brimlet: --screenshot: %s\n", error.c_str());
        return 1;
    }
    const auto& stats = renderer->Stats();
    std::printf("screenshot: %s, %d x %d, %d frames, %d draw calls, %d meshes, %d glyphs\n", options.screenshot.c_str(),
                width, height, options.frames, stats.drawCalls, stats.meshes, stats.glyphs);
    if (options.measure && drawn > 0) {
        std::printf("frames: update %.3f ms, drawing %.3f ms (to the last pixel, on %s), draw calls %.1f a frame, "
                    "%d at most, over %d frames\n",
                    1e3 * updateSeconds / frames, 1e3 * drawSeconds / drawn, window->Describe().c_str(),
                    static_cast<double>(drawCalls) / drawn, mostDrawCalls, drawn);
    }
    return 0;
}

}  // namespace brimlet
