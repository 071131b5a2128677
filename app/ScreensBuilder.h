// Builds the canvas of the game scene: the lobby, the run display, the result
// screen, the message box, the leaderboard and the lobby's menu panels, with
// the wiring of their components. The canvas's child order matters: the
// screens are children 0 to 2 in menu-state order and the message box is
// child 3.
#pragma once

#include <array>
#include <thread>

#include "core/GameDef.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace brimlet {

class EffectManager;
class GameUI;
class Player;

struct BuiltScreens {
    std::array<engine::SceneObject*, static_cast<std::size_t>(MenuState::Total)> menuObjs{};
    GameUI* gameUI = nullptr;
};

BuiltScreens BuildScreens(engine::Scene& scene, Player* player, EffectManager* effects);
#ifndef __EMSCRIPTEN__
// Paints, on a thread of its own, the screens' pictures that take longest
// and do not hang on the layout (the icons, discs and rings, the tiles' signs
// and surfaces), while the start has other work (opening the window): the
// scene's build then finds them made, or waits for the one being painted.
// (The courses' previews are painted when their panel first shows.) The
// caller joins the thread.
std::thread PaintScreensAhead();
#endif
// The splash scene's canvas: the title and the loading progress.
void BuildSplashCanvas(engine::Scene& scene);

}  // namespace brimlet
