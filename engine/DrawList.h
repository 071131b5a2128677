// What one frame draws, as plain data: the passes in order, every draw with
// its mesh, picture, colour and placement, the interface and text as
// vertices already laid out, and the pictures and glyphs a GPU has yet to be
// given. `FrameBuilder` makes it from a scene; a back end only submits it:
// the OpenGL ES renderer (engine/gl) uploads and draws it, `NullRenderer`
// counts it, so a headless run can say what a frame would show.
//
// The order of a frame, which every back end keeps (docs/render.md):
//   1. the sky over the whole screen;
//   2. when there is a camera: `opaque` (depth tested and written), then
//      `transparent` (tested, not written, far to near), then the batches
//      with `scene` set (labels in the scene, tested, not written);
//   3. the other batches: the canvases, without depth, in list order.
// Within a pass, what comes later in its list is drawn over what came before.
//
// Pointers into the scene (objects, components, meshes, pictures, texts)
// hold for the frame the list was built from, until the scene next changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Widgets.h"

namespace engine {

class Component;
class GlyphAtlas;
class SceneObject;
struct Mesh;
struct Texture;

// What a frame cost: the same counts from every back end.
struct RenderStats {
    int drawCalls = 0;   // every draw submitted in the frame, the sky included
    int meshes = 0;      // mesh and sprite draws of the 3D pass
    int glyphs = 0;      // glyph quads, in the scene and on canvases
    int uploads = 0;     // meshes and textures sent to the GPU this frame
    int vertices = 0;    // the vertex shader's work: each drawn copy's mesh vertices, and the quads'
};

// What the frame knows of a mesh, worked out once per `Mesh::version` and
// kept while the mesh lives. A new `serial` means "upload again".
struct MeshShape {
    const Mesh* mesh = nullptr;  // null: the sprite square (corners at +-0.5 in XY, v = 0 along its top)
    std::weak_ptr<const Mesh> owner;
    uint64_t version = 0;  // the mesh's, when this was worked out
    uint64_t serial = 0;
    Vector3 centre;       // of the bounds, for sorting and culling
    float radius = 0.0f;  // of a sphere round `centre` holding every vertex
    bool drawable = false;  // false for a mesh with no vertices or an index past them
    bool indexed = false;   // false: drawn as plain triangles of its vertices
    uint32_t vertexCount = 0;
    struct Range {
        uint32_t first = 0;  // into the mesh's indices
        uint32_t count = 0;
    };
    // Sub-meshes all take the one material, so neighbouring ranges are one
    // draw. Indexed, each range is one draw call.
    std::vector<Range> ranges;

    int DrawCalls() const { return indexed ? static_cast<int>(ranges.size()) : 1; }
};

// What the frame knows of a picture's texture, worked out once per `Texture`.
struct TextureShape {
    const Texture* texture = nullptr;
    std::weak_ptr<const Texture> owner;
    uint64_t serial = 0;
    bool translucent = false;  // some pixel is see-through: drawn in the transparent pass
};

// One mesh or sprite of the 3D pass.
struct DrawItem {
    const SceneObject* object = nullptr;  // whose component asked for it
    const MeshShape* shape = nullptr;     // never null
    const TextureShape* texture = nullptr;  // null: white
    Matrix4 model;  // object to world (a sprite's size folded in)
    Color color;    // alpha is the opacity
    Vector2 uvOffset{0, 0}, uvScale{1, 1};
    float depth = 0.0f;  // along the view, of the bounds' centre (transparent draws)
    bool lit = false;    // meshes are lit; sprites are not
    bool sprite = false;
    uint32_t order = 0;  // in the scene's order, to keep ties stable
};

// Neighbouring draws of one mesh with one picture, lit alike, are drawn as
// copies (instances) in one draw call. The builder puts the opaque draws of
// one kind side by side; the transparent ones keep their far-to-near order.
inline bool SameDraw(const DrawItem& a, const DrawItem& b) {
    return a.shape == b.shape && a.texture == b.texture && a.lit == b.lit && a.sprite == b.sprite;
}

// A vertex of the interface and of text in the scene. Pictures and glyphs
// share a batch: `glyph` says which the pixel reads.
struct QuadVertex {
    float position[3];  // canvas units on a canvas (z = 0), world units in the scene
    float uv[2];
    uint32_t color;  // RGBA8, not premultiplied
    float glyph;     // 1 for glyphs (read from the atlas), 0 for pictures
};

// Where interface pictures live on a GPU: packed into a few big textures
// ("pages") so a canvas of many pictures draws in few batches. Each picture
// sits with a margin of its own edge pixels, so filtering never reaches a
// neighbour; page 0 starts with a white patch for plain rectangles.
//
// A page has `kLevels` mipmap levels, made picture by picture as each is
// placed (making a whole page's levels again for each picture would cost
// far more than the picture). So each picture's room is a whole number of
// `kBlock` pixels a side, at a multiple of `kBlock`: every pixel of a
// smaller level then averages pixels of one picture's room only, its edge
// pixels carried on to the room's edge.
//
// A page is `kSize` pixels wide and only as tall as its pictures need: it
// starts `kFirstRows` rows tall and doubles, up to `kSize`, when a shelf of
// pictures would reach its last rows (on a software rasteriser the whole
// texture is memory of the game's, 21 MiB for a full square page with its
// levels, while the lobby fills less than a sixth of one). The rows are a
// power of two, so a picture's texture coordinates change by a power of two
// when its page grows, and the texel each reads stays the very same.
struct InterfacePages {
    static constexpr int kSize = 2048;     // pixels across, and the most rows a page grows to
    static constexpr int kFirstRows = 512;  // the lobby's pictures fit, so the first lobby frame grows nothing
    static constexpr int kMargin = 4;      // pixels round each picture
    static constexpr int kLargest = 512;   // larger pictures keep a texture of their own
    static constexpr int kMost = 4;
    static constexpr int kWhiteSide = 4 + 2 * kMargin;
    static constexpr int kLevels = 5;      // down to a sixteenth
    static constexpr int kBlock = 1 << (kLevels - 1);
    // The room a picture of `pixels` (its margins included) takes along one side.
    static constexpr int Room(int pixels) { return (pixels + kBlock - 1) / kBlock * kBlock; }
    // The rows a page gets for pictures reaching down to row `bottom`: a
    // power of two above it, so at least one block of rows stays below the
    // last shelf as it did on a square page.
    static constexpr int RowsFor(int bottom) {
        int rows = kFirstRows;
        while (rows <= bottom && rows < kSize) rows *= 2;
        return rows;
    }
};

// A picture given room on a page this frame: its pixels, grown by the
// margin, go at (x, y); the rest of its room repeats its edge pixels.
// `texture` null is the white patch.
struct PagePlacement {
    int page = 0;
    int x = 0, y = 0;  // pixels from the page's first row, margin included
    const Texture* texture = nullptr;
};

// The texture a batch reads its pictures from.
struct QuadTexture {
    int page = 0;                          // when `picture` is null
    const TextureShape* picture = nullptr;  // a picture with a texture of its own
    friend bool operator==(const QuadTexture&, const QuadTexture&) = default;
};

// A run of `quadIndices` drawn in one call.
struct QuadBatch {
    QuadTexture texture;
    uint32_t first = 0, count = 0;  // into `quadIndices`
    int projection = 0;             // into `projections`
    bool scene = false;             // text in the scene: depth tested
};

// What each widget or label put into the quads, in drawing order, so a test
// or a tool can ask where something went and what lies over it.
struct QuadRun {
    enum class Kind { Image, Text, SceneText };
    Kind kind = Kind::Image;
    const Component* source = nullptr;  // the Image, Text or TextMesh
    std::string_view text;              // for texts
    int projection = 0;
    uint32_t firstVertex = 0, vertexCount = 0;  // into `quadVertices`
    uint32_t firstIndex = 0, indexCount = 0;    // into `quadIndices`
    int glyphs = 0;
    // What it covers: canvas units for widgets; for a scene label, the
    // plane facing the camera (x right, y up, world units from the object).
    Rect bounds;
};

struct DrawList {
    Vector2 framebuffer;  // pixels

    // The sky: a gradient from the horizon colour at the bottom of the screen to the top colour.
    Color skyTop, skyHorizon;

    // The 3D pass, drawn only when a camera looks into the scene.
    bool hasCamera = false;
    Matrix4 viewProjection;
    Vector3 cameraPosition;
    float fogStart = 0, fogEnd = 1;  // world units from the camera, end past start
    Vector3 lightDirection{0, -1, 0};  // the way the light travels
    Color lightColor{0, 0, 0, 1};     // times its intensity; black without a light
    Color ambient{1, 1, 1, 1};         // white without a light: colours as they are
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;  // far to near

    // The quads: text in the scene first, then each canvas in root order.
    std::vector<QuadVertex> quadVertices;
    std::vector<uint32_t> quadIndices;
    std::vector<QuadBatch> batches;
    std::vector<Matrix4> projections;
    std::vector<QuadRun> runs;

    // What to give the GPU before drawing: meshes and textures first seen or
    // changed this frame (drawn or not, so one coming into view later does
    // not cost a frame then), interface pictures new on a page, the glyphs.
    std::vector<const MeshShape*> meshUploads;
    std::vector<const TextureShape*> textureUploads;
    int pageCount = 0;  // the pages there are; none until a frame draws a picture (glyphs read none)
    std::vector<int> pageRows;              // each page's rows (InterfacePages::RowsFor); they only grow
    std::vector<PagePlacement> placements;  // new this frame
    const GlyphAtlas* atlas = nullptr;      // upload again when its version moved

    int glyphs = 0;   // glyph quads laid out
    int uploads = 0;  // meshes, textures and interface pictures to upload (the white patch not counted)

    // The draw calls a back end makes for this list, the sky included.
    int DrawCalls() const;
    // The vertices the frame's draws read (each copy of a mesh reads all of its own).
    int Vertices() const;
    // Mesh and sprite copies of the 3D pass (several may share a draw call).
    int Meshes() const { return hasCamera ? static_cast<int>(opaque.size() + transparent.size()) : 0; }
    // The first run a component put into the quads, or null.
    const QuadRun* RunOf(const Component* source) const;
};

}  // namespace engine
