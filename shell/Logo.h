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

// How long the splash stays at least in a player's window, so it is seen
// and read rather than flashed; loading overlaps it.
inline constexpr float kSplashHold = 0.6f;  // seconds

class Logo : public engine::ComponentOf<Logo> {
public:
    // The game time (seconds from the first frame) before which the game
    // scene does not replace the splash; 0 (the default) swaps as soon as
    // it is loaded. Set once at start-up.
    static void SetHoldUntil(double seconds) { s_holdUntil = seconds; }
    void SetText(engine::Text* loading) { m_loading = loading; }
    // "Loading " + progress x 100 in the general format (up to seven significant digits) + "%".
    static std::string ProgressLine(float progress);

protected:
    void OnStart() override { StartRoutine(Run()); }

private:
    engine::Routine Run();
    engine::Text* m_loading = nullptr;
    static inline double s_holdUntil = 0.0;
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
