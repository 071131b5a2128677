// The one frame loop body every host runs: a window, the screenshot run, the
// browser page, the headless bot and the benchmarks.
//
// The engine's `Step` reads no clock and knows no window; the driver is what
// turns a host's frame into a step, and it holds the host policy so that no
// host repeats it:
//
//   1. the host takes its events and says how it stands (`Poll`): its
//      framebuffer, whether the player is away, whether to draw;
//   2. the screen size follows the framebuffer (a host with none, such as a
//      minimised window, keeps the size it had);
//   3. going away pauses game time and the sound output; coming back resumes
//      both where they stopped;
//   4. the host queues its input (`QueueInput`: presses, keys, the bot's taps);
//   5. one `Engine::Step`: the host's clock since the last frame, at most
//      `kLongestFrame`, in whole `kClockStep`s, or a fixed frame time for hosts
//      that run on game time,
//      as the host may replace it (`FrameTime`: a replay's recorded frames);
//   6. the host looks at the finished frame (`AfterStep`);
//   7. the host draws and shows it, when it said to.
//
// A host supplies only its clock, its events, whether it is away, its
// framebuffer and how to draw: a fake host in a test drives the same code.
// The driver never blocks and never loops: each `Frame` call is one frame, so
// a browser's frame callback calls it once per callback and a desktop loop
// calls it until it says stop.
#pragma once

#include "engine/Math.h"

namespace engine {

class Engine;
class Input;
class Scene;

// How a host stands at the start of a frame.
struct HostState {
    // Pixels the host draws into; zero when it has none (minimised, no window
    // at all): the engine keeps the screen size it had.
    Vector2 framebuffer{};
    bool away = false;  // the player cannot see the game: time and sound hold
    bool draw = false;  // draw this frame (`FrameHost::Draw`)
};

// What a host supplies. Every hook has a default that does nothing, so a
// headless host overrides only what it has.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    // First in each frame: takes the host's events and says how it stands.
    virtual HostState Poll() { return {}; }
    // The host's clock in seconds; read at the start and after each Poll.
    // Never read with a fixed frame time.
    virtual double Seconds() { return 0.0; }
    // Before the step: queues the frame's input; `screen` is the engine's
    // screen size as this frame has it.
    virtual void QueueInput(Input& input, Vector2 screen) {
        (void)input;
        (void)screen;
    }
    // The frame time to step by, given the one the driver measured (the fixed
    // frame time, or the clock's, clamped): a host that plays recorded
    // frames again gives each recorded time instead.
    virtual float FrameTime(float measured) { return measured; }
    // After the step, before drawing: the frame's game state is settled.
    virtual void AfterStep() {}
    // Draws the scene into the framebuffer and shows it, when Poll said to.
    virtual void Draw(Scene& scene, Vector2 framebuffer) {
        (void)scene;
        (void)framebuffer;
    }
};

struct FrameDriverConfig {
    // Seconds every frame lasts, whatever the host's clock says (the bot,
    // screenshots, benchmarks); 0: the host's clock, clamped.
    float fixedFrame = 0.0f;
};

class FrameDriver {
public:
    // A frame longer than this (a stall, a dragged window, a tab in the
    // background) counts as this long, so the game never jumps ahead by more
    // than a few frames' worth.
    static constexpr float kLongestFrame = 0.1f;  // seconds
    // A frame from the host's clock lasts a whole number of these, the rest
    // carried into the next frame (game time keeps to the clock within one):
    // a display's frames then take a few distinct times, and a replay of a
    // run stays small (docs/replay.md). A power of two, so every frame time
    // and every sum of them is exact.
    static constexpr double kClockStep = 1.0 / 8192.0;  // seconds

    // Reads the host's clock once (unless the frame time is fixed): the first
    // frame lasts from here.
    FrameDriver(Engine& engine, FrameHost& host, FrameDriverConfig config = {});

    // Runs one frame. Returns false, running nothing, once the game has asked
    // to quit: the host stops calling.
    bool Frame();

    // Whether the host was away in the last frame (game time and sound held).
    bool Away() const { return m_away; }
    // Frames run so far.
    long long Frames() const { return m_frames; }

private:
    void SetAway(bool away);

    Engine& m_engine;
    FrameHost& m_host;
    FrameDriverConfig m_config;
    double m_last = 0.0;  // host clock at the last frame, seconds
    bool m_away = false;
    long long m_frames = 0;
};

}  // namespace engine
