// Makes a frame's `DrawList` from a scene, with no GPU: walks the live tree,
// culls what the camera cannot see, sorts, lays out text and widgets into
// quads, cuts fills into geometry and packs interface pictures onto pages.
// Every back end draws through one; docs/render.md gives the rules it keeps.
//
// It keeps what it learnt of each mesh (bounds, sub-mesh ranges) and each
// picture (see-through pixels, place on a page) while the scene holds on to
// them, and the glyph atlas of the fonts. A frame in steady state allocates
// nothing: the list and the caches keep their capacity.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Font.h"
#include "engine/Render.h"

namespace engine {

class Scene;

class FrameBuilder {
public:
    // `faces` must outlive the builder; without a regular face no text is laid
    // out. `glyphFields` is a glyph field file (GlyphAtlas::Save) to start
    // the atlas from; without one, or when it was made from other fonts, the
    // atlas's first glyphs are rasterised here.
    explicit FrameBuilder(const FontFaces& faces, std::span<const uint8_t> glyphFields = {});
    FrameBuilder(const FrameBuilder&) = delete;
    FrameBuilder& operator=(const FrameBuilder&) = delete;

    // The list of one frame of `scene` drawn into `framebufferPixels`; it
    // holds until the next call.
    const DrawList& Build(const Scene& scene, Vector2 framebufferPixels);
    const DrawList& List() const { return m_list; }
    const GlyphAtlas& Atlas() const { return m_atlas; }

    // Frames between two sweeps of what the scene has let go; back ends
    // sweep their GPU copies on the same beat.
    static constexpr uint64_t kSweepFrames = 600;
    // Without a glyph field file, the atlas's first glyphs (every printable
    // ASCII glyph of both faces) are rasterised this many a frame, after
    // whatever the frame itself draws.
    static constexpr int kGlyphsMadeAFrame = 8;

private:
    struct SceneText {
        const TextMesh* text;
        Vector3 position;
        float scale;  // the object's x scale
        float depth;
        uint32_t order;
    };
    struct PagedPicture {
        std::weak_ptr<const Texture> owner;
        int page = -1;  // -1: not on a page
        Vector2 offset, scale;  // of the picture within its page
    };

    void Collect(const SceneObject& object, const Matrix4& parentWorld);
    void Cull(std::vector<DrawItem>& items) const;
    void BuildQuads(const Scene& scene);
    void WalkCanvas(const SceneObject& object, int projection, float pixelsPerUnit);
    void AddImage(const Image& image, int projection);
    template <typename Place>
    void AddText(const Font& font, std::string_view text, float size, Color color, Text::Align align, Rect rect,
                 float pixelsPerUnit, int projection, const Component* source, bool sceneText, Place place);
    void AddQuad(QuadTexture texture, int projection, bool sceneText, const QuadVertex (&v)[4]);
    void AddTriangleFan(QuadTexture texture, int projection, const QuadVertex* v, int count);
    void BeginRun(QuadRun::Kind kind, const Component* source, std::string_view text, int projection);
    void EndRun(const Rect& bounds);
    const MeshShape* ShapeOf(const std::shared_ptr<Mesh>& mesh);
    const TextureShape* ShapeOf(const std::shared_ptr<const Texture>& texture);
    const PagedPicture* PictureFor(const std::shared_ptr<const Texture>& texture);
    bool PlaceOnPage(int w, int h, int& page, int& x, int& y);
    void Sweep();

    const FontFaces* m_faces;
    GlyphAtlas m_atlas{1024, 512};
    DrawList m_list;
    uint64_t m_frame = 0;
    uint64_t m_serial = 0;

    std::unordered_map<const Mesh*, MeshShape> m_meshes;
    std::unordered_map<const Texture*, TextureShape> m_textures;
    std::unordered_map<const Texture*, PagedPicture> m_paged;
    MeshShape m_square;  // the sprite square
    struct Shelf {
        int x = 0, y = 0, height = 0;
        int rows = InterfacePages::kFirstRows;  // the page's
    };
    std::vector<Shelf> m_pages;
    Vector2 m_pageWhite;  // the white patch on page 0, in page coordinates
    uint64_t m_pageEpoch = 0;  // moves when a page grows (its pictures' coordinates move)
    bool m_whitePending = true;
    bool m_pagesRead = false;  // a frame has drawn from the pages: they are made
    std::unordered_set<const void*> m_warned;
    std::vector<SceneText> m_sceneTexts;
    // The atlas's first glyphs, made a few a frame; those before the index are done.
    std::vector<std::pair<const Font*, int>> m_glyphsToMake;
    std::size_t m_nextGlyphToMake = 0;

    // The frame's camera and light.
    const Camera m_defaultCamera{};  // its sky, when nothing looks into the scene
    const Camera* m_camera = nullptr;
    Matrix4 m_cameraWorld;
    const Light* m_light = nullptr;
    Matrix4 m_lightWorld;
    Vector3 m_cameraRight, m_cameraUp, m_cameraForward;
};

}  // namespace engine
