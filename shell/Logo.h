// The splash scene: the logo, and the game scene loading behind it with its
// progress ("Loading 45%").
#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class SceneLoad;
class Text;
}  // namespace engine

namespace brimlet {

// The game's two scenes: the splash opens first and loads the game.
inline constexpr const char* kGameScene = "Game";
inline constexpr const char* kSplashScene = "Splash";

class Logo : public engine::ComponentOf<Logo> {
public:
    void SetText(engine::Text* loading) { m_loading = loading; }
    // "Loading " + progress x 100 in the general format (up to seven significant digits) + "%".
    static std::string ProgressLine(float progress);

protected:
    void OnStart() override { StartRoutine(Run()); }

private:
    engine::Routine Run();
    engine::Text* m_loading = nullptr;
    std::shared_ptr<const engine::SceneLoad> m_load;
};

// Waits one frame and does nothing else.
class Loading : public engine::ComponentOf<Loading> {
public:
    std::vector<engine::Text*> m_texts;  // kept for the scene's sake; unused

protected:
    void OnStart() override { StartRoutine(Wait()); }

private:
    static engine::Routine Wait() { co_await engine::NextFrame{}; }
};

}  // namespace brimlet
