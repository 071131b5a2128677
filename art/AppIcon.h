// The game's own icon: the chick standing on a tile against the sky, painted
// on the CPU with the pictures' painter at any size. The desktop menu, the
// package and the browser's manifest take their icons from it, so they all
// look like the game rather than like a placeholder.
#pragma once

#include <memory>

#include "engine/Render.h"

namespace brimlet::art {

// The icon as straight-alpha RGBA, `size` pixels a side (16 and up read;
// below 32 the small details are left out so the chick's face stays clear).
std::shared_ptr<const engine::Texture> AppIcon(int size);

}  // namespace brimlet::art
