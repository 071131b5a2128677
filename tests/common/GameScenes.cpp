/*
 * Passes straight through to the app's registration function and constants, so a change there
 * reaches the tests without edits here.
 */
#include "tests/common/GameScenes.h"

#include "app/GameScene.h"
#include "app/Identity.h"

namespace gamefixture {

void RegisterGameScenes(engine::Engine& engine) { brimlet::RegisterScenes(engine); }

const engine::KeyValueStore::Config& GameStore() { return brimlet::kStoreConfig; }

engine::Vector2 GameScreen() { return brimlet::kReferenceScreen; }

}  // namespace gamefixture
