// Mesh merging: vertices carried by each part's matrix, indices offset,
// attributes kept, malformed parts refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Mesh.h"

namespace {

using engine::Color;
using engine::Matrix4;
using engine::Mesh;
using engine::MeshPart;
using engine::Vector2;
using engine::Vector3;

// Each axis is checked by itself with a tolerance of 1e-5, because turned and normalised vectors
// carry rounding error. EXPECT rather than ASSERT lets one failure report all three axes, labelled
// by what.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// One triangle in the XY plane facing +z, red, with texture coordinates.
Mesh Triangle() {
    // No sub-meshes are listed, so a merge takes the whole index list of this mesh.
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.colors = {Color::Hex(0xFF0000), Color::Hex(0xFF0000), Color::Hex(0xFF0000)};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}};
    m.indices = {0, 1, 2};
    return m;
}

// Two triangles sharing an edge, in two sub-meshes, no colours or uvs.
Mesh Quad() {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.indices = {0, 1, 2, 0, 2, 3};
    // Each range is a first index and a count: {0, 3} covers 0, 1, 2 and {3, 3} covers 0, 2, 3.
    m.subMeshes = {{0, 3}, {3, 3}};
    return m;
}

TEST(EngineMeshMerge, PlacesEveryPartByItsMatrixAndOffsetsItsIndices) {
    const Mesh tri = Triangle();
    const Mesh quad = Quad();
    // The parts point at the meshes instead of owning them, so tri and quad must outlive the
    // merge.
    const std::vector<MeshPart> parts{
        {&tri, Matrix4::Translation({10, 0, 0})},
        {&quad, Matrix4::TRS({0, 0, 5}, {0, 90, 0}, {2, 2, 2})},
    };
    // The output starts with a name, a version and a stale sub-mesh so that the checks can tell
    // what a merge keeps, what it raises and what it clears.
    Mesh out;
    out.name = "Block";
    out.version = 7;
    out.subMeshes = {{0, 0}};
    ASSERT_TRUE(engine::MergeMeshes(parts, out));
    EXPECT_EQ(out.name, "Block");
    EXPECT_EQ(out.version, 8u) << "a renderer sees the change";
    ASSERT_EQ(out.VertexCount(), 7u);
    // The triangle brings three vertices, so the quad's indices move up by 3: 0, 1, 2, 0, 2, 3
    // becomes 3, 4, 5, 3, 5, 6. Its two ranges are joined in order.
    EXPECT_EQ(out.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
    EXPECT_TRUE(out.subMeshes.empty()) << "one sub-mesh of every index";

    ExpectNear(out.positions[1], {11, 0, 0}, "translated");
    // Turned a quarter round y (+x goes to -z) and doubled, then moved to z 5.
    ExpectNear(out.positions[4], {0, 0, 3}, "quad corner (1, 0, 0)");
    // Doubling gives (2, 2, 0), the quarter turn gives (0, 2, -2), and moving by z 5 gives (0, 2,
    // 3).
    ExpectNear(out.positions[5], {0, 2, 3}, "quad corner (1, 1, 0)");
    ExpectNear(out.normals[0], {0, 0, 1}, "translation leaves normals");
    ExpectNear(out.normals[3], {1, 0, 0}, "normals turn with the part and stay unit length");

    // Colours and uvs kept; the quad, without them, gets white and (0, 0).
    ASSERT_EQ(out.colors.size(), 7u);
    EXPECT_EQ(out.colors[2], Color::Hex(0xFF0000));
    // Vertex 3 is the quad's first. The fill has to keep the colour list as long as the position
    // list, or later vertices would read another part's colour.
    EXPECT_EQ(out.colors[3], (Color{1, 1, 1, 1}));
    ASSERT_EQ(out.uvs.size(), 7u);
    EXPECT_EQ(out.uvs[1], (Vector2{1, 0}));
    EXPECT_EQ(out.uvs[6], (Vector2{0, 0}));
}

TEST(EngineMeshMerge, StretchedPartsKeepNormalsSquareToTheirFacesAndMirroredOnesFaceOut) {
    Mesh slope;
    // The triangle lies in the plane x = y. Its normal (h, -h, 0) is square to the edge (1, 1, 0),
    // and h is one over the square root of two, which makes it unit length.
    slope.positions = {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}};
    const float h = 0.70710678f;
    slope.normals = {{h, -h, 0}, {h, -h, 0}, {h, -h, 0}};
    slope.indices = {0, 1, 2};
    Mesh out;

    // Twice as wide: the face gets steeper, its normal leans further over.
    ASSERT_TRUE(engine::MergeMeshes(std::vector<MeshPart>{{&slope, Matrix4::Scale({2, 1, 1})}}, out));
    const Vector3 n = out.normals[0];
    const Vector3 edge = out.positions[2] - out.positions[0];
    EXPECT_NEAR(Vector3::Dot(n, edge), 0.0f, 1e-5f) << "still square to the face";
    EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
    // A normal is scaled by the inverse, here (1/2, 1, 1), and then normalised. Against the
    // stretched edge (2, 1, 0), the direction (0.5, -1, 0) gives 1 - 1 = 0. Scaling the normal
    // like a position would give (2, -1, 0) and a dot product of 3, no longer square to the face.
    ExpectNear(n, Vector3{0.5f, -1.0f, 0.0f}.Normalized(), "inverse transpose");

    // Mirrored across x: the normal mirrors, the winding turns back, and the
    // last vertex (where a flat-shaded triangle keeps its face) stays last.
    const Mesh tri = Triangle();
    // The output still holds the slope here, so the exact index list below also shows that a merge
    // replaces old contents and does not append to them.
    ASSERT_TRUE(engine::MergeMeshes(std::vector<MeshPart>{{&tri, Matrix4::Scale({-1, 1, 1})}}, out));
    // Swapping the first two indices reverses the winding and leaves vertex 2 last. Swapping the
    // last two would reverse it as well, but would move the vertex that flat shading reads.
    EXPECT_EQ(out.indices, (std::vector<uint32_t>{1, 0, 2}));
    ExpectNear(out.normals[0], {0, 0, 1}, "a face in the mirror plane keeps facing +z");
    ExpectNear(out.positions[1], {-1, 0, 0}, "mirrored");
    const Vector3 a = out.positions[out.indices[0]], b = out.positions[out.indices[1]], c = out.positions[out.indices[2]];
    // The corners are (-1, 0, 0), (0, 0, 0) and (0, 1, 0), so the cross product is (0, 0, 1),
    // along the normal. In the old order 0, 1, 2 it would point to -z.
    EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), out.normals[0]), 0.0f) << "wound the way its normal points";
}

TEST(EngineMeshMerge, TakesOnlyTheSubMeshRangesAndSkipsEmptyParts) {
    Mesh quad = Quad();
    quad.subMeshes = {{3, 3}};  // only the second triangle
    // A part with a null mesh is skipped and does not make the merge fail.
    const std::vector<MeshPart> parts{{nullptr, Matrix4::Identity()}, {&quad, Matrix4::Identity()}};
    Mesh out;
    ASSERT_TRUE(engine::MergeMeshes(parts, out));
    // Vertices are carried over whole, even those no chosen range uses: vertex 1 stays although
    // the indices are 0, 2, 3. This keeps the index offset a plain addition.
    EXPECT_EQ(out.VertexCount(), 4u);
    EXPECT_EQ(out.indices, (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_TRUE(out.colors.empty()) << "no part has colours: none are made up";
    EXPECT_TRUE(out.uvs.empty());

    // No parts at all is still a success, and it empties the four vertices left by the merge
    // above.
    ASSERT_TRUE(engine::MergeMeshes(std::span<const MeshPart>{}, out));
    EXPECT_EQ(out.VertexCount(), 0u);
    EXPECT_TRUE(out.indices.empty());
}

// One way to spoil a good quad. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores; says is a fragment the error message must contain.
struct BadPart {
    const char* name;
    void (*spoil)(Mesh&);
    const char* says;
};

class EngineMeshMergeRefuses : public ::testing::TestWithParam<BadPart> {};

TEST_P(EngineMeshMergeRefuses, AMalformedPartAndLeavesTheMeshAlone) {
    // The good part comes first, so a merge that wrote as it went would already have changed the
    // output when it met the bad one. Parts are counted from 0 in the message, which makes the bad
    // one part 1.
    const Mesh good = Triangle();
    Mesh bad = Quad();
    GetParam().spoil(bad);
    Mesh out = Triangle();
    out.version = 3;
    engine::MergeProblem problem;
    EXPECT_FALSE(engine::MergeMeshes(std::vector<MeshPart>{{&good, Matrix4::Identity()}, {&bad, Matrix4::Identity()}},
                                     out, &problem));
    EXPECT_EQ(out.VertexCount(), 3u);
    // The good part has three vertices too, so the count alone could not show that the output was
    // left alone; the version does.
    EXPECT_EQ(out.version, 3u);
    EXPECT_NE(problem.message.find("mesh part 1"), std::string::npos) << problem.message;
    EXPECT_NE(problem.message.find(GetParam().says), std::string::npos) << problem.message;
}

// The quad has four vertices and six indices. Index 4 is thus one past the last vertex, and the
// range {3, 6} would end at 9. The attribute cases leave three normals, one colour or five uvs for
// four vertices.
INSTANTIATE_TEST_SUITE_P(
    EngineMeshes, EngineMeshMergeRefuses,
    ::testing::Values(BadPart{"IndexPastTheVertices", [](Mesh& m) { m.indices[4] = 4; }, "past its vertices"},
                      BadPart{"SubMeshPastTheIndices", [](Mesh& m) { m.subMeshes[1] = {3, 6}; }, "past its indices"},
                      BadPart{"IndicesNotInThrees",
                              [](Mesh& m) {
                                  // The ranges go first so that the whole list of five indices is
                                  // what gets measured. With them kept, {3, 3} would reach past
                                  // the shortened list, which is a different fault.
                                  m.subMeshes.clear();
                                  m.indices.pop_back();
                              },
                              "multiple of three"},
                      BadPart{"NormalsShort", [](Mesh& m) { m.normals.pop_back(); }, "normals"},
                      BadPart{"ColoursShort", [](Mesh& m) { m.colors = {Color{}}; }, "colours"},
                      BadPart{"UvsLong", [](Mesh& m) { m.uvs.assign(5, Vector2{}); }, "texture coordinates"}),
    [](const ::testing::TestParamInfo<BadPart>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A flat-shaded cube as a mesh kit makes it: three vertices a triangle, each
// triangle with a colour of its own except the top face's two, which agree.
Mesh FlatCube() {
    const Vector3 corner[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Each quad is wound so that the cross product in add points out of the cube: 0, 3, 2 gives
    // (0, 0, -1) for the face at z 0.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    Mesh m;
    int triangle = 0;
    // Adds three new vertices for each triangle and shares none, so the indices simply run from 0
    // to 35.
    const auto add = [&](int a, int b, int c, Color color) {
        const Vector3 n = Vector3::Cross(corner[b] - corner[a], corner[c] - corner[a]).Normalized();
        for (int k : {a, b, c}) {
            m.indices.push_back(static_cast<uint32_t>(m.positions.size()));
            m.positions.push_back(corner[k]);
            m.normals.push_back(n);
            m.colors.push_back(color);
            m.uvs.push_back({corner[k].x, corner[k].z});
        }
        ++triangle;
    };
    for (const auto& q : quads) {
        // Only the top quad starts at corner 3.
        const bool top = q[0] == 3;
        const Color first{0.1f * static_cast<float>(triangle), 0.5f, 0.5f, 1.0f};
        add(q[0], q[1], q[2], first);
        // The first add has already raised the triangle count, so this red is 0.1 higher than the
        // first one; the top face reuses first instead.
        add(q[0], q[2], q[3], top ? first : Color{0.1f * static_cast<float>(triangle), 0.2f, 0.5f, 1.0f});
    }
    return m;
}

// Exact comparison is right because sharing moves values without computing new ones. Normals and
// colours are left out, since a shared vertex may carry those of another triangle.
bool SameCorner(const Mesh& a, uint32_t i, const Mesh& b, uint32_t j) {
    return a.positions[i].x == b.positions[j].x && a.positions[i].y == b.positions[j].y &&
           a.positions[i].z == b.positions[j].z && a.uvs[i].x == b.uvs[j].x && a.uvs[i].y == b.uvs[j].y;
}

TEST(EngineMeshShare, KeepsEveryTriangleItsCornersWindingAndFaceWithFewerVertices) {
    const Mesh in = FlatCube();
    const Mesh out = engine::ShareVertices(in);
    ASSERT_EQ(out.indices.size(), in.indices.size());
    for (std::size_t t = 0; t < in.indices.size(); t += 3) {
        // The same corners, turned round at most (the winding kept).
        bool turned = false;
        // Tries the three rotations: r = 1 compares the input's corners 1, 2, 0. A reversed order
        // such as 0, 2, 1 matches none of them.
        for (std::size_t r = 0; r < 3 && !turned; ++r) {
            bool all = true;
            for (std::size_t k = 0; k < 3; ++k) {
                all = all && SameCorner(in, in.indices[t + (k + r) % 3], out, out.indices[t + k]);
            }
            turned = all;
        }
        EXPECT_TRUE(turned) << "triangle " << t / 3 << " lost a corner or its winding";
        // The last vertex of a triangle supplies its flat normal and colour, so only that one has
        // to match. Any input corner would serve, as all three hold the same values.
        const uint32_t face = in.indices[t + 2], last = out.indices[t + 2];
        EXPECT_EQ(out.normals[last].x, in.normals[face].x);
        EXPECT_EQ(out.normals[last].y, in.normals[face].y);
        EXPECT_EQ(out.normals[last].z, in.normals[face].z);
        EXPECT_EQ(out.colors[last].r, in.colors[face].r) << "triangle " << t / 3 << " shaded with another's colour";
        EXPECT_EQ(out.colors[last].g, in.colors[face].g);
    }
    // 36 corners, 12 faces but 11 colours of face: at least 11 vertices; the
    // cube's uvs split some corners, still well under half of 36.
    EXPECT_LE(out.VertexCount(), 18u);
    EXPECT_GE(out.VertexCount(), 11u);
}

TEST(EngineMeshShare, LeavesAMeshItCannotReadAsItWas) {
    Mesh quad = Quad();  // no colours or uvs
    const Mesh out = engine::ShareVertices(quad);
    EXPECT_EQ(out.VertexCount(), quad.VertexCount());
    EXPECT_EQ(out.indices, quad.indices);
    Mesh broken = Triangle();
    // Index 7 is past the three vertices, so the mesh must come back unchanged and not be read out
    // of bounds.
    broken.indices = {0, 1, 7};
    EXPECT_EQ(engine::ShareVertices(broken).indices, broken.indices);
}

}  // namespace
