/*
 * Builds the scene's draw list and replaces the stats whole with that list's counts, so nothing is
 * added up from frame to frame here.
 */
#include "engine/NullRenderer.h"

namespace engine {

void NullRenderer::Render(const Scene& scene, Vector2 framebufferPixels) {
    const DrawList& list = m_builder.Build(scene, framebufferPixels);
    m_stats = RenderStats{.drawCalls = list.DrawCalls(),
                          .meshes = list.Meshes(),
                          .glyphs = list.glyphs,
                          .uploads = list.uploads,
                          .vertices = list.Vertices()};
}

}  // namespace engine
