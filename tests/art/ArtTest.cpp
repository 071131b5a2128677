// The generated art: meshes that a renderer can draw as they are, pictures
// that tell the tiles apart by shape, pieces that fit the course's spacing,
// scenery that merges into one draw per block, and a camera that shows the
// course running up the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "art/Animations.h"
#include "art/Art.h"
#include "art/ArtLandingDust.h"
#include "art/ArtTileLook.h"
#include "core/GameDef.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "tests/common/GameFixture.h"

namespace {

namespace art = brimlet::art;
using brimlet::GameDef;
using engine::Mesh;
using engine::SceneObject;
using engine::Vector3;

// ---- mesh checks ----

// Every way a mesh can be unfit to draw, as a list of complaints.
std::vector<std::string> MeshProblems(const Mesh& m) {
    // The count checks come first, and any complaint ends the function after them: the loops below
    // read normals with a vertex index and take the indices three at a time, so a short array or a
    // leftover pair would be read past its end.
    std::vector<std::string> p;
    const std::size_t n = m.positions.size();
    if (n == 0 || m.indices.empty()) p.push_back("empty");
    if (m.normals.size() != n) p.push_back("normals not one per vertex");
    if (m.colors.size() != n) p.push_back("colours not one per vertex");
    if (m.uvs.size() != n) p.push_back("uvs not one per vertex");
    if (m.indices.size() % 3 != 0) p.push_back("index count not a multiple of 3");
    if (!p.empty()) return p;
    // One index past the vertices returns at once, unlike the later checks: the winding loop uses
    // these indices to read positions and normals, so it may run only once every index is known to
    // be in range.
    for (uint32_t i : m.indices) {
        if (i >= n) {
            p.push_back("index " + std::to_string(i) + " past " + std::to_string(n) + " vertices");
            return p;
        }
    }
    // The checks from here on stop at their first hit, so a mesh that is wrong throughout yields
    // one line of each kind instead of thousands.
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(m.normals[i].Length() - 1.0f) > 1e-3f) {
            p.push_back("normal " + std::to_string(i) + " not unit length");
            break;
        }
    }
    for (const engine::Color& c : m.colors) {
        // Alpha is compared exactly, with no tolerance: even 0.999 is reported as not opaque.
        if (c.r < 0 || c.r > 1 || c.g < 0 || c.g > 1 || c.b < 0 || c.b > 1 || c.a != 1.0f) {
            p.push_back("colour out of range or not opaque");
            break;
        }
    }
    // Flat shading: a triangle's normal, on its last vertex, is its face's,
    // and its winding (counter-clockwise seen from the front) agrees with it.
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        // The cross product of the two edges leaving the first corner gives the face's front.
        // Corners (0,0,0), (0,0,1), (1,0,0) give edges (0,0,1) and (1,0,0), whose cross product is
        // (0,1,0): that face looks up. The 0.99 limit lets the stored normal lean about 8 degrees
        // from it; a reversed winding gives about -1.
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        const Vector3 face = Vector3::Cross(b - a, c - a).Normalized();
        if (Vector3::Dot(face, m.normals[m.indices[t + 2]]) < 0.99f) {
            p.push_back("triangle " + std::to_string(t / 3) + " wound against its normal");
            break;
        }
    }
    return p;
}

// Volume enclosed by a closed mesh, positive when its faces point outwards.
float SignedVolume(const Mesh& m) {
    // Summed in double because many small terms of both signs nearly cancel on a mesh that stands
    // far from the origin.
    double v = 0.0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        // This is the signed volume of the tetrahedron between the origin and the triangle:
        // positive when the face looks away from the origin, negative when it looks towards it. On
        // a closed mesh the parts outside it cancel, so the sum doesn't depend on where the mesh
        // stands. With a hole in the mesh the result means nothing.
        v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Edges (by rounded end positions) used by other than exactly two
// triangles, in opposite directions: holes or flipped faces.
int OpenEdges(const Mesh& m) {
    // Corners are matched by place, not by index, since neighbouring faces may hold separate
    // vertices at the same point with different normals. Rounding to a ten-thousandth absorbs
    // float noise: 0.12341 and 0.12344 both become 1234.
    const auto key = [](Vector3 p) {
        return std::tuple{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    using Key = std::tuple<long, long, long>;
    // Counts how often each edge is walked in each direction; a to b and b to a are separate
    // entries.
    std::map<std::pair<Key, Key>, int> directed;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            const Key a = key(m.positions[m.indices[t + static_cast<std::size_t>(e)]]);
            const Key b = key(m.positions[m.indices[t + static_cast<std::size_t>((e + 1) % 3)]]);
            // In a closed mesh with consistent winding, the triangle on one side of an edge walks
            // it from a to b and its neighbour walks it from b to a, so each direction ends with a
            // count of exactly one.
            ++directed[{a, b}];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        // Directed entries are counted, not edges. A lone triangle gives 3, as none of its edges
        // has a way back. One flipped face in a closed mesh also gives 3: its edges run the same
        // way as its neighbours', so three entries reach 2 and have no opposite.
        if (count != 1 || back == directed.end() || back->second != 1) ++open;
    }
    return open;
}

// Starts inside out, with min above max, so that the first point added sets both corners. If
// nothing is added it stays that way, and its widths are negative.
struct Bounds {
    Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    void Add(Vector3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// Each vertex is moved by `at` before it is added, so the box fits a rotated mesh tightly; moving
// the corners of an unrotated box would give a looser one.
Bounds MeshBounds(const Mesh& m, const engine::Matrix4& at = engine::Matrix4::Identity()) {
    Bounds b;
    for (Vector3 p : m.positions) b.Add(at.MultiplyPoint(p));
    return b;
}

// Bounds of every mesh under `root`, in `root`'s own space.
Bounds SubtreeBounds(const SceneObject& root) {
    // Going from part to world and back through the inverse of the root's matrix cancels the
    // root's own position, rotation and scale. What remains is the pose of the parts below it.
    Bounds b;
    const engine::Matrix4 toRoot = root.GetTransform().LocalToWorld().InverseAffine();
    std::vector<engine::MeshFilter*> filters;
    root.GetComponentsInChildren(filters, true);
    for (auto* f : filters) {
        // A filter may have no mesh yet; it adds nothing to the bounds.
        if (!f->sharedMesh) continue;
        const Bounds part = MeshBounds(*f->sharedMesh, toRoot * f->Object().GetTransform().LocalToWorld());
        // The part's box is already aligned to the root's axes, so its two opposite corners are
        // enough to widen the total.
        b.Add(part.min);
        b.Add(part.max);
    }
    return b;
}

// ---- the shapes of the kit ----

struct ShapeCase {
    // Also ends the generated test's name, through the last argument of the instantiation below.
    // It must therefore be unique among the cases and hold only characters GoogleTest accepts in a
    // name, so no spaces.
    const char* name;
    std::function<void(art::MeshBuilder&)> add;
    float volume;     // expected enclosed volume
    float tolerance;  // as a fraction of it
};

// An empty fixture that only carries the parameter: each ShapeCase becomes a test of its own, and
// a failure names the shape.
class ArtShapes : public ::testing::TestWithParam<ShapeCase> {};

// The order of the checks helps when reading a failure: the volume is meaningful only when the
// mesh has no open edges, so look at a complaint from the first two before trusting the third.
TEST_P(ArtShapes, AreClosedOutwardFacingAndOfTheirSize) {
    art::MeshBuilder b;
    GetParam().add(b);
    const auto mesh = b.Build(GetParam().name);
    EXPECT_EQ(MeshProblems(*mesh), std::vector<std::string>{});
    EXPECT_EQ(OpenEdges(*mesh), 0) << "holes or faces turned inside out";
    // The case's tolerance is a fraction, while EXPECT_NEAR takes an absolute margin, hence the
    // product. For FineSphere it is 4.19 * 0.05, about 0.21.
    EXPECT_NEAR(SignedVolume(*mesh), GetParam().volume, GetParam().volume * GetParam().tolerance)
        << "a negative volume means the faces point inwards";
}

// Used by the expected volumes here, by the sectors of RingAround and by the field of view in
// OnScreen.
constexpr float kPi = 3.14159265f;
// Any paint would do for the shape tests as long as MeshProblems accepts it: channels within 0 to
// 1 and an alpha of exactly 1.
const art::Paint kPlain = art::Solid(engine::Color{0.5f, 0.5f, 0.5f, 1.0f});

// Expected volumes come from the exact solids, and the tolerances cover the facets. BevelBox: 8 -
// 0.128 for the edges - 0.0067 for the corners, about 7.865. Frustum: pi * h / 3 * (R*R + R*r +
// r*r) with h 2, R 1, r 0.5, about 3.67. A 32-sided outline covers some 0.6% less than its circle,
// well inside the 2% allowed; coarse or roughened spheres need far more.
INSTANTIATE_TEST_SUITE_P(
    Kit, ArtShapes,
    ::testing::Values(
        // A 2 x 1 x 4 box less a prism of b*b/2 along each edge's uncut
        // length and five sixths of a b-cube at each corner.
        ShapeCase{"BevelBox", [](art::MeshBuilder& b) { art::AddBevelBox(b, {}, {1.0f, 0.5f, 2.0f}, 0.1f, kPlain); },
                  8.0f - 4.0f * 0.01f * (0.9f + 0.4f + 1.9f) - 8.0f * 5.0f / 6.0f * 0.001f, 1e-4f},
        ShapeCase{"BoxWithoutBevel", [](art::MeshBuilder& b) { art::AddBevelBox(b, {}, {1, 1, 1}, 0.0f, kPlain); },
                  8.0f, 1e-4f},
        ShapeCase{"Icosahedron", [](art::MeshBuilder& b) { art::AddIcosphere(b, {}, 0, kPlain); }, 2.536f, 0.01f},
        ShapeCase{"FineSphere", [](art::MeshBuilder& b) { art::AddIcosphere(b, {}, 2, kPlain); }, 4.0f / 3.0f * kPi,
                  0.05f},
        ShapeCase{"StretchedSphere",
                  [](art::MeshBuilder& b) {
                      // The scales 2, 1 and 0.5 multiply to 1, so the stretched ball still
                      // encloses the unit sphere's volume. The move and the rotation must not
                      // change it either, which also exercises SignedVolume away from the origin.
                      art::AddIcosphere(b, engine::Matrix4::TRS({1, 2, 3}, {20, 30, 0}, {2, 1, 0.5f}), 2, kPlain);
                  },
                  4.0f / 3.0f * kPi, 0.05f},
        ShapeCase{"RoughSphere", [](art::MeshBuilder& b) { art::AddIcosphere(b, {}, 1, kPlain, 0.2f, 9); },
                  4.0f / 3.0f * kPi, 0.35f},
        ShapeCase{"Frustum",
                  [](art::MeshBuilder& b) { art::AddCylinder(b, {}, 1.0f, 0.5f, 2.0f, 32, kPlain); },
                  kPi * 2.0f / 3.0f * (1.0f + 0.5f + 0.25f), 0.02f},
        ShapeCase{"ConeUp", [](art::MeshBuilder& b) { art::AddCylinder(b, {}, 1.0f, 0.0f, 3.0f, 32, kPlain); },
                  kPi, 0.02f},
        ShapeCase{"ConeDown", [](art::MeshBuilder& b) { art::AddCylinder(b, {}, 0.0f, 1.0f, 3.0f, 32, kPlain); },
                  kPi, 0.02f}),
    [](const ::testing::TestParamInfo<ShapeCase>& shape) { return std::string(shape.param.name); });

// These shapes vary with the seed, so no volume can be given in advance; only its sign is checked,
// together with the same closedness tests the plain shapes pass.
TEST(ArtKit, SceneryPiecesAreClosedAndFaceOutwardsForEverySeed) {
    const std::vector<std::pair<const char*, std::function<void(art::MeshBuilder&, uint32_t)>>> pieces{
        {"rock", [](art::MeshBuilder& b, uint32_t seed) { art::AddRock(b, {}, seed); }},
        {"tree", [](art::MeshBuilder& b, uint32_t seed) { art::AddTree(b, {}, seed); }},
        {"cloud", [](art::MeshBuilder& b, uint32_t seed) { art::AddCloud(b, {}, seed); }},
        {"island", [](art::MeshBuilder& b, uint32_t seed) { art::AddIsland(b, {}, 1.5f, seed, false); }},
    };
    for (const auto& [name, add] : pieces) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            // A fresh builder for each seed: a reused one could carry the previous piece's
            // triangles into this mesh.
            art::MeshBuilder b;
            add(b, seed);
            const auto mesh = b.Build(name);
            EXPECT_EQ(MeshProblems(*mesh), std::vector<std::string>{}) << name << " seed " << seed;
            EXPECT_EQ(OpenEdges(*mesh), 0) << name << " seed " << seed;
            EXPECT_GT(SignedVolume(*mesh), 0.0f) << name << " seed " << seed;
        }
    }
}

TEST(ArtKit, JitterIsTheSameForTheSameSeedAndStaysInRange) {
    art::Jitter a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const float x = a.Next();
        EXPECT_EQ(x, b.Next());
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 1.0f);
        // The short circuit stops reading `c` once a difference is found, so `c` falls behind `a`
        // and `b` from then on. That does no harm, as one difference is all that is asked of it.
        differs = differs || x != c.Next();
    }
    EXPECT_TRUE(differs) << "another seed gives another sequence";
    // The seed whose mixed state would be zero, where xorshift would stick:
    // 2342946167 * 2654435761 + 0x9E3779B9 wraps to 0.
    art::Jitter stuck(2342946167u);
    // The two calls may be evaluated in either order, which doesn't matter here: a generator stuck
    // on one state would return the same value twice.
    EXPECT_NE(stuck.Next(), stuck.Next());
}

TEST(ArtKit, DegenerateTrianglesAreDropped) {
    art::MeshBuilder b;
    b.Triangle({}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {});  // a line: no normal to shade with
    // Its edges (0,0,1) and (1,0,0) have the cross product (0,1,0), which is the upward normal
    // expected below.
    b.Triangle({}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {});
    const auto mesh = b.Build("t");
    // Three indices mean one triangle survived. This must be an ASSERT, because the next line
    // reads index 2.
    ASSERT_EQ(mesh->indices.size(), 3u);
    EXPECT_NEAR(mesh->normals[mesh->indices[2]].y, 1.0f, 1e-6f) << "counter-clockwise seen from above faces up";
}

// ---- the pictures ----

float AlphaAt(const engine::Texture& t, int x, int y) {
    // Rows are stored one after another with four bytes a texel, alpha last. In a picture 128
    // wide, texel (2, 1) has its alpha at (128 + 2) * 4 + 3 = 523. Nothing checks the range, so
    // callers must pass coordinates inside the picture.
    return static_cast<float>(t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) * 4 + 3]) / 255.0f;
}

// A sprite's own rectangle of its texture, as a picture of its own: the signs
// share one sheet.
engine::Texture PictureOf(const engine::Sprite& sprite) {
    const engine::Texture& sheet = *sprite.texture;
    // The uv corners times the sheet's size give texels again; 0.25 on a 512-wide sheet is 128.
    // Rounding is needed because the float product may land just under a whole number, and
    // truncating would then shift the cell by one texel.
    const int x0 = static_cast<int>(std::lround(sprite.uvMin.x * static_cast<float>(sheet.width)));
    const int y0 = static_cast<int>(std::lround(sprite.uvMin.y * static_cast<float>(sheet.height)));
    const int x1 = static_cast<int>(std::lround(sprite.uvMax.x * static_cast<float>(sheet.width)));
    const int y1 = static_cast<int>(std::lround(sprite.uvMax.y * static_cast<float>(sheet.height)));
    engine::Texture out{.name = sprite.name, .width = x1 - x0, .height = y1 - y0, .rgba = {}};
    // The right and bottom edges are exclusive, so the copy is exactly x1 - x0 by y1 - y0 texels.
    // Each row is taken as one run of bytes, since a cell's rows are not adjacent in the sheet.
    for (int y = y0; y < y1; ++y) {
        const auto row = sheet.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * sheet.width + x0) * 4;
        out.rgba.insert(out.rgba.end(), row, row + static_cast<std::ptrdiff_t>(out.width) * 4);
    }
    return out;
}

// Coverage of the picture's opaque parts (alpha over one half).
std::vector<bool> Mask(const engine::Texture& t) {
    std::vector<bool> m(static_cast<std::size_t>(t.width * t.height));
    for (int y = 0; y < t.height; ++y) {
        // Alpha is a byte over 255, so "over one half" begins at 128 (0.502); 127 gives 0.498 and
        // counts as clear.
        for (int x = 0; x < t.width; ++x) m[static_cast<std::size_t>(y * t.width + x)] = AlphaAt(t, x, y) > 0.5f;
    }
    return m;
}

// Share of the directions round the centre in which the band between radii
// r0 and r1 (in half widths) is mostly opaque: near 1 for a ring.
float RingAround(const engine::Texture& t, float r0, float r1) {
    // Splits the circle into 64 sectors and, for each, counts the band's texels and how many of
    // them are opaque. Counting sectors instead of texels keeps a thick blob on one side from
    // passing for a ring.
    constexpr int kSectors = 64;
    std::array<int, kSectors> in{}, total{};
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            // Takes the texel's centre, hence the half, and maps the picture to -1..1 both ways,
            // so the radii mean the same at any picture size.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(t.width) * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(t.height) * 2.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            if (r < r0 || r > r1) continue;
            // atan2 gives -pi to pi, which becomes 0 to 64: straight right (angle 0) is sector 32.
            // An angle of exactly pi would give 64, one past the end, and the clamp puts it in
            // sector 63.
            const int sector = std::clamp(static_cast<int>((std::atan2(v, u) + kPi) / (2.0f * kPi) * kSectors), 0, kSectors - 1);
            ++total[static_cast<std::size_t>(sector)];
            in[static_cast<std::size_t>(sector)] += AlphaAt(t, x, y) > 0.5f ? 1 : 0;
        }
    }
    int covered = 0;
    // A sector is covered once at least a third of its band is opaque: 4 texels of 12 are enough,
    // 3 are not. This leaves room for a ring thinner than the band. A sector without any texel
    // counts as uncovered, which a very small picture could cause.
    for (std::size_t k = 0; k < kSectors; ++k) covered += total[k] > 0 && in[k] * 3 >= total[k] ? 1 : 0;
    return static_cast<float>(covered) / kSectors;
}

// The order of this table is a contract with the tile, which chooses a sign by its index.
// Inserting or moving a sign breaks that link even when every picture is right.
TEST(ArtPictures, SignsComeInTheTilesTableOrderWithTheirNames) {
    const auto& signs = art::SignSprites();
    ASSERT_EQ(signs.size(), brimlet::Tile::kSignCount);
    ASSERT_EQ(art::SignNames().size(), signs.size());
    for (std::size_t i = 0; i < signs.size(); ++i) {
        ASSERT_TRUE(signs[i] && signs[i]->texture);
        EXPECT_EQ(signs[i]->name, art::SignNames()[i]);
        EXPECT_EQ(signs[i]->texture->rgba.size(),
                  static_cast<std::size_t>(signs[i]->texture->width * signs[i]->texture->height) * 4);
        // One sheet for every sign and numeral: the tiles down the course draw as one.
        EXPECT_EQ(signs[i]->texture, signs[0]->texture);
        // The cells must be square: the border test further down walks all four sides with a
        // single counter that runs over the width.
        const engine::Texture cell = PictureOf(*signs[i]);
        EXPECT_EQ(cell.width, cell.height) << signs[i]->name << " is not square on the sheet";
        EXPECT_GT(cell.width, 64) << signs[i]->name;
    }
    // The tile picks them by index: these names are what the indices mean.
    EXPECT_EQ(signs[0]->name, "sign_switch");
    EXPECT_EQ(signs[3]->name, "sign_count_3");
    EXPECT_EQ(signs[5]->name, "sign_long_3");
    EXPECT_EQ(signs[8]->name, "sign_switch_count_3");
    EXPECT_EQ(signs[10]->name, "sign_switch_long_3");
}

TEST(ArtPictures, EverySignHasItsOwnShapeNotOnlyItsOwnColour) {
    // Compares opacity masks only, so two signs that differ just in colour fail: each must be
    // recognisable by outline.
    const auto& signs = art::SignSprites();
    std::vector<std::vector<bool>> masks;
    // A count's numeral is a picture of its own over the sign: the two together are what tells it apart.
    for (const auto& s : signs) {
        masks.push_back(Mask(PictureOf(*s)));
        // Signs without a count get a null numeral and are judged on their own mask.
        if (const auto numeral = art::NumeralFor(s)) {
            EXPECT_EQ(numeral->texture, s->texture) << "a numeral shares its sign's sheet";
            const std::vector<bool> more = Mask(PictureOf(*numeral));
            // The two masks are merged texel by texel, so sign and numeral must have cells of the
            // same size.
            ASSERT_EQ(more.size(), masks.back().size());
            for (std::size_t k = 0; k < more.size(); ++k) masks.back()[k] = masks.back()[k] || more[k];
        }
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const auto covered = std::count(masks[i].begin(), masks[i].end(), true);
        // At least about 5% of the cell must be covered. For a 128 x 128 cell, with 16384 texels,
        // that means more than 819.
        EXPECT_GT(covered, static_cast<long>(masks[i].size() / 20)) << signs[i]->name << " is nearly empty";
        // Starting at i + 1 compares each pair once and never a sign with itself.
        for (std::size_t j = i + 1; j < masks.size(); ++j) {
            ASSERT_EQ(masks[i].size(), masks[j].size());
            long differ = 0;
            for (std::size_t k = 0; k < masks[i].size(); ++k) differ += masks[i][k] != masks[j][k] ? 1 : 0;
            // Over 1% of the texels must differ: more than 163 in a 128 x 128 cell. Smaller
            // differences would be lost at the size a tile has on the screen.
            EXPECT_GT(differ, static_cast<long>(masks[i].size() / 100))
                << signs[i]->name << " and " << signs[j]->name << " have nearly the same outline";
        }
    }
}

TEST(ArtPictures, SwitchSignsCarryTheRingAndNoOtherSignDoes) {
    const auto& signs = art::SignSprites();
    for (std::size_t i = 0; i < signs.size(); ++i) {
        // Follows the table's order: index 0 is the plain switch, and the combined switch signs
        // start at 6, after the plain counts and long hops.
        const bool isSwitch = i == 0 || i >= 6;
        // The plain switch mark's smaller ring or the larger one round a count or a hop.
        const engine::Texture cell = PictureOf(*signs[i]);
        // The larger share of the two bands is used, so a sign passes with either ring. The limits
        // below leave a gap from 0.4 to 0.7: a sign that lands in it fails whichever kind it is.
        const float ring = std::max(RingAround(cell, 0.55f, 0.65f), RingAround(cell, 0.68f, 0.80f));
        if (isSwitch) {
            EXPECT_GT(ring, 0.7f) << signs[i]->name << " should read as a switch by its ring";
        } else {
            EXPECT_LT(ring, 0.4f) << signs[i]->name << " should not look like a switch";
        }
    }
}

TEST(ArtPictures, NoSignIsCutOffAtThePicturesEdgeAndTheSheetIsClearBetweenThem) {
    // A copy of the sign list, so that the numerals can be appended without touching the shared
    // table. They must be included because they lie on the same sheet.
    std::vector<std::shared_ptr<const engine::Sprite>> all = art::SignSprites();
    all.insert(all.end(), art::NumeralSprites().begin(), art::NumeralSprites().end());
    const engine::Texture& sheet = *all.front()->texture;
    // One flag per texel of the sheet, used twice: a flag already set while marking a cell reveals
    // an overlap, and the flags still unset afterwards are the space between the cells.
    std::vector<bool> inCell(static_cast<std::size_t>(sheet.width * sheet.height));
    for (const auto& s : all) {
        const engine::Texture t = PictureOf(*s);
        float edge = 0.0f;
        for (int k = 0; k < t.width; ++k) {
            // Gathers the highest alpha on the top, bottom, left and right sides in one pass.
            edge = std::max({edge, AlphaAt(t, k, 0), AlphaAt(t, k, t.height - 1), AlphaAt(t, 0, k),
                             AlphaAt(t, t.width - 1, k)});
        }
        // A faint trace from smoothing is tolerated: alpha bytes up to 25 pass, 26 fails.
        EXPECT_LT(edge, 0.1f) << s->name << " touches its border";
        const int x0 = static_cast<int>(std::lround(s->uvMin.x * static_cast<float>(sheet.width)));
        const int y0 = static_cast<int>(std::lround(s->uvMin.y * static_cast<float>(sheet.height)));
        for (int y = y0; y < y0 + t.height; ++y) {
            for (int x = x0; x < x0 + t.width; ++x) {
                EXPECT_FALSE(inCell[static_cast<std::size_t>(y * sheet.width + x)]) << s->name << " overlaps another cell";
                inCell[static_cast<std::size_t>(y * sheet.width + x)] = true;
            }
        }
    }
    // Between the cells the sheet is clear, so a filtered copy never picks up a neighbour.
    int painted = 0;
    for (int y = 0; y < sheet.height; ++y) {
        // Stricter than the border check: outside the cells even an alpha of 1 out of 255 counts
        // as painted.
        for (int x = 0; x < sheet.width; ++x) painted += !inCell[static_cast<std::size_t>(y * sheet.width + x)] && AlphaAt(sheet, x, y) > 0.0f;
    }
    EXPECT_EQ(painted, 0);
}

TEST(ArtPictures, SurfacesComeInTableOrderDifferAndKeepAPlainRimForTheSides) {
    const auto& surfaces = art::SurfaceTextures();
    ASSERT_EQ(surfaces.size(), brimlet::Tile::kSurfaceCount);
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        const engine::Texture& t = *surfaces[i];
        EXPECT_EQ(t.name, art::SurfaceNames()[i]);
        // Must stop the test on failure, since the rim check below reads the bytes at offsets
        // worked out from width and height.
        ASSERT_EQ(t.rgba.size(), static_cast<std::size_t>(t.width * t.height) * 4);
        // The slab's sides are mapped onto the outermost texels: they must be plain white and opaque.
        for (int k = 0; k < t.width; ++k) {
            // One counter covers all four sides, which relies on the surface pictures being
            // square.
            for (auto [x, y] : {std::pair{k, 0}, std::pair{k, t.height - 1}, std::pair{0, k}, std::pair{t.width - 1, k}}) {
                const uint8_t* px = &t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) * 4];
                // An ASSERT, so the first bad texel ends the test instead of printing a failure
                // for the whole rim.
                ASSERT_TRUE(px[0] == 255 && px[1] == 255 && px[2] == 255 && px[3] == 255)
                    << t.name << " rim texel " << x << "," << y;
            }
        }
        // Looking back at the earlier surfaces only covers each pair once. Every byte is compared,
        // so a change of colour alone is enough here, unlike with the signs.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(t.rgba, surfaces[j]->rgba) << t.name << " looks the same as " << surfaces[j]->name;
        }
    }
}

TEST(ArtPictures, TheShadowIsSoftAndRound) {
    const engine::Texture& t = *art::ShadowSprite()->texture;
    EXPECT_GT(AlphaAt(t, t.width / 2, t.height / 2), 0.9f);
    EXPECT_EQ(AlphaAt(t, 0, 0), 0.0f);
    EXPECT_EQ(AlphaAt(t, t.width - 1, t.height / 2), 0.0f);
    // Soft: part way out it is neither full nor clear.
    const float mid = AlphaAt(t, t.width / 2 + t.width * 3 / 10, t.height / 2);
    EXPECT_GT(mid, 0.05f);
    EXPECT_LT(mid, 0.9f);
    // Round: the same at the same distance along a diagonal and an axis.
    const int d = t.width * 3 / 10;
    // Dividing by the square root of 2 gives the step along x and y that lies at the same distance
    // on the diagonal. With a width of 64, d is 19 and the step is 13, a distance of 18.4; the
    // tolerance below absorbs that rounding.
    const int diag = static_cast<int>(std::lround(static_cast<float>(d) / std::sqrt(2.0f)));
    EXPECT_NEAR(AlphaAt(t, t.width / 2 + d, t.height / 2), AlphaAt(t, t.width / 2 + diag, t.height / 2 + diag), 0.06f);
}

// ---- the dressed scene ----

class ArtScene : public gamefixture::GameFixture {
protected:
    // Looks at the scene's root objects only, not their children, and returns null when no name
    // matches, so callers must check the result before using it.
    SceneObject* Find(const char* name) {
        for (SceneObject* r : engine->GetScene().Roots()) {
            if (r->Name() == name) return r;
        }
        return nullptr;
    }
};

TEST_F(ArtScene, EveryMeshInTheSceneIsFitToDraw) {
    std::set<const Mesh*> seen;
    for (SceneObject* root : engine->GetScene().Roots()) {
        std::vector<engine::MeshFilter*> filters;
        root->GetComponentsInChildren(filters, true);
        for (auto* f : filters) {
            ASSERT_TRUE(f->sharedMesh) << f->Object().Name();
            // Many objects share a mesh; it is checked the first time its address turns up and
            // skipped after that.
            if (!seen.insert(f->sharedMesh.get()).second) continue;
            EXPECT_EQ(MeshProblems(*f->sharedMesh), std::vector<std::string>{})
                << f->sharedMesh->name << " on " << f->Object().Name();
        }
    }
    // Keeps the test from passing on a scene that is nearly empty, where the loops above would
    // have little to check.
    EXPECT_GT(seen.size(), 10u);
}

TEST_F(ArtScene, TilesFitTheirSpacingWithAGapAndTheCharacterStandsOnTheirTop) {
    const Mesh& slab = *art::TileMesh();
    const Bounds b = MeshBounds(slab);
    const float gap = 0.1f;  // world units of sky between neighbours
    // The lanes lie TILE_HALF either side of the middle, so their centres are 2 * TILE_HALF apart,
    // and a slab narrower than that by `gap` leaves at least `gap` between two tiles. Along z, the
    // rows are TILE_SIZE apart and the same reasoning holds.
    EXPECT_LE(b.max.x - b.min.x, 2.0f * GameDef::TILE_HALF - gap) << "tiles of a row's two lanes would touch";
    EXPECT_LE(b.max.z - b.min.z, GameDef::TILE_SIZE - gap) << "tiles of neighbouring rows would touch";
    EXPECT_NEAR(b.max.x, -b.min.x, 1e-5f);
    EXPECT_NEAR(b.max.z, -b.min.z, 1e-5f) << "centred on the tile's position";
    EXPECT_NEAR(b.max.y, 0.0f, 1e-5f) << "the top is where the character lands";
    EXPECT_EQ(OpenEdges(slab), 0);

    // The laid tiles: the slab, and the sign lying just above it, inside its top.
    brimlet::Tile* tile = Tiles().TileAt(0);
    ASSERT_NE(tile, nullptr);
    auto* filter = tile->Object().GetComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh);
    SceneObject* sign = tile->Object().FindChild("Sign");
    ASSERT_NE(sign, nullptr);
    const auto* sprite = sign->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    // The sign must lie strictly above the slab: at equal height the two surfaces would compete
    // for the same depth and flicker.
    EXPECT_GT(sign->GetTransform().LocalPosition().y, b.max.y);
    EXPECT_LT(sign->GetTransform().LocalPosition().y, 0.02f) << "floats visibly above the tile";
    EXPECT_LE(sprite->size.x, b.max.x - b.min.x);
    // The sign's own height runs along the course because it lies flat, so its y size is measured
    // against the slab's z extent.
    EXPECT_LE(sprite->size.y, b.max.z - b.min.z);
}

TEST_F(ArtScene, TheStartingIslandEndsBeforeTheFirstRowAndIsLevelWithTheCourse) {
    SceneObject* starting = Find("Starting");
    ASSERT_NE(starting, nullptr);
    const Bounds b = SubtreeBounds(*starting);
    // The first row is centred at one TILE_SIZE, and the slab's min.z is negative, so the sum is
    // the edge of that row nearest to the start.
    const float firstRowNearEdge = GameDef::TILE_SIZE + MeshBounds(*art::TileMesh()).min.z;
    EXPECT_LT(b.max.z, firstRowNearEdge) << "the platform would run into the first tile";
    EXPECT_GT(b.max.x, GameDef::TILE_HALF) << "it should reach under both lanes";
    EXPECT_LT(b.min.x, -GameDef::TILE_HALF);
    EXPECT_LT(b.min.y, -0.2f);
}

TEST(ArtCharacter, IsBuiltInItsRestPoseForTheAnimationsToMove) {
    // Builds an engine of its own instead of using the ArtScene fixture, because the scene has to
    // be examined before any frame is stepped.
    engine::Engine eng;
    eng.GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
    gamefixture::RegisterGameScenes(eng);
    eng.LoadScene(brimlet::kGameScene);  // built, no frame played yet
    SceneObject* player = eng.GetScene().FindWithTag(brimlet::kPlayerTag);
    ASSERT_NE(player, nullptr);
    SceneObject* model = player->FindChild("Model");
    ASSERT_NE(model, nullptr);
    // Exact comparisons are right here: these are values set when the model is built, not the
    // result of an animation.
    EXPECT_EQ(model->GetTransform().LocalPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(model->GetTransform().LocalEulerAngles(), (Vector3{0, 0, 0}));
    EXPECT_EQ(model->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
    for (const char* part : {"Body", "Eyes", "Feet"}) EXPECT_NE(model->FindChild(part), nullptr) << part;
}

TEST_F(ArtScene, TheCharacterStandsOnItsFeetWithItsShadowFlat) {
    SceneObject& player = Player().Object();
    SceneObject* model = player.FindChild("Model");
    ASSERT_NE(model, nullptr);

    // Measured without whatever pose the animation holds.
    const Bounds b = SubtreeBounds(*model);
    EXPECT_NEAR(b.min.y, 0.0f, 0.02f) << "feet on the ground";
    EXPECT_GT(b.max.y, 0.4f);
    EXPECT_LT(b.max.y, 0.6f) << "about half a unit tall";
    EXPECT_LT(b.max.x - b.min.x, 2.0f * GameDef::TILE_HALF * 0.6f) << "fits well inside a tile";

    SceneObject* shadow = player.FindChild("Shadow");
    ASSERT_NE(shadow, nullptr);
    // A sprite stands upright in its x-y plane; a quarter turn about x lays it down.
    EXPECT_EQ(shadow->GetTransform().LocalEulerAngles().x, 90.0f) << "lying on the ground";
    const auto* sprite = shadow->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sprite && sprite->sprite);
    EXPECT_GT(sprite->color.a, 0.0f);
    EXPECT_LT(sprite->color.a, 0.6f) << "a soft shade, not a hole";
}

TEST_F(ArtScene, EachBlockIsOneMaterialAndBecomesOneDrawAtItsFirstFrame) {
    SceneObject* stage = Find("Stage");
    ASSERT_NE(stage, nullptr);
    std::set<std::string> kinds;
    // Counts only children that have something to draw, so the light under the stage is left out
    // and the total can be compared with BLOCK_MAX.
    int blocks = 0;
    for (SceneObject* block : stage->Children()) {
        std::vector<engine::MeshRenderer*> all;
        block->GetComponentsInChildren(all, true);
        if (all.empty()) continue;  // the light
        ++blocks;
        kinds.insert(block->Name());
        for (auto* r : all) {
            ASSERT_TRUE(r->sharedMaterial);
            // Merging into one draw is possible only if the whole block uses one material object,
            // so the pointers are compared, not the materials' contents.
            EXPECT_EQ(r->sharedMaterial, all.front()->sharedMaterial) << block->Name() << " part " << r->Object().Name();
        }
        // This second query passes false where the first passed true, which leaves out inactive
        // parts. What remains should be the single renderer of the merged mesh.
        std::vector<engine::MeshRenderer*> drawn;
        block->GetComponentsInChildren(drawn, false);
        EXPECT_EQ(drawn.size(), 1u) << block->Name() << " should be drawn as one merged mesh";
    }
    EXPECT_EQ(blocks, GameDef::BLOCK_MAX);
    // Blocks are told apart by name, so this asks for at least three different kinds among them.
    EXPECT_GE(kinds.size(), 3u);
}

TEST_F(ArtScene, SceneryStaysClearOfTheCourseAndWithinItsBlock) {
    SceneObject* stage = Find("Stage");
    ASSERT_NE(stage, nullptr);
    for (SceneObject* block : stage->Children()) {
        std::vector<engine::MeshFilter*> filters;
        block->GetComponentsInChildren(filters, true);
        // Positions are taken relative to the block, so the limits hold wherever the block happens
        // to stand along the course at this moment.
        const engine::Matrix4 toBlock = block->GetTransform().LocalToWorld().InverseAffine();
        for (auto* f : filters) {
            if (!f->sharedMesh || f->Object().Name() == block->Name()) continue;  // the merge repeats its parts
            const engine::Matrix4 at = toBlock * f->Object().GetTransform().LocalToWorld();
            // Every vertex is tested instead of the part's bounding box, because the box of a wide
            // or slanted part could cross the lanes while the part itself stays clear.
            for (Vector3 p : f->sharedMesh->positions) {
                const Vector3 q = at.MultiplyPoint(p);
                // The lanes, the character's hops over them and the falls beside them.
                ASSERT_FALSE(std::abs(q.x) < 1.4f && q.y > -1.4f)
                    << block->Name() << " part " << f->Object().Name() << " reaches the course at " << q.x << ","
                    << q.y << "," << q.z;
                // A block is moved on when the character is a block length past its
                // start: its last stretch is then under the bottom of the screen.
                ASSERT_GE(q.z, -1.0f) << block->Name() << " part " << f->Object().Name();
                ASSERT_LE(q.z, GameDef::BLOCK_SIZE - 2.0f)
                    << block->Name() << " part " << f->Object().Name() << " would vanish in view";
            }
        }
    }
}

// Where a world point lands on the screen, -1..1 each way (x right, y up),
// seen by the scene's camera: it looks along its +z with +y up.
engine::Vector2 OnScreen(const SceneObject& camera, const engine::Camera& lens, Vector3 p, float aspect) {
    // Brings the point into the camera's space, where z is the distance ahead. The division below
    // needs that distance to be positive; a point behind the camera would come out mirrored.
    const Vector3 v = camera.GetTransform().LocalToWorld().InverseAffine().MultiplyPoint(p);
    // The field of view is the full vertical angle in degrees, so pi / 360 turns it into half the
    // angle in radians. At 60 degrees t is 0.577: a point 10 ahead and 5.77 up lands at y = 1, the
    // top edge.
    const float t = std::tan(lens.fieldOfView * kPi / 360.0f);
    return {v.x / (v.z * t * aspect), v.y / (v.z * t)};
}

TEST_F(ArtScene, TheCourseRunsUpTheScreenWithTheCharacterInTheLowerThird) {
    SceneObject* cameraObject = Find("Camera");
    ASSERT_NE(cameraObject, nullptr);
    const auto* lens = cameraObject->GetComponent<engine::Camera>();
    ASSERT_NE(lens, nullptr);
    // Width over height of a portrait screen. A narrower one would push the lanes closer to the
    // sides, so the x limits below hold for this shape.
    const float aspect = 9.0f / 16.0f;
    const engine::Vector2 character = OnScreen(*cameraObject, *lens, {0, 0.25f, 0}, aspect);
    // The screen runs from -1 to 1, a height of 2, so its lower third ends at -1 + 2/3 = -1/3. The
    // second limit keeps the character off the bottom edge.
    EXPECT_LT(character.y, -1.0f / 3.0f);
    EXPECT_GT(character.y, -0.85f);
    EXPECT_LT(std::abs(character.x), 0.25f);
    // Starting from the character's own height makes the first row prove that it is above the
    // character; each later row is then compared with the one before it.
    float lastY = character.y;
    for (int row = 1; row <= GameDef::TILE_COUNT - 1; ++row) {
        const float z = static_cast<float>(row) * GameDef::TILE_SIZE;
        const engine::Vector2 left = OnScreen(*cameraObject, *lens, {-GameDef::TILE_HALF, 0, z}, aspect);
        const engine::Vector2 right = OnScreen(*cameraObject, *lens, {GameDef::TILE_HALF, 0, z}, aspect);
        EXPECT_LT(left.x, right.x) << "row " << row << ": the left lane is on the left";
        EXPECT_GT(std::min(left.x, right.x), -1.0f) << "row " << row;
        EXPECT_LT(std::max(left.x, right.x), 1.0f) << "row " << row;
        // The camera may look at the course slightly from one side, which puts the two lanes at
        // different heights, so a row is judged by their average.
        const float y = (left.y + right.y) * 0.5f;
        EXPECT_GT(y, lastY) << "row " << row << " is not above the one before";
        lastY = y;
    }
    // After the loop, lastY holds the farthest row's height.
    EXPECT_GT(lastY, 0.5f) << "the course reaches into the top half";
}

TEST_F(ArtScene, TheSunIsAChildOfTheStageShiningDownFromTheUpperLeft) {
    SceneObject* stage = Find("Stage");
    ASSERT_NE(stage, nullptr);
    SceneObject* sun = stage->FindChild("Light");
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(sun->GetComponent<engine::Light>(), nullptr);
    // The light shines along its +z, so this is the direction its rays travel. A negative y means
    // they go down; a positive x means they go right, and so come from the left. For an unscaled
    // light, y below -0.5 puts the sun more than 30 degrees above the horizon.
    const Vector3 d = sun->GetTransform().LocalToWorld().MultiplyVector({0, 0, 1});
    EXPECT_LT(d.y, -0.5f) << "from above";
    EXPECT_GT(d.x, 0.2f) << "from the left";
}

// A course of one pattern everywhere, to see how its tiles are dressed.
class ArtTileLooks : public gamefixture::GameFixture, public ::testing::WithParamInterface<int> {
protected:
    void PrepareContent(engine::Resources& resources) override {
        // The test's parameter goes in as the course's effect, and the tests cast the same number
        // back to an EFFECT, so the laid tiles and the expectations can't drift apart.
        gamefixture::PutCourse(resources, gamefixture::OneGroup(0, GetParam()));
    }
};

TEST_P(ArtTileLooks, GlassIsTintedWhileTheTileKeepsItsOwnOpacity) {
    const auto effect = static_cast<brimlet::EFFECT>(GetParam());
    const bool glass = effect == brimlet::EFFECT::No003;
    // What the tile sets when laid: glass is see-through, hidden tiles start unseen.
    const float opacity = glass ? 0.6f : effect == brimlet::EFFECT::No001 ? 0.0f : 1.0f;
    // Every tile is checked, not just one, because each carries its own material and look.
    for (int i = 0; i < GameDef::TILE_COUNT - 1; ++i) {
        brimlet::Tile* tile = Tiles().TileAt(i);
        ASSERT_NE(tile, nullptr);
        auto* renderer = tile->Object().GetComponent<engine::MeshRenderer>();
        auto* filter = tile->Object().GetComponent<engine::MeshFilter>();
        ASSERT_TRUE(renderer && renderer->sharedMaterial && filter);
        const engine::Color c = renderer->sharedMaterial->color;
        const engine::Color expected = glass ? art::palette::Glass : engine::Color{1, 1, 1, 1};
        // The alpha is replaced by 1 here, so this line judges the tint alone; opacity belongs to
        // the tile and has its own check next.
        EXPECT_EQ((engine::Color{c.r, c.g, c.b, 1}), expected) << "tile " << i;
        EXPECT_FLOAT_EQ(c.a, opacity) << "tile " << i << ": the tile alone decides how opaque it is";
        // Compares mesh pointers: ordinary tiles share the one slab, and glass tiles must show
        // some other mesh.
        EXPECT_EQ(filter->sharedMesh == art::TileMesh(), !glass) << "tile " << i;
        EXPECT_EQ(tile->Object().GetComponent<brimlet::TileLook>()->ShowsGlass(), glass);
    }
    // Every tile has a material of its own: tinting one leaves the others alone.
    EXPECT_NE(Tiles().TileAt(0)->Object().GetComponent<engine::MeshRenderer>()->sharedMaterial,
              Tiles().TileAt(1)->Object().GetComponent<engine::MeshRenderer>()->sharedMaterial);
}

// A tile laid again while shown (it is never hidden in between) takes the new
// pattern's look in that frame, however long its look had nothing to do (and
// rested from its late update meanwhile).
TEST_P(ArtTileLooks, ATileLaidAgainWhileShownTakesTheNewLookInThatFrame) {
    const bool glass = static_cast<brimlet::EFFECT>(GetParam()) == brimlet::EFFECT::No003;
    brimlet::Tile* tile = Tiles().TileAt(2);
    ASSERT_NE(tile, nullptr);
    auto* look = tile->Object().GetComponent<brimlet::TileLook>();
    // Gives a look with nothing to do time to go to rest, so the change of pattern below has to
    // wake it.
    Frames(30);
    ASSERT_EQ(look->ShowsGlass(), glass);
    // Meanwhile the look rests, unless the tile's animation may fade its sign.
    const auto effect = static_cast<brimlet::EFFECT>(GetParam());
    // Glass and effect No001 are the two cases in which the look is expected to stay awake.
    const bool animated = glass || effect == brimlet::EFFECT::No001;
    EXPECT_EQ(look->LateUpdating(), animated);
    // Works on a copy and changes the effect alone, so the look has nothing but the effect to
    // react to. Glass becomes No000, and any other effect becomes glass.
    brimlet::Pattern other = tile->GetPattern();
    other.effect = glass ? brimlet::EFFECT::No000 : brimlet::EFFECT::No003;
    tile->SetPattern(other);
    Frames(1);
    EXPECT_EQ(look->ShowsGlass(), !glass);
    // Tile 3 was never changed and the course uses one pattern everywhere, so its pattern brings
    // the original effect back. This tests the switch in the other direction as well.
    tile->SetPattern(Tiles().TileAt(3)->GetPattern());
    Frames(1);
    EXPECT_EQ(look->ShowsGlass(), glass);
}

// Runs both tests for all five effects. No name function is given, so GoogleTest numbers the
// cases, and here the position in the list decides that number.
INSTANTIATE_TEST_SUITE_P(Effects, ArtTileLooks,
                         ::testing::Values(static_cast<int>(brimlet::EFFECT::No000), static_cast<int>(brimlet::EFFECT::No001),
                                           static_cast<int>(brimlet::EFFECT::No002), static_cast<int>(brimlet::EFFECT::No003),
                                           static_cast<int>(brimlet::EFFECT::No004)));

}  // namespace

namespace {

// The dust a landing raises, on the real scene.
class ArtLandingDust : public gamefixture::GameFixture {
protected:
    // Looked up afresh on each call; gives null if either object is missing, which the first test
    // checks before it uses the result.
    SceneObject* Puff() {
        SceneObject* dust = Player().Object().FindChild("Dust");
        return dust ? dust->FindChild("Puff") : nullptr;
    }
    // Depends on the manager's next lane, which changes as the character moves on, so it must be
    // called just before the hop it is meant for.
    brimlet::RnL WrongLane() {
        const brimlet::RnL lane = Manager().NextLane();
        return lane == brimlet::RnL::Left ? brimlet::RnL::Right : brimlet::RnL::Left;
    }
};

TEST_F(ArtLandingDust, RisesWhereTheCharacterLandsStaysThereAndSettles) {
    ASSERT_NE(Puff(), nullptr);
    EXPECT_FALSE(Puff()->ActiveSelf()) << "no dust before the first hop";
    StartRun();
    DismissHint();
    EXPECT_FALSE(Puff()->ActiveSelf());
    HopRight();
    ASSERT_EQ(Player().GetState(), brimlet::State::Stop);
    ASSERT_TRUE(Puff()->ActiveSelf()) << "the landing raises dust";
    // Kept as copies, so the later checks compare with the place of this landing after the
    // character has left it.
    const Vector3 spot = Player().GetTransform().Position();
    const Vector3 at = Puff()->GetTransform().Position();
    EXPECT_FLOAT_EQ(at.x, spot.x);
    EXPECT_FLOAT_EQ(at.z, spot.z);
    EXPECT_NEAR(at.y, 0.0f, 0.05f) << "on the course";
    // The size at the moment of landing serves as the reference twice: the dust must have grown
    // during the next hop and be back at exactly this size at the next landing.
    const float firstSize = Puff()->GetTransform().LocalScale().x;

    // Hopping on at once: the dust stays on the tile left behind, spreading and fading.
    Tap(NextTile()->GetRnL());
    Frames(8);
    // The frames just stepped must end while the character is still in the air; otherwise a second
    // landing would already have restarted the dust, and the checks below would measure that one.
    ASSERT_EQ(Player().GetState(), brimlet::State::Move);
    ASSERT_TRUE(Puff()->ActiveSelf());
    // The dust hangs below the player object, so it would travel with the character unless its
    // world position were held in place. An unchanged z shows that it is.
    EXPECT_FLOAT_EQ(Puff()->GetTransform().Position().z, spot.z);
    EXPECT_GT(Puff()->GetTransform().LocalScale().x, firstSize);
    const auto* renderer = Puff()->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->sharedMaterial);
    // The fade must have begun but not finished: still visible, yet fainter than 0.9.
    EXPECT_LT(renderer->sharedMaterial->color.a, 0.9f);
    EXPECT_GT(renderer->sharedMaterial->color.a, 0.0f);

    // The next landing raises it anew there; standing still, it settles.
    ASSERT_TRUE(RunUntil([&] { return Player().GetState() != brimlet::State::Move; }, 2.0f));
    ASSERT_EQ(Player().GetState(), brimlet::State::Stop);
    EXPECT_FLOAT_EQ(Puff()->GetTransform().Position().z, Player().GetTransform().Position().z);
    EXPECT_FLOAT_EQ(Puff()->GetTransform().LocalScale().x, firstSize);
    Seconds(0.5f);
    // The object is switched off, not merely transparent, so settled dust costs no draw.
    EXPECT_FALSE(Puff()->ActiveSelf()) << "gone within half a second";
    const auto* dust = Player().Object().FindChild("Dust")->GetComponent<brimlet::LandingDust>();
    EXPECT_FALSE(dust->LateUpdating()) << "settled, it rests until the character's state changes";
    HopTo(NextTile()->GetRnL());
    EXPECT_TRUE(Puff()->ActiveSelf()) << "woken by the hop, it plays at the landing";
}

TEST_F(ArtLandingDust, AWrongLandingRaisesNone) {
    StartRun();
    DismissHint();
    HopTo(WrongLane());
    // Confirms that the hop really failed; otherwise the missing dust would prove nothing.
    EXPECT_NE(Player().GetState(), brimlet::State::Stop);
    EXPECT_FALSE(Puff()->ActiveSelf());
}

}  // namespace

// The stage's light turns between the two poses; the first must be where the scene puts it.
TEST(ArtLight, TheDayPoseOfTheLightTurnIsTheSceneLightsOwn) {
    // Both constants must be changed together: if they differed, the light would jump when its
    // turn begins.
    EXPECT_EQ(brimlet::animations::kDayLight, brimlet::art::kLightEuler);
}
