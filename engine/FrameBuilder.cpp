/*
 * Turns a scene and a framebuffer size into the draw list for one frame. Build first walks the
 * scene with Collect, which gathers draws, scene text, one camera and one light, and learns meshes
 * and textures as it meets them; it then culls and sorts against the camera, and last lays out
 * text and canvases as batched quads. What is learnt (shapes, pictures on pages, glyphs) stays
 * between frames, so upload lists hold just what is new. The draw list points into that kept state
 * and into the scene, so it is to be used while both still stand. Glyph and page coordinates can
 * move while quads are being laid out; epochs record this, and the quads are then built again.
 */
#include "engine/FrameBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Messages.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace engine {

namespace {

// GL clip space: the eye looks along -z, and near and far land on depths -1 and 1 after the divide
// by w, which is -z.
Matrix4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265f / 180.0f);
    Matrix4 p;
    // The default matrix is the identity, and its 1 in the last corner would be added to w, so
    // everything is zeroed first.
    p.m = {};
    p.At(0, 0) = f / aspect;
    p.At(1, 1) = f;
    p.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    p.At(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    p.At(3, 2) = -1.0f;
    return p;
}

// Maps x from 0..width and y from 0..height onto -1..1, with the origin at the lower left and y
// up. It relies on the default matrix being the identity for w = 1.
Matrix4 Ortho(float width, float height) {
    Matrix4 p;
    p.At(0, 0) = 2.0f / width;
    p.At(1, 1) = 2.0f / height;
    p.At(2, 2) = -1.0f;
    p.At(0, 3) = -1.0f;
    p.At(1, 3) = -1.0f;
    return p;
}

uint32_t PackColor(Color c) {
    // Clamping comes first, so a colour brighter than 1 cannot spill into the next channel's byte.
    // 0.5 becomes 127.5 and rounds to 128.
    const auto q = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Red goes in the lowest byte and alpha in the highest.
    return q(c.r) | q(c.g) << 8 | q(c.b) << 16 | q(c.a) << 24;
}

// Compares control blocks, not addresses. The kept weak_ptr holds its control block even after the
// object has died, so a new object at the same address still counts as a different owner.
template <typename T, typename U>
bool SameOwner(const std::weak_ptr<T>& kept, const std::shared_ptr<U>& now) {
    return !kept.owner_before(now) && !now.owner_before(kept);
}

bool HasPixels(const Texture& t) {
    // Four bytes a pixel, multiplied as size_t so that large sides do not overflow an int;
    // negative sides count as 0.
    const std::size_t expected =
        static_cast<std::size_t>(std::max(0, t.width)) * static_cast<std::size_t>(std::max(0, t.height)) * 4;
    return !t.rgba.empty() && t.width > 0 && t.height > 0 && t.rgba.size() == expected;
}

}  // namespace

FrameBuilder::FrameBuilder(const FontFaces& faces, std::span<const uint8_t> glyphFields) : m_faces(&faces) {
    m_square.drawable = true;
    m_square.indexed = true;
    m_square.vertexCount = 4;
    // Half the diagonal of a unit square, about 0.707: sprites are this square scaled to their
    // size.
    m_square.radius = std::sqrt(0.5f);
    m_square.ranges = {{0, 6}};

    // Page 0 starts with the white patch: plain rectangles draw from it and
    // so share the batch of the pictures around them.
    int page = 0, x = 0, y = 0;
    // No page exists yet, so this call makes page 0 and puts the patch in its first corner. It
    // must come before m_pages[0] is read below.
    PlaceOnPage(InterfacePages::kWhiteSide, InterfacePages::kWhiteSide, page, x, y);
    const float half = InterfacePages::kWhiteSide * 0.5f;
    // The middle of the patch, as far as can be from whatever lies beside it on the page. The
    // height is divided by the page's rows after placing, since placing may have grown them.
    m_pageWhite = {(static_cast<float>(x) + half) / InterfacePages::kSize,
                   (static_cast<float>(y) + half) / static_cast<float>(m_pages[0].rows)};

    // The atlas starts with the printable ASCII of both faces, so that
    // numbers and signs first seen in the middle of a run do not grow it
    // then: from the glyph field file the build made, when it was made from
    // these fonts. Otherwise they are rasterised a few a frame from the
    // first frame on (what a frame draws is rasterised as it is drawn), and
    // the first frame waits for none of them.
    std::vector<const Font*> fonts;
    // Regular first, the order the glyph fields are checked against. A missing bold face is left
    // out.
    for (const Font* font : {faces.regular.get(), faces.bold.get()}) {
        if (font) fonts.push_back(font);
    }
    std::string why;
    // `why` stays empty when there was no field file or no font to try, so the message below
    // appears just for a file that was refused.
    if (glyphFields.empty() || fonts.empty() || !m_atlas.Adopt(glyphFields, fonts, why)) {
        if (!why.empty()) {
            std::fprintf(stderr, "%sthe glyph fields made with the game are %s; making them as it starts\n",
                         MessagePrefix().c_str(), why.c_str());
        }
        for (const Font* font : fonts) {
            // Code points 32 to 126, 95 for each face. The glyphs are only queued here; Build
            // makes them.
            for (uint32_t c = 32; c < 127; ++c) m_glyphsToMake.push_back({font, font->GlyphIndex(c)});
        }
    }

    // Build clears these lists and fills them again each frame, and clearing keeps the room, so
    // ordinary frames need not allocate. 4096 vertices and 6144 indices both come to 1024 quads.
    m_list.opaque.reserve(256);
    m_list.transparent.reserve(256);
    m_list.quadVertices.reserve(4096);
    m_list.quadIndices.reserve(6144);
    m_list.batches.reserve(64);
    m_list.projections.reserve(8);
    m_list.runs.reserve(256);
    m_list.placements.reserve(16);
    m_list.meshUploads.reserve(64);
    m_list.textureUploads.reserve(16);
    m_sceneTexts.reserve(16);
    m_meshes.reserve(128);
    m_textures.reserve(64);
    m_paged.reserve(128);
}

const DrawList& FrameBuilder::Build(const Scene& scene, Vector2 framebuffer) {
    ++m_frame;
    DrawList& list = m_list;
    list.framebuffer = framebuffer;
    list.opaque.clear();
    list.transparent.clear();
    // Placements and uploads are cleared here and not in BuildQuads: that may run twice in a
    // frame, and its second pass finds the pictures already placed and would not list them again.
    list.placements.clear();
    list.meshUploads.clear();
    list.textureUploads.clear();
    list.uploads = 0;
    list.atlas = &m_atlas;
    m_sceneTexts.clear();
    m_camera = nullptr;
    m_light = nullptr;
    const Matrix4 identity;
    for (const SceneObject* root : scene.Roots()) Collect(*root, identity);

    // Without a camera the sky still needs colours, so the default camera lends its own.
    const Camera& sky = m_camera ? *m_camera : m_defaultCamera;
    list.skyTop = sky.skyTop;
    list.skyHorizon = sky.skyHorizon;
    list.hasCamera = m_camera != nullptr;
    if (m_camera) {
        // The height is held to at least 1, so a minimised window does not divide by zero.
        const float aspect = framebuffer.x / std::max(1.0f, framebuffer.y);
        list.cameraPosition = m_cameraWorld.MultiplyPoint({});
        // Unit axes, so that a scaled camera does not stretch the text laid out along them.
        m_cameraRight = m_cameraWorld.MultiplyVector({1, 0, 0}).Normalized();
        m_cameraUp = m_cameraWorld.MultiplyVector({0, 1, 0}).Normalized();
        m_cameraForward = m_cameraWorld.MultiplyVector({0, 0, 1}).Normalized();
        // The camera looks along its +z; GL's eye space looks along -z.
        const Matrix4 view = Matrix4::Scale({1, 1, -1}) * m_cameraWorld.InverseAffine();
        // Cull reads this matrix, the camera position and the end of the fog, so all three must be
        // set before it runs; scene text is projected with the matrix too.
        list.viewProjection =
            Perspective(m_camera->fieldOfView, aspect, m_camera->nearPlane, m_camera->farPlane) * view;
        list.fogStart = m_camera->fogStart;
        // Keeps the end beyond the start, so the fog has a depth to fade over: a start of 50 with
        // an end of 20 gives an end of 50.001.
        list.fogEnd = std::max(m_camera->fogEnd, m_camera->fogStart + 1e-3f);
        if (m_light) {
            const float k = m_light->intensity;
            // A light shines along its object's +z. The intensity scales its direct colour but not
            // the ambient part.
            list.lightDirection = m_lightWorld.MultiplyVector({0, 0, 1}).Normalized();
            list.lightColor = {m_light->color.r * k, m_light->color.g * k, m_light->color.b * k, 1};
            list.ambient = m_light->ambient;
        } else {
            // With no light in the scene the direct part is black and the ambient part full white,
            // so things show in their own colours, unshaded.
            list.lightDirection = {0, -1, 0};
            list.lightColor = {0, 0, 0, 1};
            list.ambient = {1, 1, 1, 1};
        }
        // Culling before sorting leaves fewer draws to sort and measure.
        Cull(list.opaque);
        Cull(list.transparent);
        // Opaque draws are depth tested, so their order is free: copies of one
        // mesh with one picture go side by side and are drawn together. By
        // serials, not addresses, so every run draws in the same order.
        std::sort(list.opaque.begin(), list.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            const auto key = [](const DrawItem& d) {
                // The order number differs for each draw, so no two keys are equal and the result
                // does not hang on how std::sort treats ties. A draw with no picture sorts as
                // serial 0.
                return std::tuple(d.shape->serial, d.texture ? d.texture->serial : 0, d.lit, d.sprite, d.order);
            };
            return key(a) < key(b);
        });
        for (DrawItem& item : list.transparent) {
            const Vector3 centre = item.model.MultiplyPoint(item.shape->centre);
            // Depth is measured along the view direction, not as the straight distance: a draw 10
            // ahead and 10 to the side has depth 10, not 14.1.
            item.depth = Vector3::Dot(centre - list.cameraPosition, m_cameraForward);
        }
        // Far to near; ties keep the scene's order. (std::sort with the order
        // as a tie-break: a stable sort would want a buffer every frame.)
        std::sort(list.transparent.begin(), list.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
        });
        // Scene text does not pass through Cull; it is sorted far to near, so nearer words are
        // laid over farther ones.
        for (SceneText& t : m_sceneTexts) t.depth = Vector3::Dot(t.position - list.cameraPosition, m_cameraForward);
        std::sort(m_sceneTexts.begin(), m_sceneTexts.end(), [](const SceneText& a, const SceneText& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
        });
    } else {
        // Nothing looks into the scene: only the sky and the canvases.
        list.opaque.clear();
        // The upload lists are kept even so: the shapes Collect met are now marked as known and
        // would not be listed again in a later frame.
        list.transparent.clear();
        m_sceneTexts.clear();
    }

    // A few more of the atlas's first glyphs, until it has them all.
    for (int made = 0; made < kGlyphsMadeAFrame && m_nextGlyphToMake < m_glyphsToMake.size(); ++m_nextGlyphToMake) {
        const auto [font, glyph] = m_glyphsToMake[m_nextGlyphToMake];
        // Only a change in the count uses up the frame's allowance. Glyphs already in the atlas,
        // drawn earlier by some text, are passed over at no cost.
        const std::size_t before = m_atlas.GlyphCount();
        m_atlas.Find(*font, glyph);
        if (m_atlas.GlyphCount() != before) ++made;
    }

    // Glyphs new this frame may grow the atlas, and pictures new this frame
    // a page, which moves the v coordinates of those already laid out: lay
    // out again when either did.
    const uint32_t atlasEpoch = m_atlas.Epoch();
    // Both epochs are read after the queued glyphs are made: growth up to here moves nothing that
    // has been laid out this frame.
    const uint64_t pageEpoch = m_pageEpoch;
    BuildQuads(scene);
    // The second pass asks for the same glyphs and pictures, so after a growth it finds them
    // present and reads their new coordinates.
    if (m_atlas.Epoch() != atlasEpoch || m_pageEpoch != pageEpoch) BuildQuads(scene);
    // The pages are made, and the white patch sent, with the first frame
    // that draws a picture or a plain rectangle: a frame of words alone (the
    // splash) reads nothing from them, and making a page is no small part
    // of a first frame on software GL.
    if (m_whitePending && m_pagesRead) {
        // A placement with no texture stands for the white patch. Its position is the corner the
        // constructor was given on page 0.
        list.placements.insert(list.placements.begin(), PagePlacement{.page = 0, .x = 0, .y = 0, .texture = nullptr});
        m_whitePending = false;
    }
    // Counted after BuildQuads, which can open pages and make them taller. Until an image has been
    // drawn the list reports no pages at all.
    list.pageCount = m_pagesRead ? static_cast<int>(m_pages.size()) : 0;
    list.pageRows.resize(static_cast<std::size_t>(list.pageCount));
    for (std::size_t i = 0; i < list.pageRows.size(); ++i) list.pageRows[i] = m_pages[i].rows;

    // Sweeping comes last and drops entries whose owner is gone. The shapes in this frame's draws
    // are still held by the scene, so the pointers in the list stay good.
    if (m_frame % kSweepFrames == 0) Sweep();
    return list;
}

// Walks the tree parents first, carrying the world matrix down. An inactive object ends the walk
// for its whole subtree.
void FrameBuilder::Collect(const SceneObject& object, const Matrix4& parentWorld) {
    if (!object.ActiveInHierarchy()) return;
    const Matrix4 world = parentWorld * object.GetTransform().LocalMatrix();
    const MeshFilter* filter = nullptr;
    const MeshRenderer* meshRenderer = nullptr;
    // Counts both lists together, so the number follows the scene's order across them. It is
    // unique because neither list shrinks until the walk is over.
    const auto order = [&] { return static_cast<uint32_t>(m_list.opaque.size() + m_list.transparent.size()); };
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        if (!c->Enabled()) continue;
        if (auto* f = dynamic_cast<const MeshFilter*>(c)) {
            // The first enabled filter and the first enabled renderer count, in whichever order
            // the object holds them; that is why the mesh is drawn after the loop.
            if (!filter) filter = f;
        } else if (auto* r = dynamic_cast<const MeshRenderer*>(c)) {
            if (!meshRenderer) meshRenderer = r;
        } else if (auto* s = dynamic_cast<const SpriteRenderer*>(c)) {
            // A sprite that cannot be seen is skipped before its texture is looked up, so the
            // texture is not uploaded on its account.
            if (!s->sprite || s->color.a <= 0.0f) continue;
            const TextureShape* tex = ShapeOf(s->sprite->texture);
            const Vector2 uvMin = s->sprite->uvMin, uvMax = s->sprite->uvMax;
            const DrawItem item{.object = &object,
                                .shape = &m_square,
                                .texture = tex,
                                .model = world * Matrix4::Scale({s->size.x, s->size.y, 1.0f}),
                                .color = s->color,
                                .uvOffset = uvMin,
                                .uvScale = uvMax - uvMin,
                                .lit = false,
                                .sprite = true,
                                .order = order()};
            // Blending is needed when either the colour or the picture lets something through. A
            // null `tex` means no usable pixels, and the colour alone decides.
            const bool translucent = s->color.a < 0.999f || (tex && tex->translucent);
            (translucent ? m_list.transparent : m_list.opaque).push_back(item);
        } else if (auto* t = dynamic_cast<const TextMesh*>(c)) {
            if (t->GetText().empty() || t->color.a <= 0.0f) continue;
            // Takes the world position and the length of the x axis as scale. The object's
            // rotation and its other scales are left out, since the text is later turned to face
            // the camera.
            m_sceneTexts.push_back(SceneText{t, world.MultiplyPoint({}), world.MultiplyVector({1, 0, 0}).Length(), 0.0f,
                                             static_cast<uint32_t>(m_sceneTexts.size())});
        } else if (auto* cam = dynamic_cast<const Camera*>(c)) {
            // The first enabled camera met in the walk is used, and later ones are ignored; lights
            // below follow the same rule.
            if (!m_camera) {
                m_camera = cam;
                m_cameraWorld = world;
            }
        } else if (auto* l = dynamic_cast<const Light*>(c)) {
            if (!m_light) {
                m_light = l;
                m_lightWorld = world;
            }
        }
    }
    if (filter && meshRenderer && filter->sharedMesh) {
        const Material* material = meshRenderer->sharedMaterial.get();
        const Color color = material ? material->color : Color{};
        // A fully transparent mesh is not learnt either, so its upload waits until it can be seen.
        if (color.a > 0.0f) {
            const MeshShape* shape = ShapeOf(filter->sharedMesh);
            if (shape && shape->drawable) {
                const TextureShape* tex = material ? ShapeOf(material->mainTexture) : nullptr;
                const DrawItem item{.object = &object,
                                    .shape = shape,
                                    .texture = tex,
                                    .model = world,
                                    .color = color,
                                    .lit = true,
                                    .order = order()};
                const bool translucent = color.a < 0.999f || (tex && tex->translucent);
                (translucent ? m_list.transparent : m_list.opaque).push_back(item);
            }
        }
    }
    // Children come after their parent's own draws, which gives them higher order numbers; equal
    // depths among transparent draws are settled by these.
    for (const SceneObject* child : object.Children()) Collect(*child, world);
}

// Drops the draws whose bounding sphere lies wholly outside the view, or
// wholly in the fog, where nothing of them shows.
void FrameBuilder::Cull(std::vector<DrawItem>& items) const {
    // The six planes of the view volume from the rows of the matrix: a
    // point p is inside when dot(plane.xyz, p) + plane.w >= 0 for each.
    const Matrix4& m = m_list.viewProjection;
    // In the order left, right, bottom, top, near, far: the last row of the matrix plus or minus
    // one of the first three, from the clip rule -w <= x, y, z <= w.
    std::array<std::array<float, 4>, 6> planes;
    for (int k = 0; k < 3; ++k) {
        for (int sign = 0; sign < 2; ++sign) {
            auto& plane = planes[static_cast<std::size_t>(k * 2 + sign)];
            const float f = sign ? -1.0f : 1.0f;
            for (int c = 0; c < 4; ++c) plane[static_cast<std::size_t>(c)] = m.At(3, c) + f * m.At(k, c);
            // Dividing by the normal's length, the offset included, turns the plane's value into a
            // true distance that can be held against a radius. A zero normal is left alone so
            // nothing is divided by zero.
            const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            if (len > 0) {
                for (float& v : plane) v /= len;
            }
        }
    }
    const auto outside = [&](const DrawItem& item) {
        const Vector3 c = item.model.MultiplyPoint(item.shape->centre);
        // The longest of the three scaled axes stretches the sphere: radius 0.5 under scales 1, 3
        // and 2 becomes 1.5.
        const float scale = std::max({item.model.MultiplyVector({1, 0, 0}).Length(),
                                      item.model.MultiplyVector({0, 1, 0}).Length(),
                                      item.model.MultiplyVector({0, 0, 1}).Length()});
        const float r = item.shape->radius * scale;
        // Wholly past the end of the fog, every pixel of it is the sky's.
        if ((c - m_list.cameraPosition).Length() - r >= m_list.fogEnd) return true;
        // With a radius of 2, a centre 1.5 behind a plane is kept and one 2.5 behind is dropped. A
        // sphere near a corner of the view may be kept though nothing of it shows; that costs a
        // draw but loses no picture.
        for (const auto& p : planes) {
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return true;
        }
        return false;
    };
    items.erase(std::remove_if(items.begin(), items.end(), outside), items.end());
}

// --- What the scene holds, learnt once -------------------------------------

const MeshShape* FrameBuilder::ShapeOf(const std::shared_ptr<Mesh>& mesh) {
    // Returns the kept shape of a mesh, learning it again when the mesh is new or its version has
    // moved on. Whoever changes a mesh must therefore change its version, or the old shape goes on
    // being used.
    if (!mesh) return nullptr;
    auto [it, isNew] = m_meshes.try_emplace(mesh.get());
    MeshShape& shape = it->second;
    // The same address may come back for a new mesh once the old one is gone.
    if (!isNew && SameOwner(shape.owner, mesh) && shape.version == mesh->version) return &shape;

    const Mesh& m = *mesh;
    shape.mesh = &m;
    shape.owner = mesh;
    shape.version = m.version;
    // A fresh serial for each new mesh or version, so two states of a mesh never share one.
    shape.serial = ++m_serial;
    const std::size_t n = m.positions.size();
    // A mesh without vertices is quietly not drawn, with no message.
    shape.drawable = n > 0;
    // One bad index rules out the whole mesh: with 4 vertices, 3 is the highest allowed.
    for (uint32_t index : m.indices) {
        if (index >= n) {
            shape.drawable = false;
            // The insert succeeds once for an address, so the message is not repeated for each
            // version or frame.
            if (m_warned.insert(&m).second) {
                std::fprintf(stderr, "%smesh \"%s\" has an index past its %zu vertices; it is not drawn\n",
                             MessagePrefix().c_str(), m.name.c_str(), n);
            }
            break;
        }
    }
    // Cleared before the early return, so a mesh that has become undrawable keeps no ranges from
    // its last version. The verdict is remembered, and the indices are not checked again until the
    // version changes.
    shape.ranges.clear();
    if (!shape.drawable) return &shape;
    ++m_list.uploads;
    m_list.meshUploads.push_back(&shape);
    // Reading the first position is allowed because a drawable mesh has at least one vertex.
    Vector3 lo = m.positions[0], hi = m.positions[0];
    for (const Vector3& p : m.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    shape.centre = (lo + hi) * 0.5f;
    float farthest = 0.0f;
    // Measured to the real vertices, which can give a smaller sphere than the box's half diagonal.
    for (const Vector3& p : m.positions) farthest = std::max(farthest, Vector3::Distance(p, shape.centre));
    shape.radius = farthest;
    shape.vertexCount = static_cast<uint32_t>(n);
    shape.indexed = !m.indices.empty();
    const auto total = static_cast<uint32_t>(m.indices.size());
    if (m.subMeshes.empty()) {
        // The whole index list as one range, which is {0, 0} for a mesh without indices.
        shape.ranges.push_back({0, total});
    } else {
        for (const auto& s : m.subMeshes) {
            // Clamped so that a range cannot run past the indices: first 30 and count 12 of 36
            // become 30 and 6. Clamping `first` before subtracting keeps the unsigned difference
            // from wrapping.
            const uint32_t first = std::min(s.first, total);
            const uint32_t count = std::min(s.count, total - first);
            if (count == 0) continue;
            // A draw has one colour and one picture for the whole mesh, so touching ranges can be
            // one: {0, 6} and {6, 12} become {0, 18}.
            if (!shape.ranges.empty() && shape.ranges.back().first + shape.ranges.back().count == first) {
                shape.ranges.back().count += count;
            } else {
                shape.ranges.push_back({first, count});
            }
        }
    }
    return &shape;
}

// Returns the kept shape of a texture, or null when it has no usable pixels. There is no version
// here: a texture is looked at once for each owner, so pixels altered afterwards are not noticed.
const TextureShape* FrameBuilder::ShapeOf(const std::shared_ptr<const Texture>& texture) {
    if (!texture) return nullptr;
    auto [it, isNew] = m_textures.try_emplace(texture.get());
    TextureShape& shape = it->second;
    // Serial 0 marks a texture already found unusable, so it is not examined again while the same
    // owner lives.
    if (!isNew && SameOwner(shape.owner, texture)) return shape.serial ? &shape : nullptr;
    const Texture& t = *texture;
    shape.texture = &t;
    shape.owner = texture;
    shape.serial = 0;
    if (!HasPixels(t)) {
        // Empty pixels are passed over in silence; a byte count that does not fit the size is
        // reported once.
        if (!t.rgba.empty() && m_warned.insert(&t).second) {
            std::fprintf(stderr, "%stexture \"%s\" has %zu bytes for %d x %d pixels; drawn white\n",
                         MessagePrefix().c_str(), t.name.c_str(), t.rgba.size(), t.width, t.height);
        }
        return nullptr;  // drawn white
    }
    ++m_list.uploads;
    m_list.textureUploads.push_back(&shape);
    shape.serial = ++m_serial;
    bool translucent = false;
    // Alpha is the fourth byte of each pixel. Values from 250 up count as solid, and the search
    // stops at the first one below.
    for (std::size_t i = 3; i < t.rgba.size() && !translucent; i += 4) translucent = t.rgba[i] < 250;
    shape.translucent = translucent;
    return &shape;
}

// Finds room for a w by h block, page by page in rows, opening a new page when those at hand are
// full. Gives false when no more pages are allowed; the out values are set only on success.
bool FrameBuilder::PlaceOnPage(int w, int h, int& page, int& x, int& y) {
    w = InterfacePages::Room(w);
    h = InterfacePages::Room(h);
    // Runs one past the last page on purpose: that extra step is where a new page is added and
    // then tried like the others.
    for (std::size_t i = 0; i <= m_pages.size(); ++i) {
        if (i == m_pages.size()) {
            if (m_pages.size() >= static_cast<std::size_t>(InterfacePages::kMost)) return false;
            m_pages.push_back(Shelf{});
        }
        Shelf& p = m_pages[i];
        // The row is full across, so the next one starts below its tallest block.
        if (p.x + w > InterfacePages::kSize) {
            p.y += p.height;
            p.x = 0;
            p.height = 0;
        }
        if (p.y + h > InterfacePages::kSize) continue;
        page = static_cast<int>(i);
        x = p.x;
        y = p.y;
        p.x += w;
        p.height = std::max(p.height, h);
        // Pages start short and get more rows as blocks reach further down; the width is fixed, so
        // u coordinates never need mending.
        if (const int rows = InterfacePages::RowsFor(p.y + h); rows > p.rows) {
            // The page grows: its pictures' v coordinates shrink by the same
            // power of two (exactly, in floating point).
            const float shrink = static_cast<float>(p.rows) / static_cast<float>(rows);
            // Going from 256 to 512 rows halves them: a v of 0.25 becomes 0.125, the same row of
            // pixels.
            for (auto& [key, picture] : m_paged) {
                if (picture.page != page) continue;
                picture.offset.y *= shrink;
                picture.scale.y *= shrink;
            }
            if (i == 0) m_pageWhite.y *= shrink;
            p.rows = rows;
            // Tells Build that quads already laid out hold old v coordinates.
            ++m_pageEpoch;
        }
        return true;
    }
    return false;
}

// Gives a texture's place on a page, making one at the first request. Null means it has none: no
// texture, no usable pixels, too large, or no room left.
const FrameBuilder::PagedPicture* FrameBuilder::PictureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture) return nullptr;
    auto [it, isNew] = m_paged.try_emplace(texture.get());
    PagedPicture& picture = it->second;
    // A negative page records that no place was given, so a texture that failed is not tried again
    // while its owner lives.
    if (!isNew && SameOwner(picture.owner, texture)) return picture.page >= 0 ? &picture : nullptr;
    // The entry is reset before placing: should the page grow in PlaceOnPage, no leftover place
    // from an older owner may be rescaled with the rest.
    picture = PagedPicture{texture};
    const Texture& t = *texture;
    if (!HasPixels(t) || t.width > InterfacePages::kLargest || t.height > InterfacePages::kLargest) {
        return nullptr;  // drawn white, or from a texture of its own
    }
    const int m = InterfacePages::kMargin;
    int page = 0, x = 0, y = 0;
    // Room is asked for the margin on both sides, and x and y are the corner of that larger block;
    // the picture itself starts a margin further in, as the offset below allows for.
    if (!PlaceOnPage(t.width + 2 * m, t.height + 2 * m, page, x, y)) return nullptr;
    ++m_list.uploads;
    m_list.placements.push_back(PagePlacement{.page = page, .x = x, .y = y, .texture = &t});
    const float across = static_cast<float>(InterfacePages::kSize);
    // Read after placing, because placing may have just made the page taller.
    const float rows = static_cast<float>(m_pages[static_cast<std::size_t>(page)].rows);
    picture.page = page;
    picture.offset = {static_cast<float>(x + m) / across, static_cast<float>(y + m) / rows};
    picture.scale = {static_cast<float>(t.width) / across, static_cast<float>(t.height) / rows};
    return &picture;
}

// Forgets what belongs to dead owners. Dropping the weak_ptr also releases the control block it
// was holding.
void FrameBuilder::Sweep() {
    std::erase_if(m_meshes, [](const auto& entry) { return entry.second.owner.expired(); });
    std::erase_if(m_textures, [](const auto& entry) { return entry.second.owner.expired(); });
    // A picture gone from a page leaves its room unused: pages are not
    // repacked (the interface's pictures live as long as the game).
    std::erase_if(m_paged, [](const auto& entry) { return entry.second.owner.expired(); });
}

// --- Quads: the interface and text in the scene ---------------------------

void FrameBuilder::BeginRun(QuadRun::Kind kind, const Component* source, std::string_view text, int projection) {
    m_list.runs.push_back(QuadRun{.kind = kind,
                                  .source = source,
                                  .text = text,
                                  .projection = projection,
                                  .firstVertex = static_cast<uint32_t>(m_list.quadVertices.size()),
                                  .firstIndex = static_cast<uint32_t>(m_list.quadIndices.size())});
}

void FrameBuilder::EndRun(const Rect& bounds) {
    QuadRun& run = m_list.runs.back();
    // The counts are whatever was added since BeginRun noted its starting sizes.
    run.vertexCount = static_cast<uint32_t>(m_list.quadVertices.size()) - run.firstVertex;
    run.indexCount = static_cast<uint32_t>(m_list.quadIndices.size()) - run.firstIndex;
    run.bounds = bounds;
    // A widget that put nothing down is not a run.
    if (run.indexCount == 0) m_list.runs.pop_back();
}

// Adds four corners given clockwise from the top left, as two triangles.
void FrameBuilder::AddQuad(QuadTexture texture, int projection, bool sceneText, const QuadVertex (&v)[4]) {
    auto& batches = m_list.batches;
    // Only the last batch is a candidate. Joining an earlier one would draw this quad beneath
    // those put down since, and overlapping widgets would change places.
    if (batches.empty() || !(batches.back().texture == texture) || batches.back().projection != projection) {
        batches.push_back(QuadBatch{texture, static_cast<uint32_t>(m_list.quadIndices.size()), 0, projection, sceneText});
    }
    // Taken before the vertices go in: with 8 already there, the indices are 8, 9, 10 and 8, 10,
    // 11.
    const auto base = static_cast<uint32_t>(m_list.quadVertices.size());
    m_list.quadVertices.insert(m_list.quadVertices.end(), v, v + 4);
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m_list.quadIndices.push_back(base + k);
    batches.back().count += 6;
}

// Every triangle shares the first vertex: 5 points make 3 triangles and 9 indices. It batches by
// the same rule as AddQuad.
void FrameBuilder::AddTriangleFan(QuadTexture texture, int projection, const QuadVertex* v, int count) {
    if (count < 3) return;
    auto& batches = m_list.batches;
    if (batches.empty() || !(batches.back().texture == texture) || batches.back().projection != projection) {
        batches.push_back(QuadBatch{texture, static_cast<uint32_t>(m_list.quadIndices.size()), 0, projection, false});
    }
    const auto base = static_cast<uint32_t>(m_list.quadVertices.size());
    m_list.quadVertices.insert(m_list.quadVertices.end(), v, v + count);
    for (int k = 1; k + 1 < count; ++k) {
        m_list.quadIndices.push_back(base);
        m_list.quadIndices.push_back(base + static_cast<uint32_t>(k));
        m_list.quadIndices.push_back(base + static_cast<uint32_t>(k + 1));
    }
    batches.back().count += static_cast<uint32_t>(3 * (count - 2));
}

void FrameBuilder::AddImage(const Image& image, int projection) {
    if (image.color.a <= 0.0f) return;
    const Rect r = image.WorldRect();
    // An empty or inverted rectangle shows nothing, and would also divide by zero in `vertex`
    // below.
    if (r.max.x <= r.min.x || r.max.y <= r.min.y) return;
    const float fill = image.filled ? image.FillAmount() : 1.0f;
    if (fill <= 0.0f) return;
    QuadTexture texture{.page = 0};
    // Both corners sit on the same white point, so without a picture each vertex reads white and
    // the colour alone shows.
    Vector2 uvMin = m_pageWhite, uvMax = m_pageWhite;
    m_pagesRead = true;  // pictures and plain rectangles are drawn from the pages
    if (image.sprite) {
        if (const PagedPicture* picture = PictureFor(image.sprite->texture)) {
            texture.page = picture->page;
            // Sprite coordinates are fractions of the picture, the page's are fractions of the
            // page: with offset 0.25 and scale 0.5, 0.5 of the picture is 0.5 of the page.
            uvMin = picture->offset + image.sprite->uvMin * picture->scale;
            uvMax = picture->offset + image.sprite->uvMax * picture->scale;
        } else if (const TextureShape* own = ShapeOf(image.sprite->texture)) {
            // Too large for a page, or the pages are full: the picture is drawn from a texture of
            // its own, and this breaks the batch.
            texture.picture = own;
            uvMin = image.sprite->uvMin;
            uvMax = image.sprite->uvMax;
        }  // else: no pixels, drawn white
    }
    const uint32_t color = PackColor(image.color);
    // v = 0 is the picture's top row, which goes to the rectangle's top.
    const auto vertex = [&](Vector2 p) {
        const float fx = (p.x - r.min.x) / (r.max.x - r.min.x);
        const float fy = (r.max.y - p.y) / (r.max.y - r.min.y);
        // Texture coordinates follow from the point's place in the full rectangle, so a partly
        // filled image is cut off and not squeezed. The last value is 0 here and 1 for glyphs,
        // which is how both can share a batch.
        return QuadVertex{{p.x, p.y, 0}, {uvMin.x + (uvMax.x - uvMin.x) * fx, uvMin.y + (uvMax.y - uvMin.y) * fy}, color, 0};
    };
    BeginRun(QuadRun::Kind::Image, &image, {}, projection);
    // A full radial image also goes this way, as a plain quad.
    if (!image.filled || fill >= 1.0f || image.fillMethod == Image::FillMethod::Horizontal) {
        // A horizontal fill keeps the left part of the picture.
        const float right = r.min.x + (r.max.x - r.min.x) * fill;
        const QuadVertex v[4] = {vertex({r.min.x, r.max.y}), vertex({right, r.max.y}), vertex({right, r.min.y}),
                                 vertex(r.min)};
        AddQuad(texture, projection, false, v);
        EndRun(Rect{r.min, {right, r.max.y}});
        return;
    }
    // Radial: a fan from the centre, clockwise from twelve o'clock, cut along
    // the rectangle's edges (corners included) so that the full picture shows
    // at a fill of 1.
    const Vector2 c = (r.min + r.max) * 0.5f, half = (r.max - r.min) * 0.5f;
    // The arguments are x before y because the angle is counted clockwise from straight up. A
    // square gives 45 degrees, and one twice as wide as high about 63.4.
    const float cornerAngle = std::atan2(half.x, half.y);  // from twelve o'clock to the top right corner
    const float pi = 3.14159265f;
    const float corners[4] = {cornerAngle, pi - cornerAngle, pi + cornerAngle, 2 * pi - cornerAngle};
    const float end = fill * 2 * pi;
    // Where a ray from the centre at this angle leaves the rectangle: the nearer of its crossings
    // with a side edge and with the top or bottom.
    const auto boundary = [&](float angle) {
        const float dx = std::sin(angle), dy = std::cos(angle);
        // A ray almost parallel to an edge would divide by nearly zero; a huge distance lets the
        // other edge win.
        const float tx = std::fabs(dx) > 1e-6f ? half.x / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-6f ? half.y / std::fabs(dy) : 1e30f;
        const float t = std::min(tx, ty);
        return vertex({c.x + dx * t, c.y + dy * t});
    };
    // At most 7 are used: the centre, the start, four corners and the end.
    QuadVertex fan[8];
    int count = 0;
    fan[count++] = vertex(c);
    fan[count++] = boundary(0.0f);
    // For a square filled to a half the end is at 180 degrees, so the corners at 45 and 135 go in:
    // 5 points in all. The corners are in rising order, as the fan needs.
    for (float corner : corners) {
        if (corner < end) fan[count++] = boundary(corner);
    }
    fan[count++] = boundary(end);
    AddTriangleFan(texture, projection, fan, count);
    // The bounds cover the part that shows, not the whole rectangle.
    Rect bounds{{fan[0].position[0], fan[0].position[1]}, {fan[0].position[0], fan[0].position[1]}};
    for (int k = 1; k < count; ++k) {
        bounds.min = {std::min(bounds.min.x, fan[k].position[0]), std::min(bounds.min.y, fan[k].position[1])};
        bounds.max = {std::max(bounds.max.x, fan[k].position[0]), std::max(bounds.max.y, fan[k].position[1])};
    }
    EndRun(bounds);
}

// Lays out `text` line by line in a flat frame (x right, y up): the block
// centred vertically on the middle of `rect`, each line placed by `align`.
// `place` turns a point of that frame into a vertex position; with
// `pixelsPerUnit` the line starts and baselines are snapped to whole pixels.
template <typename Place>
void FrameBuilder::AddText(const Font& font, std::string_view text, float size, Color color, Text::Align align,
                           Rect rect, float pixelsPerUnit, int projection, const Component* source, bool sceneText,
                           Place place) {
    // Leaves before BeginRun, so no run is left open.
    if (text.empty() || color.a <= 0.0f || size <= 0.0f) return;
    BeginRun(sceneText ? QuadRun::Kind::SceneText : QuadRun::Kind::Text, source, text, projection);
    const uint32_t packed = PackColor(color);
    int lines = 1;
    for (char ch : text) lines += ch == '\n';
    const float lineHeight = font.LineAdvance() * size;
    // One line from ascent to descent, and a full line advance for each further line.
    const float boxHeight = (font.Ascent() - font.Descent()) * size + lineHeight * static_cast<float>(lines - 1);
    const float centreY = (rect.min.y + rect.max.y) * 0.5f;
    // With ascent 0.8, descent -0.2, size 20 and the middle at 0, the box is 20 high and the
    // baseline sits at -6, so the line spans -10 to 10.
    float baseline = centreY + boxHeight * 0.5f - font.Ascent() * size;
    // At 2 pixels a unit, 10.3 becomes 20.6, rounds to 21 and gives 10.5. Scene text passes 0 and
    // is not snapped.
    const auto snap = [&](float v) { return pixelsPerUnit > 0 ? std::round(v * pixelsPerUnit) / pixelsPerUnit : v; };
    const auto vertex = [&](float x, float y, float u, float v) {
        const Vector3 p = place(x, y);
        return QuadVertex{{p.x, p.y, p.z}, {u, v}, packed, 1};
    };
    // Starts inside out so that the first glyph sets it. If no glyph shows, EndRun discards the
    // run and these values with it.
    Rect bounds{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    int glyphs = 0;
    std::size_t start = 0;
    // Equality is let in so that an empty line after a final newline is still walked; the last
    // line sets `start` past the end and stops the loop.
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) stop = text.size();
        const std::string_view line = text.substr(start, stop - start);
        const float width = font.Width(line, size);
        float pen = align == Text::Align::Left     ? rect.min.x
                    : align == Text::Align::Right  ? rect.max.x - width
                                                   : (rect.min.x + rect.max.x - width) * 0.5f;
        // Only the start of the line is snapped. Advances between glyphs stay fractional, so the
        // line keeps its measured width.
        pen = snap(pen);
        const float y = snap(baseline);
        // Reset for each line, so the first glyph is not kerned against the end of the line above.
        int previous = -1;
        for (std::size_t i = 0; i < line.size();) {
            const int glyph = font.GlyphIndex(NextCodepoint(line, i));
            if (previous >= 0) pen += font.Kerning(previous, glyph) * size;
            previous = glyph;
            // May grow the atlas, leaving the quads already laid out with old coordinates; Build
            // sees the epoch change and lays out again.
            const GlyphAtlas::Glyph* g = m_atlas.Find(font, glyph);
            if (g && g->visible) {
                const float x0 = pen + g->left * size, x1 = pen + g->right * size;
                const float y0 = y + g->bottom * size, y1 = y + g->top * size;
                const QuadVertex v[4] = {vertex(x0, y1, g->u0, g->v0), vertex(x1, y1, g->u1, g->v0),
                                         vertex(x1, y0, g->u1, g->v1), vertex(x0, y0, g->u0, g->v1)};
                // Glyphs read the atlas only: they join whatever batch is open.
                const QuadTexture texture = m_list.batches.empty() ? QuadTexture{} : m_list.batches.back().texture;
                AddQuad(texture, projection, sceneText, v);
                ++glyphs;
                bounds.min = {std::min(bounds.min.x, x0), std::min(bounds.min.y, y0)};
                bounds.max = {std::max(bounds.max.x, x1), std::max(bounds.max.y, y1)};
            }
            // Blanks, and glyphs the atlas had no room for, still move the pen, so the rest of the
            // line stays in place.
            pen += font.Advance(glyph) * size;
        }
        baseline -= lineHeight;
        start = stop + 1;
    }
    m_list.glyphs += glyphs;
    // Set before EndRun, which may remove the run.
    m_list.runs.back().glyphs = glyphs;
    EndRun(bounds);
}

// Adds the images and texts of a canvas subtree in drawing order: an object's own components in
// turn, then its children over them. An inactive object hides its whole subtree.
void FrameBuilder::WalkCanvas(const SceneObject& object, int projection, float pixelsPerUnit) {
    if (!object.ActiveInHierarchy()) return;
    for (const auto& component : object.Components()) {
        const Component* c = component.get();
        if (!c->Enabled()) continue;
        if (auto* image = dynamic_cast<const Image*>(c)) {
            AddImage(*image, projection);
        } else if (auto* text = dynamic_cast<const Text*>(c)) {
            // With no face loaded the text is skipped, while images are still drawn.
            if (const Font* font = m_faces->Face(text->bold)) {
                AddText(*font, text->GetText(), text->fontSize * text->WorldScale(), text->color, text->align,
                        text->WorldRect(), pixelsPerUnit, projection, text, false,
                        [](float x, float y) { return Vector3{x, y, 0}; });
            }
        }
    }
    // Every nested object uses the projection and pixel scale of the canvas it hangs under.
    for (const SceneObject* child : object.Children()) WalkCanvas(*child, projection, pixelsPerUnit);
}

// Lays out all quads afresh, scene text first so that canvases cover it. It can run twice in one
// frame, so it clears each list it appends to; uploads and placements are left for Build.
void FrameBuilder::BuildQuads(const Scene& scene) {
    DrawList& list = m_list;
    list.quadVertices.clear();
    list.quadIndices.clear();
    list.batches.clear();
    list.projections.clear();
    list.runs.clear();
    list.glyphs = 0;
    // The regular face is needed because the pointer from Face(false) is used unchecked below.
    if (m_faces->regular && !m_sceneTexts.empty()) {
        // Scene text has projection 0 to itself; canvases take the numbers after it, so the two
        // kinds never land in one batch.
        list.projections.push_back(list.viewProjection);
        for (const SceneText& item : m_sceneTexts) {
            // Centred on the object, in the plane facing the camera.
            const Vector3 origin = item.position, right = m_cameraRight, up = m_cameraUp;
            // The empty rectangle puts the middle of the text block on the object's position, and
            // a pixel scale of 0 turns snapping off.
            AddText(*m_faces->Face(false), item.text->GetText(), item.text->size * item.scale, item.text->color,
                    Text::Align::Center, Rect{}, 0.0f, 0, item.text, true,
                    [&](float x, float y) { return origin + right * x + up * y; });
        }
    }
    for (const SceneObject* root : scene.Roots()) {
        if (!root->ActiveInHierarchy()) continue;
        // A canvas is looked for on root objects alone, and an object below a root is drawn as
        // part of that root's canvas.
        const Canvas* canvas = root->GetComponent<Canvas>();
        if (!canvas || !canvas->Enabled()) continue;
        const Vector2 size = canvas->SizeFor(list.framebuffer);
        // Canvas units are mapped to the whole framebuffer, one projection for each canvas, so two
        // canvases do not share a batch.
        list.projections.push_back(Ortho(size.x, size.y));
        const int projection = static_cast<int>(list.projections.size()) - 1;
        const float pixelsPerUnit = canvas->ScaleFor(list.framebuffer);
        // The walk starts at the children: an image or text on the canvas object itself is not
        // drawn.
        for (const SceneObject* child : root->Children()) WalkCanvas(*child, projection, pixelsPerUnit);
    }
}

}  // namespace engine
