// The frame driver against a fake host: the order of the host's hooks around
// the step, the frame time from the host's clock (clamped) or fixed, pausing
// while away, the screen size, quitting.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"
#include "engine/Input.h"
#include "tests/common/EngineFakes.h"

namespace {

using engine::FrameDriver;
using engine::HostState;
using engine::Vector2;

// A host whose clock, state and input a test sets; it writes down every hook
// with the engine's frame count at that moment.
class FakeHost : public engine::FrameHost {
public:
    explicit FakeHost(engine::Engine& engine) : m_engine(engine) {}

    HostState state{.framebuffer = {400.0f, 800.0f}, .away = false, .draw = true};
    double clock = 0.0;  // seconds
    double tick = 0.0;   // seconds the clock moves on at each Poll
    int clockReads = 0;
    bool pressReturn = false;
    std::vector<std::string> log;
    std::vector<Vector2> inputScreens;  // the screen size QueueInput was given, per frame

    HostState Poll() override {
        clock += tick;
        Note("Poll");
        return state;
    }
    double Seconds() override {
        ++clockReads;
        return clock;
    }
    void QueueInput(engine::Input& input, Vector2 screen) override {
        Note("QueueInput");
        inputScreens.push_back(screen);
        if (pressReturn) input.QueueKey(engine::Key::Return);
    }
    void AfterStep() override { Note("AfterStep"); }
    void Draw(engine::Scene&, Vector2) override { Note("Draw"); }

private:
    void Note(const char* hook) { log.push_back(hook + std::string("@") + std::to_string(m_engine.GetTime().FrameCount())); }
    engine::Engine& m_engine;
};

// Counts the driver's pauses and resumes of the sound.
class CountingOutput final : public engine::AudioOutput {
public:
    CountingOutput(int* pauses, int* resumes) : m_pauses(pauses), m_resumes(resumes) {}
    const char* Name() const override { return "counting"; }
    void Follow(const std::vector<engine::AudioSource*>&, bool) override {}
    void Forget(const engine::AudioSource*) override {}
    void Pause() override {
        ++*m_pauses;
        m_paused = true;
    }
    void Resume() override {
        ++*m_resumes;
        m_paused = false;
    }
    bool Paused() const override { return m_paused; }

private:
    int* m_pauses;
    int* m_resumes;
    bool m_paused = false;
};

class FrameDriverTest : public ::testing::Test {
protected:
    engine::Engine eng;
    FakeHost host{eng};
};

TEST_F(FrameDriverTest, TheHostsHooksRunInOrderAroundOneStep) {
    enginefakes::HookLog hooks;
    bool returnSeenInStep = false;
    auto* spy = eng.GetScene().CreateObject("O")->AddComponent<enginefakes::Spy>("S", &hooks, 0u);
    spy->onUpdate = [&](enginefakes::Spy& self) { returnSeenInStep = self.GetEngine().GetInput().KeyDown(engine::Key::Return); };
    host.pressReturn = true;
    FrameDriver driver(eng, host);
    ASSERT_TRUE(driver.Frame());
    EXPECT_EQ(host.log, (std::vector<std::string>{"Poll@0", "QueueInput@0", "AfterStep@1", "Draw@1"}));
    EXPECT_TRUE(returnSeenInStep) << "input queued before the step arrives in that step";

    host.log.clear();
    host.state.draw = false;
    host.pressReturn = false;
    ASSERT_TRUE(driver.Frame());
    EXPECT_EQ(host.log, (std::vector<std::string>{"Poll@1", "QueueInput@1", "AfterStep@2"})) << "no draw asked for";
    EXPECT_EQ(driver.Frames(), 2);
}

TEST_F(FrameDriverTest, FrameTimeIsTheHostsClockClampedToTheLongestFrame) {
    struct Case {
        double gap;       // seconds the host's clock moves between frames
        float frameTime;  // what the frame lasts
    };
    const Case cases[] = {
        {1.0 / 60.0, 1.0f / 60.0f},
        {FrameDriver::kLongestFrame, FrameDriver::kLongestFrame},
        {0.5, FrameDriver::kLongestFrame},  // a stall
        {30.0, FrameDriver::kLongestFrame},  // a laptop lid closed and opened
        {-0.2, 0.0f},                       // a clock that went back
    };
    host.clock = 1000.0;  // the host's clock does not start at zero
    FrameDriver driver(eng, host);
    for (const Case& c : cases) {
        host.tick = c.gap;
        driver.Frame();
        // Frame times come in whole clock steps.
        EXPECT_NEAR(eng.GetTime().UnscaledDelta(), c.frameTime, FrameDriver::kClockStep) << "clock gap " << c.gap;
    }
    // The frame after a clock went back counts from where it now is.
    host.tick = 0.02;
    driver.Frame();
    EXPECT_NEAR(eng.GetTime().UnscaledDelta(), 0.02f, FrameDriver::kClockStep);
}

TEST_F(FrameDriverTest, ClockFramesComeInWholeStepsAndGameTimeKeepsToTheClock) {
    host.clock = 1000.0;
    FrameDriver driver(eng, host);
    std::set<float> times;
    // A display's frames: 16.7 ms and a little, jittering.
    for (int i = 0; i < 600; ++i) {
        host.tick = 1.0 / 59.94 + 0.0002 * ((i * 7) % 5 - 2);
        driver.Frame();
        const double steps = eng.GetTime().UnscaledDelta() / FrameDriver::kClockStep;
        EXPECT_EQ(steps, std::floor(steps)) << "frame " << i;
        times.insert(eng.GetTime().UnscaledDelta());
    }
    EXPECT_LE(times.size(), 8u) << "a few distinct frame times";
    EXPECT_NEAR(eng.GetTime().Now(), host.clock - 1000.0, FrameDriver::kClockStep) << "the rest is carried, not lost";
}

TEST_F(FrameDriverTest, AFixedFrameTimeNeverReadsTheClockAndIsNotClamped) {
    host.tick = 5.0;
    FrameDriver driver(eng, host, {.fixedFrame = 0.2f});
    for (int i = 0; i < 3; ++i) driver.Frame();
    EXPECT_EQ(host.clockReads, 0);
    EXPECT_FLOAT_EQ(eng.GetTime().UnscaledDelta(), 0.2f) << "a slow fixed frame rate is kept as asked";
    EXPECT_NEAR(eng.GetTime().Now(), 0.6f, 1e-5f);
}

TEST_F(FrameDriverTest, AwayHoldsGameTimeAndSoundUntilTheHostIsBack) {
    int pauses = 0, resumes = 0;
    eng.SetAudioOutput(std::make_unique<CountingOutput>(&pauses, &resumes));
    FrameDriver driver(eng, host, {.fixedFrame = 0.05f});
    driver.Frame();
    host.state.away = true;
    for (int i = 0; i < 4; ++i) driver.Frame();
    EXPECT_TRUE(driver.Away());
    EXPECT_TRUE(eng.GetTime().Paused());
    EXPECT_TRUE(eng.GetAudioOutput()->Paused());
    EXPECT_NEAR(eng.GetTime().Now(), 0.05f, 1e-6f) << "game time held from the first frame away";
    EXPECT_EQ(pauses, 1) << "paused once, not every frame";

    host.state.away = false;
    driver.Frame();
    driver.Frame();
    EXPECT_FALSE(eng.GetTime().Paused());
    EXPECT_FALSE(eng.GetAudioOutput()->Paused());
    EXPECT_NEAR(eng.GetTime().Now(), 0.15f, 1e-6f) << "game time goes on from where it stopped";
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(eng.GetTime().FrameCount(), 7u) << "frames still run while away";
}

TEST_F(FrameDriverTest, TheScreenSizeFollowsTheFramebufferAndIsKeptWithoutOne) {
    struct Case {
        Vector2 framebuffer;
        Vector2 screen;  // the engine's screen size after the frame
    };
    const Case cases[] = {
        {{400.0f, 800.0f}, {400.0f, 800.0f}},
        {{0.0f, 0.0f}, {400.0f, 800.0f}},  // minimised: keeps the size
        {{1080.0f, 1920.0f}, {1080.0f, 1920.0f}},
        {{1080.0f, 0.0f}, {1080.0f, 1920.0f}},  // no height is no framebuffer
    };
    FrameDriver driver(eng, host, {.fixedFrame = 0.02f});
    for (const Case& c : cases) {
        host.state.framebuffer = c.framebuffer;
        host.inputScreens.clear();
        driver.Frame();
        EXPECT_EQ(eng.ScreenSize(), c.screen) << c.framebuffer.x << " x " << c.framebuffer.y;
        ASSERT_EQ(host.inputScreens.size(), 1u);
        EXPECT_EQ(host.inputScreens[0], c.screen) << "input is placed on the screen the frame has";
    }
}

TEST_F(FrameDriverTest, AfterTheGameAsksToQuitNoFrameRunsAndTheHostIsNotAsked) {
    FrameDriver driver(eng, host, {.fixedFrame = 0.02f});
    ASSERT_TRUE(driver.Frame());
    eng.RequestQuit();
    host.log.clear();
    EXPECT_FALSE(driver.Frame());
    EXPECT_FALSE(driver.Frame());
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(driver.Frames(), 1);
    EXPECT_EQ(eng.GetTime().FrameCount(), 1u);
}

}  // namespace
