// The renderer with no GPU: builds each frame's draw list as the OpenGL ES
// renderer does and draws nothing, keeping the list and the counts a real
// back end would report. Headless runs and tests use it to say what a frame
// would show (which draws, which texts where, what lies over what) without a
// window.
#pragma once

#include "engine/DrawList.h"
#include "engine/FrameBuilder.h"

namespace engine {

class Scene;
struct FontFaces;

class NullRenderer {
public:
    // `faces` must outlive the renderer; without a regular face no text is laid out.
    explicit NullRenderer(const FontFaces& faces) : m_builder(faces) {}

    // Builds the frame of `scene` drawn into `framebufferPixels`, as the GL
    // renderer would draw it.
    void Render(const Scene& scene, Vector2 framebufferPixels);
    const RenderStats& Stats() const { return m_stats; }
    // The last frame's list; it holds until the next `Render`.
    const DrawList& Frame() const { return m_builder.List(); }

private:
    FrameBuilder m_builder;
    RenderStats m_stats;
};

}  // namespace engine
