// Draws a scene with OpenGL ES 3.0. The frame is worked out first, with no
// GPU, by the engine's `FrameBuilder` (engine/DrawList.h says what the list
// holds); this back end only uploads and submits what the list says: the sky,
// the 3D pass from the first live camera, then every shown canvas.
// docs/render.md gives the order of a frame and what each pass expects of the
// scene's data.
//
// The renderer owns the GPU copies of what the scene holds: meshes are
// uploaded on first sight and again when their `version` changes, textures
// once per `Texture` object, glyphs as the atlas gains them. Copies of data the
// scene has let go are released every few seconds. A frame in steady state
// allocates nothing: the draw list and vertex buffers keep their capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Math.h"

namespace engine {
class FrameBuilder;
class Scene;
struct FontFaces;
}  // namespace engine

namespace engine::gl {

// drawCalls counts every glDraw* of the frame, the sky included.
using RenderStats = engine::RenderStats;

struct RendererConfig {
    // A glyph field file (GlyphAtlas::Save) to start the glyph atlas from,
    // read only while the renderer is made; empty: the glyphs are rasterised.
    std::span<const uint8_t> glyphFields;
    // A frame builder made ahead, from the same faces (it needs no GL, so a
    // thread can make it while the window opens): the renderer draws with it
    // instead of making its own, and `glyphFields` is not read.
    std::shared_ptr<FrameBuilder> builder;
    // Multisampling of frames drawn into the window (the default
    // framebuffer, which is then best opened without any): the renderer
    // draws into a multisampled framebuffer of its own and resolves it into
    // the window. Not on software GL (IsSoftwareRenderer), where it would
    // double what a frame costs. 0 or 1: none. A frame drawn into another
    // framebuffer (a screenshot's) is drawn straight into it.
    int samples = 0;
    // Where linked shader programs are kept between runs, when the driver
    // hands them out (GL_NUM_PROGRAM_BINARY_FORMATS): a file, written when
    // the programs were compiled and taken on the next start when it was
    // made by the same driver from the same shaders and the driver takes
    // it back; anything else compiles them as usual. Empty: none is kept.
    std::filesystem::path programCache;
    // A frame that makes an interface page and places pictures of this many
    // pixels or more on it (the first frame of a screen full of them, the
    // lobby's) has their rooms (premultiplied, with margins and smaller
    // levels) made on a worker while it draws its scene and makes the page:
    // on software GL that drawing first compiles the shaders' variants for
    // the frame's states, time the worker then has to itself. The pixels
    // are the same either way.
    std::size_t roomsAheadPixels = 256 * 256;
};

// Whether a GL_RENDERER string names a renderer that draws on the CPU
// (Mesa's llvmpipe and softpipe, SwiftShader).
bool IsSoftwareRenderer(std::string_view renderer);

class Renderer {
public:
    // Needs the window's context to be current. `faces` must outlive the
    // renderer; without a regular face no text is drawn.
    static std::unique_ptr<Renderer> Create(const FontFaces& faces, std::string& error);
    static std::unique_ptr<Renderer> Create(const FontFaces& faces, const RendererConfig& config, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame into the bound framebuffer of `framebufferPixels`.
    void Render(const Scene& scene, Vector2 framebufferPixels);
    const RenderStats& Stats() const;
    // The multisampling frames into the window get (0: none).
    int Samples() const;
    // What the last frame drew; it holds until the next `Render`.
    const DrawList& Frame() const;
    // Waits until the GPU has drawn everything asked so far (for timing).
    void Finish();

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// An off-screen framebuffer (multisampled when asked) to draw into and read
// back, for screenshots: what a window shows on screen cannot be read
// reliably when the window is hidden or covered.
class OffscreenTarget {
public:
    static std::unique_ptr<OffscreenTarget> Create(int width, int height, int samples, std::string& error);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    void Bind();
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixels drawn so far, RGBA, rows top to bottom.
    void Read(std::vector<uint8_t>& rgba);

private:
    OffscreenTarget() = default;
    unsigned m_drawFbo = 0, m_resolveFbo = 0;
    unsigned m_color = 0, m_depth = 0, m_resolveColor = 0;
    int m_width = 0, m_height = 0;
    bool m_multisampled = false;
};

// Writes RGBA pixels (rows top to bottom) as a PNG file.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace engine::gl
