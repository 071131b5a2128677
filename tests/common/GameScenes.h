// The game's scenes as the game ships them, for tests below the app: the
// game, screens and art tests play the real assembled scene, but may not
// include the app that assembles it. This is the one door between them.
#pragma once

namespace engine {
class Engine;
}  // namespace engine

namespace gamefixture {

// Registers the splash and the game scene with `engine`, as the game does.
void RegisterGameScenes(engine::Engine& engine);

}  // namespace gamefixture
