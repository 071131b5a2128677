// The game scene with helpers to find the screens' widgets by path and to press
// them where a player's finger would.
#pragma once

#include <string>
#include <string_view>

#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "screens/AnimatedButton.h"
#include "tests/common/GameFixture.h"

namespace screensfixture {

class ScreensFixture : public gamefixture::GameFixture {
protected:
    // A widget's object by its path under the canvas, e.g. "Lobby/UpgradeTotal".
    engine::SceneObject* Find(std::string_view path) {
        engine::SceneObject* o = engine->GetScene().FindWithTag(brimlet::kCanvasTag);
        std::size_t start = 0;
        while (o && start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            o = o->FindChild(path.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_NE(o, nullptr) << "no widget at " << path;
        return o;
    }
    template <typename T>
    T& Get(std::string_view path) {
        engine::SceneObject* o = Find(path);
        T* t = o ? o->GetComponent<T>() : nullptr;
        if (!t) ADD_FAILURE() << path << " has no such component";
        return *t;
    }
    const std::string& TextAt(std::string_view path) { return Get<engine::Text>(path).GetText(); }
    bool Shown(std::string_view path) { return Find(path)->ActiveInHierarchy(); }

    // The screen point of a canvas point.
    engine::Vector2 ScreenPoint(engine::Vector2 canvasPoint) {
        const engine::SceneObject& canvasObject = *engine->GetScene().FindWithTag(brimlet::kCanvasTag);
        const engine::Canvas& canvas = *canvasObject.GetComponent<engine::Canvas>();
        const engine::Vector2 screen = engine->ScreenSize();
        const float s = canvas.ScaleFor(screen);
        return {canvasPoint.x * s, screen.y - canvasPoint.y * s};
    }
    // A press at the middle of a widget, then one frame.
    void Press(std::string_view path) {
        const engine::Rect r = Find(path)->GetComponent<engine::Widget>()->WorldRect();
        engine->GetInput().QueuePress(ScreenPoint((r.min + r.max) * 0.5f));
        Frames(1);
    }
    // A press on an animated button, and the wait for its click.
    void Click(std::string_view path) {
        Press(path);
        Seconds(brimlet::AnimatedButton::kDefaultInterval + 0.05f);
    }
    // A press on empty screen: above the upgrade cards, below the best score.
    void TapEmpty() {
        engine->GetInput().QueuePress(ScreenPoint({360.0f, 780.0f}));
        Frames(1);
    }
};

}  // namespace screensfixture
