// Builds the game scene in code: every object, tag, template and the wiring
// between components (docs/scene.md draws the tree it makes).
#pragma once

#include "shell/Logo.h"  // the scene names

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace brimlet {

void BuildGameScene(engine::Scene& scene);
// The splash scene: the logo and the progress of loading the game scene.
void BuildSplashScene(engine::Scene& scene);
// Registers the game's scenes with the engine.
void RegisterScenes(engine::Engine& engine);

}  // namespace brimlet
