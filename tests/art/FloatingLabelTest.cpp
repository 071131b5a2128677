// The floating "+N" labels of a run, where the player sees them: over the
// course, never on the big score, its group, the gauge at the top of the
// screen or the record badge under them, from the frame a label shows to the frame it hides, on a 9:16 and
// a 9:20 screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/DrawList.h"
#include "engine/Font.h"
#include "engine/NullRenderer.h"
#include "engine/Widgets.h"
#include "tests/common/GameFixture.h"

namespace {

using engine::DrawList;
using engine::Rect;

class FloatingLabels : public gamefixture::GameFixture, public ::testing::WithParamInterface<engine::Vector2> {
protected:
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources, gamefixture::OneGroup(0, 0, 123));  // plain tiles worth three digits
        engine->GetStore().Set(brimlet::User::kBestScoreKey, 1);              // the first landing beats it
    }
    void SetUp() override {
        std::string error;
        faces = std::make_unique<engine::FontFaces>(engine::LoadFontFaces(error));
        ASSERT_TRUE(faces->regular) << error;
        metrics = std::make_unique<engine::FontMetrics>(*faces);
        engine::Text::SetMetrics(metrics.get());
        GameFixture::SetUp();
        engine->SetScreenSize(GetParam());
        renderer = std::make_unique<engine::NullRenderer>(*faces);
    }
    void TearDown() override {
        renderer.reset();
        GameFixture::TearDown();
        engine::Text::SetMetrics(nullptr);
    }
    // A run's bounds in canvas units (the canvas is the screen here: 720 wide).
    Rect Canvas(const DrawList& list, const engine::QuadRun& run) const {
        Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        const engine::Matrix4& m = list.projections[static_cast<std::size_t>(run.projection)];
        for (uint32_t v = run.firstVertex; v < run.firstVertex + run.vertexCount; ++v) {
            const float* p = list.quadVertices[v].position;
            const float x = m.At(0, 0) * p[0] + m.At(0, 1) * p[1] + m.At(0, 2) * p[2] + m.At(0, 3);
            const float y = m.At(1, 0) * p[0] + m.At(1, 1) * p[1] + m.At(1, 2) * p[2] + m.At(1, 3);
            const float w = m.At(3, 0) * p[0] + m.At(3, 1) * p[1] + m.At(3, 2) * p[2] + m.At(3, 3);
            const engine::Vector2 c{(x / w + 1.0f) * 0.5f * GetParam().x, (y / w + 1.0f) * 0.5f * GetParam().y};
            r.min = {std::min(r.min.x, c.x), std::min(r.min.y, c.y)};
            r.max = {std::max(r.max.x, c.x), std::max(r.max.y, c.y)};
        }
        return r;
    }
    static bool Overlap(const Rect& a, const Rect& b) {
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    }
    const engine::Widget* Widget(const char* path) {
        engine::SceneObject* o = engine->GetScene().FindWithTag("Canvas");
        std::string_view rest = path;
        while (o && !rest.empty()) {
            const std::size_t cut = std::min(rest.find('/'), rest.size());
            o = o->FindChild(rest.substr(0, cut));
            rest = cut < rest.size() ? rest.substr(cut + 1) : std::string_view{};
        }
        return o ? o->GetComponent<engine::Widget>() : nullptr;
    }

    std::unique_ptr<engine::FontFaces> faces;
    std::unique_ptr<engine::FontMetrics> metrics;
    std::unique_ptr<engine::NullRenderer> renderer;
};

TEST_P(FloatingLabels, StayClearOfTheScoreAndTheGauge) {
    StartRun();
    DismissHint();
    int labelFrames = 0, recordFrames = 0;
    for (int hop = 0; hop < 6; ++hop) {
        HopRight();
        // Through the label's life, frame by frame, while the score counts up.
        for (int f = 0; f < 50; ++f) {
            renderer->Render(engine->GetScene(), GetParam());
            const DrawList& list = renderer->Frame();
            const engine::QuadRun* score = list.RunOf(Widget("Game/Score"));
            ASSERT_NE(score, nullptr);
            // The score as wide as it grows (three digits and more here).
            Rect top = score->bounds;
            for (const char* path : {"Game/GaugeTrack", "Game/GroupPill"}) {
                const Rect r = Widget(path)->WorldRect();
                top.min = {std::min(top.min.x, r.min.x), std::min(top.min.y, r.min.y)};
                top.max = {std::max(top.max.x, r.max.x), std::max(top.max.y, r.max.y)};
            }
            // The record badge under them, while a record is being set.
            const engine::Widget* record = Widget("Game/Record");
            const bool recordShown = record->Object().ActiveInHierarchy();
            recordFrames += recordShown ? 1 : 0;
            for (const engine::QuadRun& run : list.runs) {
                if (run.kind != engine::QuadRun::Kind::SceneText) continue;
                ++labelFrames;
                const Rect label = Canvas(list, run);
                if (recordShown) {
                    EXPECT_FALSE(Overlap(label, record->WorldRect())) << "hop " << hop << " frame " << f << ": \""
                                                                      << run.text << "\" at y " << label.min.y;
                }
                EXPECT_FALSE(Overlap(label, top)) << "hop " << hop << " frame " << f << ": \"" << run.text
                                                  << "\" at y " << label.min.y << ".." << label.max.y
                                                  << ", the top of the screen from y " << top.min.y;
            }
            Frames(1);
        }
    }
    EXPECT_GT(labelFrames, 100) << "the labels were seen";
    EXPECT_GT(recordFrames, 100) << "a first run sets a record all along";
}

INSTANTIATE_TEST_SUITE_P(Shapes, FloatingLabels,
                         ::testing::Values(engine::Vector2{720, 1280}, engine::Vector2{720, 1600}));

}  // namespace
