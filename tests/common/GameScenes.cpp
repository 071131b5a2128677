#include "tests/common/GameScenes.h"

#include "app/GameScene.h"

namespace gamefixture {

void RegisterGameScenes(engine::Engine& engine) { brimlet::RegisterScenes(engine); }

}  // namespace gamefixture
