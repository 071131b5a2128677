// The game's scenes as the game ships them, for tests below the app: the
// game, screens and art tests play the real assembled scene, but may not
// include the app that assembles it. This is the one door between them.
#pragma once

#include "engine/KeyValueStore.h"
#include "engine/Math.h"

namespace engine {
class Engine;
}  // namespace engine

namespace gamefixture {

// Registers the splash and the game scene with `engine`, as the game does.
void RegisterGameScenes(engine::Engine& engine);

// The game's profile store format, as the app gives it to the engine.
const engine::KeyValueStore::Config& GameStore();

// The screen the game assumes headless (its reference screen), in pixels.
engine::Vector2 GameScreen();

}  // namespace gamefixture
