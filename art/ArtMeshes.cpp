// The mesh kit: flat-shaded triangles with vertex colours, and the shapes the
// game's models are made of (bevelled boxes, icospheres, frustums, discs,
// and the rocks, trees, clouds and islands of the scenery).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "art/Art.h"
#include "engine/Mesh.h"

namespace brimlet::art {

namespace {

// Builds low-poly meshes by appending coloured triangles to a MeshBuilder and then handing the
// result out as one mesh. The scenery functions choose sizes and paints and call the basic shapes.
// Those work out corners in their own space and send each face through AddFacing, which fixes its
// winding and colour, and MeshBuilder::Triangle then places it with the matrix. Calls on one
// builder add up until Build takes the mesh and empties it. Randomness comes from Jitter streams
// started from the caller's seed, so the order of draws decides the look: adding or moving one
// changes everything drawn after it.
constexpr float kPi = 3.14159265358979323846f;

// Faces whose area is below this are dropped: they have no normal to shade with.
constexpr float kMinDoubleArea = 1e-9f;

// Picks the colour from the height of the unit normal, then varies its brightness. With topFrom
// 0.55, a normal.y of 0.6 gives top, 0.4 the half mix and 0.1 side, with the same bands mirrored
// below. If topFrom is 0.25 or less, the half mixes are never reached.
Color FaceColor(const Paint& paint, Vector3 normal, uint32_t face) {
    Color c = paint.side;
    if (normal.y > paint.topFrom) {
        c = paint.top;
    } else if (normal.y > 0.25f) {
        c = Mix(paint.top, paint.side, 0.5f);
    } else if (normal.y < -paint.topFrom) {
        c = paint.bottom;
    } else if (normal.y < -0.25f) {
        c = Mix(paint.side, paint.bottom, 0.5f);
    }
    if (paint.variation > 0.0f) {
        // Seeding from both paint and face number gives a face the same shade on each rebuild,
        // whatever was drawn before it. A variation of 0.06 scales brightness by 0.94 up to just
        // under 1.06.
        Jitter j(paint.seed * 7919u + face * 104729u);
        c = Scale(c, 1.0f + paint.variation * (2.0f * j.Next() - 1.0f));
    }
    return c;
}

// Adds a triangle of a closed shape, turning it so that its front faces
// `outward` (a direction in the shape's own space).
void AddFacing(MeshBuilder& b, const Matrix4& at, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 outward,
               const Paint& paint, uint32_t face, Vector2 u0 = {}, Vector2 u1 = {}, Vector2 u2 = {}) {
    Vector3 n = Vector3::Cross(p1 - p0, p2 - p0);
    // Callers may list corners in either winding because this test settles it. The texture
    // coordinates must be swapped along with their points, and n turned too, or a top face could
    // take the bottom colour.
    if (Vector3::Dot(n, outward) < 0.0f) {
        std::swap(p1, p2);
        std::swap(u1, u2);
        n = -n;
    }
    // The colour uses the normal before `at` is applied, so a tilted model keeps its paint on the
    // same faces. The normal stored for lighting is worked out afresh in Triangle, after the
    // transform.
    b.Triangle(at, p0, p1, p2, FaceColor(paint, n.Normalized(), face), u0, u1, u2);
}

Vector3 Centroid(Vector3 a, Vector3 b, Vector3 c) { return (a + b + c) / 3.0f; }

}  // namespace

// ---- colours ----

Color Mix(Color a, Color b, float t) {
    // t is not clamped: 0 gives a, 1 gives b, and values outside that range overshoot. Alpha is
    // blended as well.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Scale(Color c, float brightness) {
    // Clamping keeps a brightened colour within 0 to 1. Alpha is left alone, so shading never
    // changes transparency.
    return {std::clamp(c.r * brightness, 0.0f, 1.0f), std::clamp(c.g * brightness, 0.0f, 1.0f),
            std::clamp(c.b * brightness, 0.0f, 1.0f), c.a};
}

// Steps the state and returns a value from 0 up to but not including 1. The state must not be
// zero, since these shifts turn zero into zero again.
float Jitter::Next() {
    // xorshift32: small, fast and the same everywhere.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    // The top 24 bits fit a float exactly, so the result can't round up to 1. Callers that turn it
    // into an index rely on this, as with `Next() * 3.0f` giving 0, 1 or 2.
    return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24);
}

// ---- the builder ----

void MeshBuilder::Triangle(const Matrix4& at, Vector3 a, Vector3 b, Vector3 c, Color color, Vector2 ua, Vector2 ub,
                           Vector2 uc) {
    // Points are placed before the normal is taken, so stretched or squashed shapes still get a
    // normal at right angles to the finished face.
    const Vector3 pa = at.MultiplyPoint(a), pb = at.MultiplyPoint(b), pc = at.MultiplyPoint(c);
    const Vector3 cross = Vector3::Cross(pb - pa, pc - pa);
    // The cross product's length is twice the area. As it is measured after placing, a shape
    // scaled down far enough loses its faces.
    if (cross.Length() < kMinDoubleArea) return;
    const Vector3 n = cross.Normalized();
    const auto first = static_cast<uint32_t>(m_mesh.positions.size());
    // The corners are added afresh for each triangle with that face's own normal and colour, which
    // is what gives the flat shading.
    for (auto [p, uv] : {std::pair{pa, ua}, std::pair{pb, ub}, std::pair{pc, uc}}) {
        m_mesh.positions.push_back(p);
        m_mesh.normals.push_back(n);
        m_mesh.colors.push_back(color);
        m_mesh.uvs.push_back(uv);
    }
    m_mesh.indices.insert(m_mesh.indices.end(), {first, first + 1, first + 2});
}

std::shared_ptr<engine::Mesh> MeshBuilder::Build(std::string name) {
    auto mesh = std::make_shared<engine::Mesh>(engine::ShareVertices(m_mesh));
    mesh->name = std::move(name);
    mesh->version = 1;
    // Starts the builder empty again, so the next mesh built with it doesn't contain this one's
    // triangles.
    m_mesh = engine::Mesh{};
    return mesh;
}

// ---- shapes ----

void AddBevelBox(MeshBuilder& b, const Matrix4& at, Vector3 half, float bevel, const Paint& paint) {
    // Stopping at 95% of the smallest half size keeps the flat faces from shrinking to nothing or
    // turning inside out. For a half size of 0.5, 0.1, 0.5, a bevel of 0.2 becomes 0.095. With a
    // bevel of 0, the cut faces have no area and Triangle drops them.
    bevel = std::clamp(bevel, 0.0f, std::min({half.x, half.y, half.z}) * 0.95f);
    const Vector3 in{half.x - bevel, half.y - bevel, half.z - bevel};
    // Projects the texture straight down: x runs left to right, and v is 0 at +z and 1 at -z. The
    // walls therefore sample the texture's rim. half.x and half.z must not be zero.
    const auto uv = [&](Vector3 p) { return Vector2{(p.x + half.x) / (2.0f * half.x), (half.z - p.z) / (2.0f * half.z)}; };
    uint32_t face = 0;
    const auto tri = [&](Vector3 p0, Vector3 p1, Vector3 p2) {
        // The box is convex and centred on the origin, so a face's centroid also points outward.
        // The face number rises per triangle, so the two halves of a quad can differ slightly in
        // shade.
        AddFacing(b, at, p0, p1, p2, Centroid(p0, p1, p2), paint, face++, uv(p0), uv(p1), uv(p2));
    };
    // Corners must run in order round the quad, in either direction, because it is split along p0
    // to p2.
    const auto quad = [&](Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) {
        tri(p0, p1, p2);
        tri(p0, p2, p3);
    };
    const float s[2] = {-1.0f, 1.0f};
    for (float a : s) {
        // The six flat faces.
        quad({a * half.x, -in.y, -in.z}, {a * half.x, in.y, -in.z}, {a * half.x, in.y, in.z}, {a * half.x, -in.y, in.z});
        quad({-in.x, a * half.y, -in.z}, {in.x, a * half.y, -in.z}, {in.x, a * half.y, in.z}, {-in.x, a * half.y, in.z});
        quad({-in.x, -in.y, a * half.z}, {in.x, -in.y, a * half.z}, {in.x, in.y, a * half.z}, {-in.x, in.y, a * half.z});
        for (float c : s) {
            // The twelve cut edges, four along each axis.
            quad({a * half.x, c * in.y, -in.z}, {a * half.x, c * in.y, in.z}, {a * in.x, c * half.y, in.z},
                 {a * in.x, c * half.y, -in.z});
            quad({a * half.x, -in.y, c * in.z}, {a * half.x, in.y, c * in.z}, {a * in.x, in.y, c * half.z},
                 {a * in.x, -in.y, c * half.z});
            quad({-in.x, a * half.y, c * in.z}, {in.x, a * half.y, c * in.z}, {in.x, a * in.y, c * half.z},
                 {-in.x, a * in.y, c * half.z});
            for (float e : s) {
                // The eight cut corners.
                tri({a * half.x, c * in.y, e * in.z}, {a * in.x, c * half.y, e * in.z}, {a * in.x, c * in.y, e * half.z});
            }
        }
    }
}

namespace {

// The corners and faces of a unit icosphere, subdivided `n` times.
struct Icosphere {
    std::vector<Vector3> points;
    std::vector<std::array<uint32_t, 3>> faces;
};

// Starts from the 12 corners and 20 faces of an icosahedron. Each level splits a face into four,
// giving 80 and then 320 faces on 42 and then 162 points.
Icosphere MakeIcosphere(int n) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    Icosphere s;
    for (Vector3 p : {Vector3{-1, t, 0}, Vector3{1, t, 0}, Vector3{-1, -t, 0}, Vector3{1, -t, 0}, Vector3{0, -1, t},
                      Vector3{0, 1, t}, Vector3{0, -1, -t}, Vector3{0, 1, -t}, Vector3{t, 0, -1}, Vector3{t, 0, 1},
                      Vector3{-t, 0, -1}, Vector3{-t, 0, 1}}) {
        s.points.push_back(p.Normalized());
    }
    s.faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
               {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < n; ++level) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
        const auto mid = [&](uint32_t a, uint32_t b) {
            // Ordering the pair makes (3, 7) and (7, 3) the same edge, so the two faces beside it
            // share one midpoint. With separate copies, AddIcosphere's roughness would pull them
            // apart and open cracks.
            const auto key = std::minmax(a, b);
            auto it = midpoints.find(key);
            if (it != midpoints.end()) return it->second;
            // The plain midpoint lies inside the sphere, and normalizing pushes it back out to
            // radius 1.
            s.points.push_back(((s.points[a] + s.points[b]) * 0.5f).Normalized());
            const auto index = static_cast<uint32_t>(s.points.size() - 1);
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<std::array<uint32_t, 3>> next;
        for (const auto& f : s.faces) {
            const uint32_t a = mid(f[0], f[1]), b = mid(f[1], f[2]), c = mid(f[2], f[0]);
            next.push_back({f[0], a, c});
            next.push_back({f[1], b, a});
            next.push_back({f[2], c, b});
            // The middle triangle, joining the three midpoints; the other three each keep one old
            // corner.
            next.push_back({a, b, c});
        }
        s.faces = std::move(next);
    }
    return s;
}

// All three levels are built on the first call and then shared, and n outside 0 to 2 is clamped.
// Callers must copy the points before changing them.
const Icosphere& CachedIcosphere(int n) {
    static const std::array<Icosphere, 3> spheres{MakeIcosphere(0), MakeIcosphere(1), MakeIcosphere(2)};
    return spheres[static_cast<std::size_t>(std::clamp(n, 0, 2))];
}

}  // namespace

void AddIcosphere(MeshBuilder& b, const Matrix4& at, int subdivisions, const Paint& paint, float roughness,
                  uint32_t seed) {
    const Icosphere& s = CachedIcosphere(subdivisions);
    std::vector<Vector3> points = s.points;
    if (roughness > 0.0f) {
        Jitter j(seed);
        // Moves each shared point once, in or out along its radius, so the surface stays closed. A
        // roughness of 0.22 scales it by 0.78 to 1.22.
        for (Vector3& p : points) p = p * (1.0f + roughness * (2.0f * j.Next() - 1.0f));
    }
    uint32_t face = 0;
    for (const auto& f : s.faces) {
        const Vector3 p0 = points[f[0]], p1 = points[f[1]], p2 = points[f[2]];
        AddFacing(b, at, p0, p1, p2, Centroid(p0, p1, p2), paint, face++);
    }
}

// Stands on y = 0 and rises to `height`. A radius of 0 at one end makes a cone, pointing down when
// it is the bottom one.
void AddCylinder(MeshBuilder& b, const Matrix4& at, float radiusBottom, float radiusTop, float height, int segments,
                 const Paint& paint, float roughness, uint32_t seed) {
    segments = std::max(segments, 3);
    Jitter j(seed);
    std::vector<Vector3> lower, upper;
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float rl = radiusBottom * (1.0f + roughness * (2.0f * j.Next() - 1.0f));
        const float ru = radiusTop * (1.0f + roughness * (2.0f * j.Next() - 1.0f));
        lower.push_back({std::cos(a) * rl, 0.0f, std::sin(a) * rl});
        upper.push_back({std::cos(a) * ru, height, std::sin(a) * ru});
    }
    const Vector3 bottomCentre{0, 0, 0}, topCentre{0, height, 0};
    uint32_t face = 0;
    for (int i = 0; i < segments; ++i) {
        // The modulo joins the last segment back to the first.
        const auto k = static_cast<std::size_t>(i), n = static_cast<std::size_t>((i + 1) % segments);
        const Vector3 mid = (lower[k] + lower[n] + upper[k] + upper[n]) * 0.25f;
        // Height is removed so that a sloping wall is still turned away from the axis.
        const Vector3 outward{mid.x, 0.0f, mid.z};
        // Each wall quad is two triangles, one on the lower edge and one on the upper. Where a
        // radius is 0 that edge is a single point, so its wall triangle and its cap are skipped.
        if (radiusBottom > 0.0f) AddFacing(b, at, lower[k], lower[n], upper[n], outward, paint, face++);
        if (radiusTop > 0.0f) AddFacing(b, at, lower[k], upper[n], upper[k], outward, paint, face++);
        if (radiusBottom > 0.0f) AddFacing(b, at, bottomCentre, lower[k], lower[n], {0, -1, 0}, paint, face++);
        if (radiusTop > 0.0f) AddFacing(b, at, topCentre, upper[k], upper[n], {0, 1, 0}, paint, face++);
    }
}

// A flat fan at y = 0 that faces up only, with nothing on its underside.
void AddDisc(MeshBuilder& b, const Matrix4& at, float radius, int segments, Color color, float roughness,
             uint32_t seed) {
    segments = std::max(segments, 3);
    Jitter j(seed);
    std::vector<Vector3> rim;
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float r = radius * (1.0f + roughness * (2.0f * j.Next() - 1.0f));
        rim.push_back({std::cos(a) * r, 0.0f, std::sin(a) * r});
    }
    const Paint paint = Solid(color);
    for (std::size_t i = 0; i < rim.size(); ++i) {
        AddFacing(b, at, {0, 0, 0}, rim[i], rim[(i + 1) % rim.size()], {0, 1, 0}, paint, static_cast<uint32_t>(i));
    }
}

// ---- scenery pieces ----

void AddRock(MeshBuilder& b, const Matrix4& at, uint32_t seed) {
    Jitter j(seed);
    // Braces evaluate left to right, so these three draws always come in x, y, z order.
    const Vector3 squash{j.Range(0.85f, 1.1f), j.Range(0.6f, 0.8f), j.Range(0.8f, 1.0f)};
    const Paint paint{Mix(palette::Rock, palette::Highlight, 0.25f), palette::Rock, palette::RockDark, 0.55f, 0.06f, seed};
    // Raises the rock by its own half height so that it rests on about y = 0: a squash.y of 0.7
    // puts the centre at 0.35 with a radius of 0.35.
    AddIcosphere(b, at * Matrix4::TRS({0, squash.y * 0.5f, 0}, {0, j.Range(0.0f, 360.0f), 0}, squash * 0.5f), 1, paint,
                 0.22f, seed);
}

void AddTree(MeshBuilder& b, const Matrix4& at, uint32_t seed) {
    Jitter j(seed);
    const Paint bark{palette::Bark, palette::Bark, Scale(palette::Bark, 0.8f), 0.7f, 0.05f, seed};
    AddCylinder(b, at, 0.09f, 0.06f, 0.55f, 5, bark);
    // Gives 0, 1 or 2 with about equal chance: a pine, a green crown or a blossoming one.
    const int kind = static_cast<int>(j.Next() * 3.0f);
    if (kind == 0) {
        // A pine: three stacked cones.
        const Paint leaves{palette::LeafLight, palette::Leaf, palette::GrassDark, 0.6f, 0.06f, seed};
        float y = 0.35f, r = 0.5f;
        for (int i = 0; i < 3; ++i) {
            // The cones start at 0.35, 0.68 and 1.01 and are 0.55 high, so each overlaps the next
            // by 0.22 and the tree's tip is at 1.56.
            AddCylinder(b, at * Matrix4::Translation({0, y, 0}), r, 0.0f, 0.55f, 7, leaves, 0.08f, seed + 11u * i);
            y += 0.33f;
            r *= 0.74f;
        }
    } else {
        // A round crown, green or in blossom, with a smaller lump beside it.
        const Color crown = kind == 1 ? palette::Leaf : palette::Blossom;
        const Paint leaves{Mix(crown, palette::Highlight, 0.3f), crown, Scale(crown, 0.8f), 0.55f, 0.07f, seed};
        AddIcosphere(b, at * Matrix4::TRS({0, 0.95f, 0}, {0, 0, 0}, {0.5f, 0.45f, 0.5f}), 1, leaves, 0.14f, seed);
        AddIcosphere(b, at * Matrix4::TRS({0.28f, 0.72f, 0.1f}, {0, 0, 0}, {0.28f, 0.25f, 0.28f}), 1, leaves, 0.14f,
                     seed + 5u);
    }
}

void AddCloud(MeshBuilder& b, const Matrix4& at, uint32_t seed) {
    Jitter j(seed);
    const Paint paint{palette::Cloud, palette::Cloud, palette::CloudShade, 0.35f, 0.03f, seed};
    // Four or five lumps, so the division by `lumps - 1` below is never by zero.
    const int lumps = 4 + static_cast<int>(j.Next() * 2.0f);
    for (int i = 0; i < lumps; ++i) {
        const float x = -0.9f + 1.8f * static_cast<float>(i) / static_cast<float>(lumps - 1);
        // Lumps shrink towards the ends: about 0.55 at x = 0 and 0.30 at x = 0.9, give or take
        // 0.06.
        const float r = 0.55f - std::abs(x) * 0.28f + j.Range(-0.06f, 0.06f);
        const Vector3 p{x, r * 0.45f, j.Range(-0.15f, 0.15f)};
        AddIcosphere(b, at * Matrix4::TRS(p, {0, j.Range(0.0f, 360.0f), 0}, {r, r * 0.78f, r * 0.9f}), 1, paint, 0.06f,
                     seed + 3u * static_cast<uint32_t>(i));
    }
}

void AddIsland(MeshBuilder& b, const Matrix4& at, float radius, uint32_t seed, bool pond) {
    Jitter j(seed);
    const int segments = 9 + static_cast<int>(radius * 2.0f);
    // Grass cap, a band of soil, then rock tapering to a point below.
    const Paint grass{palette::Grass, palette::GrassDark, palette::GrassDark, 0.7f, 0.05f, seed};
    // The grass top lies at y = 0, so things standing on the island need no offset. Each lower
    // layer's top meets the base of the one above, at -0.16 and -0.36.
    AddCylinder(b, at * Matrix4::Translation({0, -0.16f, 0}), radius, radius * 0.97f, 0.16f, segments, grass, 0.05f,
                seed);
    const Paint soil{palette::Soil, palette::Soil, Scale(palette::Soil, 0.85f), 0.7f, 0.05f, seed + 1u};
    AddCylinder(b, at * Matrix4::Translation({0, -0.36f, 0}), radius * 0.9f, radius, 0.2f, segments, soil, 0.05f,
                seed + 1u);
    const Paint rock{palette::Rock, palette::Rock, palette::RockDark, 0.7f, 0.07f, seed + 2u};
    const float depth = radius * j.Range(0.9f, 1.25f);
    AddCylinder(b, at * Matrix4::Translation({0, -0.36f - depth, 0}), 0.0f, radius * 0.9f, depth, segments, rock,
                0.16f, seed + 2u);
    // A smaller spur off-centre, so the underside is not a plain cone.
    const float spur = radius * 0.45f;
    // Puts the spur's wide top level with the base of the soil. For a radius of 2 it is 1.26 high
    // and ends at -1.62, above the main rock's tip.
    const Vector3 spurAt{j.Range(-0.3f, 0.3f) * radius, -0.36f - spur * 1.4f, j.Range(-0.3f, 0.3f) * radius};
    AddCylinder(b, at * Matrix4::Translation(spurAt), 0.0f, spur, spur * 1.4f, 6, rock, 0.15f, seed + 3u);
    if (pond) {
        // The pond's draws come last, so turning it on leaves the rest of the island unchanged.
        // The small lifts, 0.004 for the water and 0.002 more for the highlight, keep the flat
        // layers from flickering through each other.
        const Vector3 p{j.Range(-0.25f, 0.25f) * radius, 0.004f, j.Range(-0.25f, 0.25f) * radius};
        AddDisc(b, at * Matrix4::Translation(p), radius * 0.38f, 10, palette::Water, 0.1f, seed + 4u);
        AddDisc(b, at * Matrix4::Translation(p + Vector3{radius * 0.08f, 0.002f, radius * 0.05f}), radius * 0.12f, 7,
                Mix(palette::Water, palette::Highlight, 0.45f), 0.1f, seed + 5u);
    }
}

}  // namespace brimlet::art
