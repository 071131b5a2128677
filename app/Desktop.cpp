#include "app/Desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Bot.h"
#include "app/Buttons.h"
#include "app/Identity.h"
#include "app/Keys.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "core/ReplayPlayer.h"
#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/FrameBuilder.h"
#include "engine/FrameDriver.h"
#include "engine/Platform.h"
#include "engine/SceneObject.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"
#include "engine/Scene.h"
#include "profile/SoundManager.h"
#include "shell/Logo.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "core/Player.h"
#include "core/Touch.h"
#include "engine/Localization.h"
#include "engine/Audio.h"
#include "engine/Widgets.h"
#include "engine/web/Browser.h"
#include "profile/User.h"
#include "shell/GameApplication.h"
#endif

namespace brimlet {

namespace {

using engine::Vector2;

// The scripted taps of a screenshot or headless run, each queued at the
// start of its frame. A button is looked up in the scene as it stands then
// and pressed at its centre, as a finger would; one not shown stops the run,
// with `error` saying which and when.
class TapScript {
public:
    explicit TapScript(const Options& options) : m_options(options) {}

    // Queues the taps due at `frame`; false once a tap could not be made.
    bool Queue(const engine::Scene& scene, engine::Input& input, Vector2 screen, int frame) {
        while (error.empty() && m_next < m_options.taps.size() && TapFrame(m_next) == frame) {
            const std::size_t i = m_next++;
            switch (m_options.taps[i]) {
                case Tap::Left: input.QueuePress(screen * kLeftHalf, 0); break;
                case Tap::Right: input.QueuePress(screen * kRightHalf, 0); break;
                case Tap::Centre: input.QueuePress(screen * 0.5f, 0); break;
                case Tap::Return:
                    // Return counts only while the pointer is off the interface, as a
                    // tap would; a run without a mouse has it wherever it was left.
                    for (float y = 0.45f; y < 0.95f; y += 0.05f) {
                        const Vector2 p{screen.x * 0.5f, screen.y * y};
                        if (!engine::ui::IsOverWidget(scene, p, screen)) {
                            input.QueuePointerMove(p);
                            break;
                        }
                    }
                    input.QueueKey(engine::Key::Return);
                    break;
                case Tap::Escape: input.QueueKey(engine::Key::Escape); break;
                case Tap::Wait: break;
                case Tap::Button: {
                    const std::string& name = m_options.tapButtons[i];
                    if (const auto point = ButtonPoint(scene, name, screen)) {
                        input.QueuePress(*point, 0);
                    } else {
                        error = "--taps: tap " + std::to_string(i + 1) + " is \"" + name + "\", which is not on the "
                                "screen at frame " + std::to_string(frame) + " (see --print-scene for the tree)";
                    }
                    break;
                }
            }
        }
        return error.empty();
    }

    std::string error;

private:
    const Options& m_options;
    std::size_t m_next = 0;
};

// The glyph field file the build makes (tools/glyphs), in the content.
constexpr const char* kGlyphFieldsFile = "Fonts/Glyphs";

GameManager* FindManager(engine::Engine& engine) {
    engine::SceneObject* object = engine.GetScene().FindWithTag(kGameManagerTag);
    return object ? object->GetComponent<GameManager>() : nullptr;
}

// The window and the renderer a host draws with.
struct Display {
    std::unique_ptr<engine::gl::Window> window;
    std::unique_ptr<engine::gl::Renderer> renderer;
};

// Opens the window (hidden, for the screenshot run) and the renderer on it,
// or says on stderr why not. `whileOpening` runs on a thread of its own while
// the window opens, and is done when this returns: the engine is the
// thread's alone until then.
std::optional<Display> OpenDisplay(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
                                   const std::function<void()>& whileOpening = {}) {
    const bool screenshot = !options.screenshot.empty();
    const char* prefix = screenshot ? "brimlet: --screenshot: " : "brimlet: ";
    engine::gl::WindowConfig config;
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.title = kTitle;
    engine::gl::RendererConfig renderer;
#ifndef __EMSCRIPTEN__
    // The renderer multisamples into the window itself, and not on software
    // GL, which is only known once the window's context is.
    renderer.samples = config.samples;
    config.samples = 0;
#endif
    if (screenshot) {
        config.visible = false;
        config.vsync = false;
        config.samples = 0;  // the off-screen target has its own
        renderer.samples = 0;
    }
    std::string error;
    Display display;
    // The renderer's frame builder needs no GL: it is made while the window
    // opens, its glyph atlas from the glyph fields the build made (so that
    // start-up makes none).
    const auto makeBuilder = [&engine, &faces] {
        const auto glyphFields = engine.GetResources().LoadBytes(kGlyphFieldsFile, ".sdf");
        return std::make_shared<engine::FrameBuilder>(
            faces, glyphFields ? std::span<const uint8_t>(*glyphFields) : std::span<const uint8_t>());
    };
#ifdef __EMSCRIPTEN__
    (void)whileOpening;  // the page has no threads to spare
    display.window = engine::gl::Window::Open(config, error);
    if (display.window) renderer.builder = makeBuilder();
#else
    std::thread beside, building([&] { renderer.builder = makeBuilder(); });
    if (whileOpening) beside = std::thread(whileOpening);
    display.window = engine::gl::Window::Open(config, error);
    engine::TraceStartup("window open");
    building.join();
    if (beside.joinable()) {
        beside.join();
        engine::TraceStartup("game scene prepared");
    }
#endif
    if (!display.window) {
        std::fprintf(stderr, "%s%s%s\n", prefix, error.c_str(),
                     screenshot ? "" : "; `brimlet --headless --autoplay` plays without a window");
        return std::nullopt;
    }
    // The window keeps its linked shaders between runs; the screenshot run
    // (tests, pictures) leaves the player's cache alone.
    if (!screenshot) {
        if (auto cache = engine::UserCacheFolder(kProgramName)) renderer.programCache = *cache / "shaders.bin";
    }
    display.renderer = engine::gl::Renderer::Create(faces, renderer, error);
    engine::TraceStartup("renderer made");
    if (!display.renderer) {
        std::fprintf(stderr, "%sthe renderer cannot start on %s: %s\n", prefix, display.window->Describe().c_str(),
                     error.c_str());
        return std::nullopt;
    }
    return display;
}

// The game scene, built while the player's window opens (the splash shows
// first all the same: the built scene waits, its hooks unrun, until the
// splash's load takes it), and its sounds read and parsed for the sound
// manager the scene makes when it is taken. A screenshot run builds it in
// its frames, as the load would otherwise: what it pictures and plays keeps
// its frames.
#ifndef __EMSCRIPTEN__
std::function<void()> PrepareGame(engine::Engine& engine) {
    return [&engine] {
        engine.PrepareScene(kGameScene);
        SoundManager::LoadClipsAhead(engine.GetResources());
    };
}

// The start-up timer's view of the window (scripts/startup). With
// BRIMLET_STARTUP_FD naming a descriptor open for writing (the timer's pipe),
// the window writes "frame" once its first frame has been shown and "lobby"
// once the first frame of the lobby has, then asks the game to quit: the
// timer stamps each line as it arrives. Unset, it does nothing.
class StartupProbe {
public:
    static std::optional<StartupProbe> FromEnvironment() {
        const char* text = std::getenv("BRIMLET_STARTUP_FD");
        if (!text || !*text) return std::nullopt;
        char* end = nullptr;
        const long fd = std::strtol(text, &end, 10);
        if (*end != '\0' || fd < 0 || fd > 1 << 20 || ::fcntl(static_cast<int>(fd), F_GETFL) < 0) {
            std::fprintf(stderr, "brimlet: BRIMLET_STARTUP_FD: \"%s\" is no open descriptor; start-up is not timed\n", text);
            return std::nullopt;
        }
        return StartupProbe(static_cast<int>(fd));
    }

    // After a frame has been shown.
    void Shown(engine::Engine& engine) {
        if (!m_framed) {
            m_framed = true;
            Say("frame\n");
        }
        const GameManager* gm = FindManager(engine);
        if (!m_lobbied && gm && gm->GetMenuState() == MenuState::Lobby) {
            m_lobbied = true;
            Say("lobby\n");
            ::close(m_fd);
            engine.RequestQuit();
        }
    }

private:
    explicit StartupProbe(int fd) : m_fd(fd) {}
    void Say(const char* line) const {
        if (::write(m_fd, line, std::strlen(line)) < 0) std::fprintf(stderr, "brimlet: BRIMLET_STARTUP_FD: write failed\n");
    }

    int m_fd;
    bool m_framed = false, m_lobbied = false;
};
#endif

// The desktop window: its events are the input, its clock the frame time.
// Minimised or after losing the focus the player is away; minimised, there
// is nothing to draw and no framebuffer to size the screen by.
class WindowHost : public engine::FrameHost {
public:
    explicit WindowHost(Display& display) : m_window(*display.window), m_renderer(*display.renderer) {}

    engine::HostState Poll() override {
        // Minimised, wait for the window system instead of spinning.
        m_window.Poll(m_window.Minimised() ? 0.25 : 0.0);
        const bool minimised = m_window.Minimised();
        const bool focused = m_window.Focused();
        // A window that never had the focus (a display without a window
        // manager gives none) is not away: only losing the focus is.
        m_hadFocus = m_hadFocus || focused;
        return {.framebuffer = minimised ? Vector2{} : m_window.FramebufferSize(),
                .away = minimised || (m_hadFocus && !focused),
                .draw = !minimised};
    }
    double Seconds() override { return m_window.Seconds(); }
    void QueueInput(engine::Input& input, Vector2 screen) override {
        for (const auto& e : m_window.Events()) engine::gl::QueueInput(e, input, screen, kWindowKeys);
    }
    void Draw(engine::Scene& scene, Vector2 framebuffer) override {
        // The start's trace follows its first frames (the splash's, the lobby's).
        const bool traced = engine::StartupTraced() && m_drawn < kTracedFrames;
        if (traced) engine::TraceStartup("frame stepped");
        m_renderer.Render(scene, framebuffer);
        if (traced) engine::TraceStartup("frame drawn");
        m_window.SwapBuffers();
        if (traced) engine::TraceStartup("frame shown");
        ++m_drawn;
    }

protected:
    engine::gl::Window& m_window;
    engine::gl::Renderer& m_renderer;

private:
    static constexpr int kTracedFrames = 4;
    bool m_hadFocus = false;
    int m_drawn = 0;
};

// A replay at the controls: until the game stands in its lobby the frames
// run as the host runs them; then the replay sets the game up and gives
// every frame's time and presses until the run is banked. The player's own
// input is not the game's meanwhile.
class ReplayFeed {
public:
    ReplayFeed(engine::Engine& engine, const Replay& replay) : m_engine(engine), m_player(engine, replay) {}

    // Before the step: begins once the game has had a whole frame in its
    // lobby (the scene's first frame lays a course of its own), then queues
    // the frame's presses.
    void QueueInput(engine::Input& input) {
        m_step = -1.0f;
        if (!m_begun && m_lobbyFrames > 1) {
            m_begun = true;
            if (!m_player.Begin(error)) {
                m_engine.RequestQuit();
                return;
            }
        }
        if (m_begun && !m_player.Done()) {
            m_step = m_player.Next(input);
            m_played += m_step;
        }
    }
    float FrameTime(float measured) const { return m_step >= 0.0f ? m_step : measured; }
    void AfterStep() {
        engine::SceneObject* object = m_engine.GetScene().FindWithTag(kGameManagerTag);
        const GameManager* gm = object ? object->GetComponent<GameManager>() : nullptr;
        if (!m_begun && gm && gm->GetMenuState() == MenuState::Lobby) ++m_lobbyFrames;
        if (m_begun && m_player.Done() && !m_ended) {
            m_ended = true;
            m_player.End();
            banked = gm && !gm->Recording() && gm->LastReplay() == EncodeReplay(m_player.Played());
        }
    }

    bool Playing() const { return m_begun && !m_player.Done(); }
    bool Ended() const { return m_ended; }
    std::size_t Frame() const { return m_player.Frame(); }
    double Played() const { return m_played; }  // game seconds of the replay given so far
    // The seconds the next frame of the replay lasts; 0 when none is left.
    float NextStep() const {
        return m_begun && !m_player.Done() ? m_player.Played().steps[m_player.Frame()] : 0.0f;
    }
    std::string error;    // why the replay could not begin
    bool banked = false;  // the run was banked in the replay's last frame and recorded as the same bytes

private:
    engine::Engine& m_engine;
    ReplayPlayer m_player;
    int m_lobbyFrames = 0;
    bool m_begun = false;
    bool m_ended = false;
    float m_step = -1.0f;
    double m_played = 0.0;
};

// The screenshot run: frames of 1/60 s in a hidden window, drawing into an
// off-screen target, with the scripted taps (and the bot) as input. Only the
// last frame is drawn, or every frame, timed, with --measure.
class ScreenshotHost : public engine::FrameHost {
public:
    using Clock = std::chrono::steady_clock;

    ScreenshotHost(Display& display, engine::Engine& engine, const Options& options, Vector2 framebuffer, Bot* bot,
                   ReplayFeed* feed = nullptr)
        : taps(options), m_window(*display.window), m_renderer(*display.renderer), m_engine(engine), m_options(options),
          m_framebuffer(framebuffer), m_bot(bot), m_feed(feed) {}

    // Whether the frame about to run is the last one to picture.
    bool LastFrame() const {
        if (!m_feed) return m_frame + 1 == m_options.frames;
        if (!m_feed->Playing()) return false;
        const std::size_t next = m_feed->Frame() + 1;
        return (m_options.framesGiven && next == static_cast<std::size_t>(m_options.frames)) ||
               next == m_replaySteps;
    }
    // Whether the picture is taken: the frames asked for have run.
    bool Finished() const {
        if (!m_feed) return m_frame >= m_options.frames;
        return m_feed->Ended() || (m_options.framesGiven && m_feed->Frame() >= static_cast<std::size_t>(m_options.frames));
    }
    void SetReplaySteps(std::size_t steps) { m_replaySteps = steps; }

    engine::HostState Poll() override {
        // With sound the frames keep to real time, so the output plays them
        // as a player would hear them.
        if (m_options.sound) std::this_thread::sleep_until(m_began + std::chrono::microseconds(1000000LL * m_frame / 60));
        m_window.Poll();
        lastDrawn = m_options.measure || LastFrame();
        return {.framebuffer = m_framebuffer, .away = false, .draw = lastDrawn};
    }
    void QueueInput(engine::Input& input, Vector2 screen) override {
        taps.Queue(m_engine.GetScene(), input, screen, m_frame);
        if (m_bot) m_bot->BeforeFrame();
        if (m_feed) m_feed->QueueInput(input);
        m_stepStart = Clock::now();
    }
    float FrameTime(float measured) override { return m_feed ? m_feed->FrameTime(measured) : measured; }
    void AfterStep() override {
        updateSeconds += std::chrono::duration<double>(Clock::now() - m_stepStart).count();
        if (m_bot) m_bot->AfterFrame();
        if (m_feed) m_feed->AfterStep();
        ++m_frame;
    }
    void Draw(engine::Scene& scene, Vector2 framebuffer) override {
        const auto start = Clock::now();
        m_renderer.Render(scene, framebuffer);
        m_renderer.Finish();
        drawSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        drawCalls += m_renderer.Stats().drawCalls;
        mostDrawCalls = std::max(mostDrawCalls, m_renderer.Stats().drawCalls);
        ++drawn;
    }

    int Frame() const { return m_frame; }

    TapScript taps;
    // What --measure reports.
    double updateSeconds = 0.0, drawSeconds = 0.0;
    long long drawCalls = 0;
    int mostDrawCalls = 0, drawn = 0;
    bool lastDrawn = false;  // the frame just run was drawn

private:
    engine::gl::Window& m_window;
    engine::gl::Renderer& m_renderer;
    engine::Engine& m_engine;
    const Options& m_options;
    const Vector2 m_framebuffer;
    Bot* m_bot;
    ReplayFeed* m_feed;
    std::size_t m_replaySteps = 0;
    const Clock::time_point m_began = Clock::now();
    Clock::time_point m_stepStart;
    int m_frame = 0;
};

// The window, playing a replay at `speed` times normal speed: frames wait
// for their moment, and those the display cannot keep up with are not drawn.
class ReplayWindowHost : public WindowHost {
public:
    using Clock = std::chrono::steady_clock;

    ReplayWindowHost(Display& display, ReplayFeed& feed, float speed)
        : WindowHost(display), m_feed(feed), m_speed(speed) {}

    engine::HostState Poll() override {
        engine::HostState state = WindowHost::Poll();
        // Held away, the run would stand still in game time and play otherwise.
        state.away = false;
        if (m_feed.Playing()) {
            if (!m_began) {
                m_began = true;
                m_start = Clock::now();
            }
            const double due = (m_feed.Played() + m_feed.NextStep()) / m_speed;
            double now = Elapsed();
            if (due > now) {
                m_window.Poll(due - now);
                now = Elapsed();
            }
            // Behind by more than a frame: run this one without drawing it.
            state.draw = state.draw && due + 1.0 / 60.0 >= now;
        }
        return state;
    }
    void QueueInput(engine::Input& input, engine::Vector2) override {
        (void)m_window.Events();  // the player watches
        m_feed.QueueInput(input);
    }
    float FrameTime(float measured) override { return m_feed.FrameTime(measured); }
    void AfterStep() override {
        m_feed.AfterStep();
        if (m_feed.Ended() && m_endedAt < 0.0) m_endedAt = Elapsed();
    }
    // Seconds of the wall clock since the replay began.
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }
    double EndedAt() const { return m_endedAt; }

private:
    ReplayFeed& m_feed;
    float m_speed;
    bool m_began = false;
    Clock::time_point m_start = Clock::now();
    double m_endedAt = -1.0;
};

#ifdef __EMSCRIPTEN__
// In the browser the page's frame callback runs the frames, one per call, and
// nothing may block. The window host serves, but for the canvas, which
// follows the page, and a hidden tab, which is away and draws nothing.
// Emscripten's GLFW delivers input between frames: each frame takes what
// arrived, then Poll starts the next batch.
class PageHost : public WindowHost {
public:
    explicit PageHost(Display& display, engine::Engine& engine) : WindowHost(display), m_engine(engine) {}

    engine::HostState Poll() override {
        // Until the first lobby frame the game is loading behind its splash.
        engine::web::FitCanvas(lobbyShownAt < 0.0);
        // A sound that downloaded while the game ran (the music) is loaded
        // now, and plays if the game has asked for it.
        for (const std::string& file : engine::web::TakeArrivedFiles()) SoundArrived(file);
        // Like the desktop window when minimised: game time and sound stop
        // (the page silences the browser's sound at once, too; a hidden tab
        // gets few frames or none). A phone held sideways is covered by the
        // page's prompt to turn it, so the game waits for that too.
        // The game scene built before the sound effects came (they download
        // while the game starts) waits for them, away, behind the splash's
        // last frame: the lobby is never shown without its sounds.
        const bool away = engine::web::PageAway() || Holding();
        return {.framebuffer = m_window.FramebufferSize(), .away = away, .draw = !away};
    }
    void QueueInput(engine::Input& input, Vector2 screen) override {
        if (Holding()) {
            (void)m_window.Events();  // a tap on the splash is no tap on the lobby
        } else {
            WindowHost::QueueInput(input, screen);
        }
        m_window.Poll();
    }
    void AfterStep() override { Observe(); }
    void Draw(engine::Scene& scene, Vector2 framebuffer) override {
        if (!Holding()) WindowHost::Draw(scene, framebuffer);
    }

    // What the page's tests may read (window.brimletState()).
    std::string splashLine;
    bool loaded = false;
    int hops = 0;
    double lobbyShownAt = -1.0;  // ms since the page opened, at the first lobby frame
    std::string answer;          // the last JSON handed to the page

private:
    void Observe();
    static void SoundArrived(const std::string& file);
    // The game scene is up but its effects are still coming.
    bool Holding() {
        if (m_effectsIn) return false;
        m_effectsIn = engine::web::EffectsIn();
        return !m_effectsIn && FindManager(m_engine) != nullptr;
    }

    engine::Engine& m_engine;
    State m_lastState = State::None;
    bool m_effectsIn = false;
};

// The engine and what the page draws with live on: main's stack is never unwound.
struct Page {
    std::optional<Display> display;
    std::optional<PageHost> host;
    std::optional<engine::FrameDriver> driver;
    engine::Engine* engine = nullptr;
};
Page* g_page = nullptr;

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

const char* LaneName(RnL lane) { return lane == RnL::Left ? "Left" : lane == RnL::Right ? "Right" : "None"; }

// Notes what the tests read: the splash line, hops (a hop is the character
// leaving a standing state for a flight), the first lobby frame.
void PageHost::Observe() {
    GameManager* gm = FindManager(m_engine);
    if (!gm || Holding()) {  // still loading, to the page
        if (engine::SceneObject* line = m_engine.GetScene().FindByName("Loading")) {
            if (const auto* text = line->GetComponent<engine::Text>()) splashLine = text->GetText();
        }
        return;
    }
    loaded = true;
    const State state = gm->GetPlayer().GetState();
    if (m_lastState == State::Stop && state == State::Move) ++hops;
    m_lastState = state;
    if (lobbyShownAt < 0.0 && gm->GetMenuState() == MenuState::Lobby) lobbyShownAt = emscripten_get_now();
}

// The page writes sounds under /content, the game's content folder.
void PageHost::SoundArrived(const std::string& file) {
    for (int k = static_cast<int>(SOUND::SD_BG_GAME); k <= static_cast<int>(SOUND::SD_SFX_COUNTDOWN); ++k) {
        const auto key = static_cast<SOUND>(k);
        const char* clip = SoundManager::ClipPath(key);
        if (clip && file == std::string("/content/") + clip + ".wav") SoundManager::ClipArrived(key);
    }
}

void PageFrame(void* arg) {
    Page& page = *static_cast<Page*>(arg);
    if (!page.driver->Frame()) {
        emscripten_cancel_main_loop();
        engine::web::ShowFarewell();
    }
}

[[noreturn]] void RunInPage(engine::Engine& engine, Display display) {
    static Page page;
    page.engine = &engine;
    page.display.emplace(std::move(display));
    page.host.emplace(*page.display, engine);
    page.driver.emplace(engine, *page.host);
    g_page = &page;
    emscripten_set_main_loop_arg(PageFrame, &page, 0, true);
    __builtin_unreachable();
}

// Hands `value` to the page as text, valid until the next call. Text that is
// not UTF-8 (it never should be) is replaced, not thrown over.
const char* Answer(const nlohmann::ordered_json& value) {
    PageHost& host = *g_page->host;
    host.answer = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return host.answer.c_str();
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's tests read the game through this (window.brimletState() in
// engine/web/page.js): JSON, valid until the next call. It only reads.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brimlet_state() {
    using namespace brimlet;
    if (!g_page) return "{}";
    const PageHost& host = *g_page->host;
    engine::Engine& engine = *g_page->engine;
    // Until the game scene has loaded (and while it waits for its sound
    // effects), the game's own fields read as these.
    nlohmann::ordered_json state = {
        {"screen", "Splash"},
        {"loaded", host.loaded},
        {"splash", host.splashLine},
        {"score", 0},
        {"best", 0},
        {"gold", 0},
        {"runGold", 0},
        {"player", "None"},
        {"nextLane", "None"},
        {"hint", false},
        {"language", ""},
    };
    if (GameManager* gm = host.loaded ? FindManager(engine) : nullptr) {
        const auto* touch = gm->MenuObject(MenuState::Game)->GetComponentInChildren<TouchL>();
        const GameApplication& app = *GameApplication::get();  // made with the game scene
        const User& user = app.GetUser();
        state["screen"] = MenuStateName(gm->GetMenuState());
        state["score"] = gm->GetPlayer().Score();
        state["best"] = user.Score();
        state["gold"] = user.Gold();
        state["runGold"] = user.LastRunGold();
        state["player"] = StateName(gm->GetPlayer().GetState());
        state["nextLane"] = LaneName(gm->NextLane());
        state["hint"] = touch && touch->HintUp();
        state["language"] = app.Texts().CurrentLanguage();
    }
    const Vector2 size = engine.ScreenSize();
    state["hops"] = host.hops;
    state["musicOff"] = SoundManager::Bgm();
    state["effectsOff"] = SoundManager::Sfx();
    state["paused"] = engine.GetTime().Paused();
    state["heldElsewhere"] = engine.GetStore().HeldElsewhere();  // another tab holds the profile
    state["audio"] = engine::web::AudioState();
    state["width"] = static_cast<int>(size.x);
    state["height"] = static_cast<int>(size.y);
    state["frames"] = g_page->driver->Frames();
    state["time"] = engine.GetTime().Now();  // game seconds, held while paused
    state["lobbyShownAt"] = host.lobbyShownAt;
    const engine::AudioSource* music = SoundManager::MusicChannel();
    state["musicLoaded"] = music && music->clip != nullptr;
    state["musicPlaying"] = music && music->clip != nullptr && music->IsPlaying();
    return Answer(state);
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
    const Vector2 centre = canvas->CanvasToScreen((r.min + r.max) * 0.5f, g_page->engine->ScreenSize());
    const auto* text = object->GetComponent<engine::Text>();
    return Answer({{"x", centre.x}, {"y", centre.y}, {"shown", object->ActiveInHierarchy()},
                   {"text", text ? text->GetText() : std::string()}});
}
#endif

int RunWindow(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
              const std::function<void()>& lobbyShown) {
#ifdef __EMSCRIPTEN__
    (void)lobbyShown;  // the page paints what it needs when it needs it
    std::optional<Display> display = OpenDisplay(engine, faces, options);
    if (!display) return 1;
    engine.SetAudioOutput(engine::OpenAudioOutput());
    RunInPage(engine, std::move(*display));
#else
    // Sound through OpenAL, or silence (said once) when no device opens. The
    // device opens on a thread of its own while the window does: the sound
    // system's start is not the window's to wait for.
    std::future<std::unique_ptr<engine::AudioOutput>> audio = std::async(std::launch::async, engine::OpenAudioOutput);
    std::optional<Display> display = OpenDisplay(engine, faces, options, PrepareGame(engine));
    engine.SetAudioOutput(audio.get());
    engine::TraceStartup("audio open");
    if (!display) return 1;
#endif
    WindowHost host(*display);
    engine::FrameDriver driver(engine, host);
#ifndef __EMSCRIPTEN__
    std::optional<StartupProbe> probe = StartupProbe::FromEnvironment();
    bool lobbied = !lobbyShown;
    while (!display->window->CloseRequested() && driver.Frame()) {
        if (!lobbied) {
            const GameManager* gm = FindManager(engine);
            if (gm && gm->GetMenuState() == MenuState::Lobby) {
                lobbied = true;
                lobbyShown();
            }
        }
        if (probe) probe->Shown(engine);
    }
#endif
    return 0;
}

// WCAG's relative luminance of an sRGB pixel.
double Luminance(const uint8_t* p) {
    const auto linear = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// How readable each text of the last frame is: the frame is drawn again
// without the texts, and each text's glyph pixels (where the two pictures
// differ) are compared with what lies behind them. A text's figure is the
// contrast of its ink (its most changed pixel) with the background behind
// the tenth of its glyph pixels that stand out least, so a text only partly
// over a dark rock counts by that part. A text that changes nothing (covered
// by a card, or see-through) is not on the screen and is passed over, as is
// one under a later picture (a dim or a card over the lobby).
// Prints a line a text; returns how many fall short (4.5:1, 3:1 for large
// text: 24 pixels high, or 18.7 bold).
int CheckContrast(engine::Engine& engine, engine::gl::Renderer& renderer, engine::gl::OffscreenTarget& target,
                  const std::vector<uint8_t>& with, Vector2 framebuffer) {
    const int width = static_cast<int>(framebuffer.x), height = static_cast<int>(framebuffer.y);
    const engine::DrawList list = renderer.Frame();
    std::vector<engine::Text*> texts;
    for (const engine::QuadRun& run : list.runs) {
        if (run.kind != engine::QuadRun::Kind::Text) continue;
        texts.push_back(const_cast<engine::Text*>(static_cast<const engine::Text*>(run.source)));
    }
    std::vector<float> alphas;
    for (engine::Text* t : texts) {
        alphas.push_back(t->color.a);
        t->color.a = 0.0f;
    }
    renderer.Render(engine.GetScene(), framebuffer);
    renderer.Finish();
    std::vector<uint8_t> without;
    target.Read(without);
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->color.a = alphas[i];

    // Whether a picture drawn after the text (not its own card) covers half
    // of it or more: a dim or a card over the lobby, which is not for
    // reading while it is up.
    const auto covered = [&list](std::size_t index) {
        const engine::QuadRun& run = list.runs[index];
        const engine::Rect& t = run.bounds;
        const float area = std::max(1e-3f, (t.max.x - t.min.x) * (t.max.y - t.min.y));
        for (std::size_t j = index + 1; j < list.runs.size(); ++j) {
            const engine::QuadRun& over = list.runs[j];
            if (over.kind != engine::QuadRun::Kind::Image || over.projection != run.projection) continue;
            bool ancestor = false;
            for (const engine::SceneObject* o = &run.source->Object(); o && !ancestor; o = o->Parent()) {
                ancestor = o == &over.source->Object();
            }
            if (ancestor) continue;
            const float w = std::min(t.max.x, over.bounds.max.x) - std::max(t.min.x, over.bounds.min.x);
            const float h = std::min(t.max.y, over.bounds.max.y) - std::max(t.min.y, over.bounds.min.y);
            if (w > 0 && h > 0 && w * h >= 0.5f * area) return true;
        }
        return false;
    };
    int failing = 0, checked = 0;
    for (std::size_t index = 0; index < list.runs.size(); ++index) {
        const engine::QuadRun& run = list.runs[index];
        if (run.kind != engine::QuadRun::Kind::Text || covered(index)) continue;
        const auto* text = static_cast<const engine::Text*>(run.source);
        const engine::Canvas* canvas = engine::ui::FindCanvas(text->Object());
        if (!canvas) continue;
        const Vector2 a = canvas->CanvasToScreen(run.bounds.min, framebuffer);
        const Vector2 b = canvas->CanvasToScreen(run.bounds.max, framebuffer);
        const int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x))), x1 = std::min(width, static_cast<int>(std::max(a.x, b.x)) + 1);
        const int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y))), y1 = std::min(height, static_cast<int>(std::max(a.y, b.y)) + 1);
        // The glyph pixels: changed by the text by more than a shade.
        int inkAt = -1, most = 0;
        std::vector<std::size_t> glyph;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::size_t k = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
                const int change = std::abs(with[k] - without[k]) + std::abs(with[k + 1] - without[k + 1]) +
                                   std::abs(with[k + 2] - without[k + 2]);
                if (change > 24) glyph.push_back(k);
                if (change > most) {
                    most = change;
                    inkAt = static_cast<int>(k);
                }
            }
        }
        if (glyph.size() < 8 || inkAt < 0) continue;
        const double ink = Luminance(&with[static_cast<std::size_t>(inkAt)]);
        std::vector<double> contrasts;
        for (std::size_t k : glyph) contrasts.push_back(Contrast(ink, Luminance(&without[k])));
        std::nth_element(contrasts.begin(), contrasts.begin() + static_cast<std::ptrdiff_t>(contrasts.size() / 10),
                         contrasts.end());
        const double figure = contrasts[contrasts.size() / 10];
        const float pixels = text->fontSize * text->WorldScale() * canvas->ScaleFor(framebuffer);
        const bool large = pixels >= 24.0f || (text->bold && pixels >= 18.7f);
        const double needed = large ? 3.0 : 4.5;
        const bool ok = figure >= needed;
        failing += ok ? 0 : 1;
        ++checked;
        std::string path = text->Object().Name();
        for (const engine::SceneObject* o = text->Object().Parent(); o && o != &canvas->Object(); o = o->Parent()) {
            path = o->Name() + "/" + path;
        }
        std::string words(run.text.substr(0, 40));
        std::replace(words.begin(), words.end(), '\n', ' ');
        std::printf("contrast: %-4s %5.2f (needs %.1f, %s, %.0f px) %s \"%s\"\n", ok ? "ok" : "LOW", figure, needed,
                    large ? "large" : "small", static_cast<double>(pixels), path.c_str(), words.c_str());
    }
    std::printf("contrast: %d texts on the screen, %d below their least\n", checked, failing);
    return failing;
}

int RunHeadlessTaps(engine::Engine& engine, const Options& options) {
    // Frames of the game's own time, without a window: only the taps play.
    class TapHost : public engine::FrameHost {
    public:
        TapHost(engine::Engine& engine, const Options& options) : taps(options), m_engine(engine) {}
        void QueueInput(engine::Input& input, Vector2 screen) override {
            taps.Queue(m_engine.GetScene(), input, screen, frame);
        }
        void AfterStep() override { ++frame; }
        TapScript taps;
        int frame = 0;

    private:
        engine::Engine& m_engine;
    } host(engine, options);
    // The window's shape, as a screenshot would have it.
    engine.SetScreenSize({static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight)});
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / options.frameRate});
    while (host.frame < options.frames && host.taps.error.empty() && driver.Frame()) {
    }
    if (!host.taps.error.empty()) {
        std::fprintf(stderr, "brimlet: %s\n", host.taps.error.c_str());
        return 1;
    }
    if (options.printScene) std::printf("%s", engine.GetScene().Describe().c_str());
    return 0;
}

namespace {
int Screenshot(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
               const BotSettings& botSettings, ReplayFeed* feed, std::size_t replaySteps) {
    std::optional<Display> display = OpenDisplay(engine, faces, options);
    if (!display) return 1;
    // The picture has the window's framebuffer size (more pixels than the
    // window on a high-DPI screen).
    const Vector2 framebuffer = display->window->FramebufferSize();
    const int width = static_cast<int>(framebuffer.x), height = static_cast<int>(framebuffer.y);
    std::string error;
    auto target = engine::gl::OffscreenTarget::Create(width, height, 4, error);
    if (!target) {
        std::fprintf(stderr, "brimlet: --screenshot: %s\n", error.c_str());
        return 1;
    }
    // The bot reads the screen size from its first frame.
    engine.SetScreenSize(framebuffer);
    if (options.sound) engine.SetAudioOutput(engine::OpenAudioOutput());
    std::optional<Bot> bot;
    if (options.autoplay) bot.emplace(engine, botSettings);
    ScreenshotHost host(*display, engine, options, framebuffer, bot ? &*bot : nullptr, feed);
    if (feed) host.SetReplaySteps(replaySteps);
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / 60.0f});
    target->Bind();
    // A replay's picture waits for the game to load first; a lobby never reached ends it.
    const int most = feed ? options.frames + 600 + static_cast<int>(replaySteps) : options.frames;
    while (!host.Finished() && host.Frame() < most && host.taps.error.empty() && driver.Frame()) {
    }
    if (!host.taps.error.empty()) {
        std::fprintf(stderr, "brimlet: %s; no picture written\n", host.taps.error.c_str());
        return 1;
    }
    engine::gl::Renderer& renderer = *display->renderer;
    if (!host.lastDrawn) renderer.Render(engine.GetScene(), framebuffer);  // the game quit early
    std::vector<uint8_t> pixels;
    target->Read(pixels);
    if (!engine::gl::WritePng(options.screenshot, width, height, pixels, error)) {
        std::fprintf(stderr, "brimlet: --screenshot: %s\n", error.c_str());
        return 1;
    }
    const auto& stats = renderer.Stats();
    std::printf("screenshot: %s, %d x %d, %d frames, %d draw calls, %d meshes, %d glyphs\n", options.screenshot.c_str(),
                width, height, host.Frame(), stats.drawCalls, stats.meshes, stats.glyphs);
    if (options.measure && host.drawn > 0) {
        std::printf("frames: update %.3f ms, drawing %.3f ms (to the last pixel, on %s), draw calls %.1f a frame, "
                    "%d at most, over %d frames\n",
                    1e3 * host.updateSeconds / host.Frame(), 1e3 * host.drawSeconds / host.drawn,
                    display->window->Describe().c_str(), static_cast<double>(host.drawCalls) / host.drawn,
                    host.mostDrawCalls, host.drawn);
    }
    const int unreadable = options.contrast ? CheckContrast(engine, renderer, *target, pixels, framebuffer) : 0;
    return unreadable > 0 ? 4 : 0;
}

}  // namespace

int RunScreenshot(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
                  const BotSettings& botSettings) {
    return Screenshot(engine, faces, options, botSettings, nullptr, 0);
}

int RunReplay(engine::Engine& engine, const engine::FontFaces& faces, const Options& options, const Replay& replay) {
    ReplayFeed feed(engine, replay);
    int code = 0;
    double wall = 0.0;
    if (!options.screenshot.empty()) {
        code = Screenshot(engine, faces, options, {}, &feed, replay.steps.size());
    } else {
        std::optional<Display> display = OpenDisplay(engine, faces, options);
        if (!display) return 1;
        engine.SetAudioOutput(engine::OpenAudioOutput());
        ReplayWindowHost host(*display, feed, options.speed);
        engine::FrameDriver driver(engine, host);
        // The banked run's result shows a moment before the window closes.
        while (!display->window->CloseRequested() && driver.Frame() &&
               !(host.EndedAt() >= 0.0 && host.Elapsed() > host.EndedAt() + 1.5)) {
        }
        wall = host.Elapsed();
    }
    if (!feed.error.empty()) {
        std::fprintf(stderr, "brimlet: --replay: %s\n", feed.error.c_str());
        return 1;
    }
    std::printf("replay: %zu of %zu frames, %.1f s of game time, score %lld, gold %lld%s", feed.Frame(),
                replay.steps.size(), feed.Played(), static_cast<long long>(replay.score),
                static_cast<long long>(replay.goldBanked),
                feed.Ended() ? (feed.banked ? ", banked as recorded" : ", NOT banked as recorded") : "");
    if (wall > 0.0) std::printf(", wall time %.1fs", wall);
    std::printf("\n");
    return code;
}

}  // namespace brimlet
