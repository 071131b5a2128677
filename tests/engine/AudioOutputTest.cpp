// The engine and its sound output: followed once a frame after the sources
// advance, told when game time is held, and told when a source goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Audio.h"
#include "engine/AudioOutput.h"
#include "engine/Engine.h"

namespace {

// Runs an Engine with a recording output attached and checks what the engine hands that output on
// each Step. The fixture gives the output to the engine but keeps the two logs itself; the output
// writes into them through raw pointers, and a test reads them once Step has returned. Follow adds
// one Frame per call, so the size of the log counts frames and its last entry describes the latest
// Step. Forget adds the address of a source that is going away.
struct Frame {
    std::vector<const engine::AudioSource*> sources;
    std::vector<float> times;  // each source's position as the output saw it
    bool held = false;
};

// Writes down what the engine shows it.
class RecordingOutput final : public engine::AudioOutput {
public:
    // Both logs are borrowed, so they have to live longer than the output, whose ownership passes
    // to the engine.
    RecordingOutput(std::vector<Frame>* frames, std::vector<const engine::AudioSource*>* forgotten)
        : m_frames(frames), m_forgotten(forgotten) {}
    const char* Name() const override { return "recording"; }
    void Follow(const std::vector<engine::AudioSource*>& sources, bool held) override {
        Frame f;
        f.held = held;
        for (const engine::AudioSource* s : sources) {
            f.sources.push_back(s);
            // The position is copied during the call because the source moves on with the next
            // Step; reading it later through the stored pointer would give the wrong frame's
            // value.
            f.times.push_back(s->PlayTime());
        }
        m_frames->push_back(f);
    }
    // The address is kept for comparison only, since the source behind it is on its way out.
    void Forget(const engine::AudioSource* source) override { m_forgotten->push_back(source); }
    void Pause() override {}
    void Resume() override {}
    bool Paused() const override { return false; }

private:
    std::vector<Frame>* m_frames;
    std::vector<const engine::AudioSource*>* m_forgotten;
};

// At 1000 samples a second each sample is one millisecond, so Clip(0.3f) holds 300 samples.
std::shared_ptr<const engine::AudioClip> Clip(float seconds) {
    auto c = std::make_shared<engine::AudioClip>();
    c->sampleRate = 1000;
    c->samples.resize(static_cast<std::size_t>(seconds * 1000.0f));
    return c;
}

class EngineAudioOutput : public ::testing::Test {
protected:
    // The logs outlive the engine, which tells the output about every source as it goes.
    std::vector<Frame> frames;
    std::vector<const engine::AudioSource*> forgotten;
    // Members are destroyed in reverse order, so the engine has to stay declared below both logs;
    // above them, its teardown would push into vectors that are already gone.
    engine::Engine eng;
    engine::AudioSource* source = nullptr;

    void SetUp() override {
        eng.SetAudioOutput(std::make_unique<RecordingOutput>(&frames, &forgotten));
        source = eng.GetScene().CreateObject("Speaker")->AddComponent<engine::AudioSource>();
        // The source is left stopped, so a test that needs its position to move calls Play itself.
        source->clip = Clip(1.0f);
    }
};

TEST_F(EngineAudioOutput, WithoutAnOutputSourcesStillAdvance) {
    // A second engine is needed because SetUp has already given the fixture's own engine an
    // output.
    engine::Engine quiet;
    EXPECT_EQ(quiet.GetAudioOutput(), nullptr);
    auto* s = quiet.GetScene().CreateObject("Speaker")->AddComponent<engine::AudioSource>();
    s->clip = Clip(0.3f);
    s->Play();
    quiet.Step(0.2f);
    EXPECT_FLOAT_EQ(s->PlayTime(), 0.2f);
    // The second step brings the total to 0.4 s, past the 0.3 s clip, so the source ends with no
    // output attached.
    quiet.Step(0.2f);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(EngineAudioOutput, FollowsOnceAFrameAfterTheSourcesAdvance) {
    ASSERT_NE(eng.GetAudioOutput(), nullptr);
    EXPECT_STREQ(eng.GetAudioOutput()->Name(), "recording");
    source->Play();
    eng.Step(0.25f);
    eng.Step(0.25f);
    ASSERT_EQ(frames.size(), 2u);
    // This and the size check above are ASSERTs because the lines below index into the log and
    // into times.
    ASSERT_EQ(frames[0].sources, std::vector<const engine::AudioSource*>{source});
    EXPECT_FLOAT_EQ(frames[0].times[0], 0.25f) << "the output hears where the source is after this frame";
    EXPECT_FLOAT_EQ(frames[1].times[0], 0.5f);
    EXPECT_FALSE(frames[1].held);
}

TEST_F(EngineAudioOutput, IsToldWhenGameTimeIsHeld) {
    struct Case {
        bool paused;
        float scale;
        bool held;
    };
    // Each row sets both pause and scale, so nothing carries over from the row before. Either a
    // pause or a scale of zero counts as held, while half speed does not.
    for (const Case& c : {Case{false, 1.0f, false}, Case{true, 1.0f, true}, Case{false, 0.0f, true},
                          Case{false, 0.5f, false}}) {
        eng.GetTime().SetPaused(c.paused);
        eng.GetTime().SetScale(c.scale);
        eng.Step(0.1f);
        EXPECT_EQ(frames.back().held, c.held) << "paused " << c.paused << ", scale " << c.scale;
    }
}

TEST_F(EngineAudioOutput, IsToldWhenASourceGoes) {
    engine::SceneObject* other = eng.GetScene().CreateObject("Other");
    auto* second = other->AddComponent<engine::AudioSource>();
    eng.GetScene().Destroy(other);
    EXPECT_TRUE(forgotten.empty()) << "destroyed objects go at the end of the frame";
    eng.Step(0.1f);
    // By now second may point at a source that no longer exists, so it is compared as an address
    // and not followed.
    ASSERT_EQ(forgotten, std::vector<const engine::AudioSource*>{second});
    EXPECT_EQ(frames.back().sources.size(), 2u) << "followed before the destroyed object went";
    eng.Step(0.1f);
    EXPECT_EQ(frames.back().sources, std::vector<const engine::AudioSource*>{source});
}

}  // namespace
