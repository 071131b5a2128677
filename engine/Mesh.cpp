/*
 * Joins placed meshes into one and reduces the vertices of flat-shaded ones. MergeMeshes goes over
 * the parts twice: first to check and count, then to build new arrays, which replace the output's
 * at the very end. ShareVertices goes through the triangles once, in order, keeping a map from a
 * corner's place and texture coordinates to the output vertices there, and a flag per vertex for
 * whether a face owns its normal and colour. Both take care of which vertex comes last in a
 * triangle, because that one carries the face.
 */
#include "engine/Mesh.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// The matrix that carries normals: the inverse transpose of the upper 3x3,
// up to a positive factor (the cofactors, signed by the determinant).
struct NormalMatrix {
    float c[3][3]{};
    float det = 1.0f;

    explicit NormalMatrix(const Matrix4& m) {
        const auto a = [&](int r, int col) { return m.At(r, col); };
        c[0][0] = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
        c[0][1] = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
        c[0][2] = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
        c[1][0] = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
        c[1][1] = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
        c[1][2] = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
        c[2][0] = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
        c[2][1] = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
        c[2][2] = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
        det = a(0, 0) * c[0][0] + a(0, 1) * c[0][1] + a(0, 2) * c[0][2];
    }
    Vector3 Apply(Vector3 n) const {
        // Row i of the inverse transpose is row i of the cofactor matrix / det.
        const float s = det < 0.0f ? -1.0f : 1.0f;
        const Vector3 r{c[0][0] * n.x + c[0][1] * n.y + c[0][2] * n.z, c[1][0] * n.x + c[1][1] * n.y + c[1][2] * n.z,
                        c[2][0] * n.x + c[2][1] * n.y + c[2][2] * n.z};
        // Only the determinant's sign matters, since normalising removes its size. Under Scale(2,
        // 1, 1) the cofactors on the diagonal are 1, 2, 2, so (1, 1, 0) becomes (1, 2, 0) before
        // normalising. A zero normal stays zero.
        return (r * s).Normalized();
    }
};

bool Fail(MergeProblem* problem, std::size_t part, const char* what) {
    if (problem) problem->message = "mesh part " + std::to_string(part) + ": " + what;
    return false;
}

template <typename T>
bool PerVertex(const std::vector<T>& attribute, std::size_t vertices) {
    // An empty attribute means the mesh does not have it, which is allowed; a partly filled one is
    // not.
    return attribute.empty() || attribute.size() == vertices;
}

}  // namespace

bool MergeMeshes(std::span<const MeshPart> parts, Mesh& out, MergeProblem* problem) {
    if (problem) problem->message.clear();
    bool anyNormals = false, anyColors = false, anyUvs = false;
    std::size_t vertexTotal = 0, indexTotal = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Mesh* m = parts[p].mesh;
        if (!m) continue;
        const std::size_t n = m->positions.size();
        if (!PerVertex(m->normals, n)) return Fail(problem, p, "normals are not one per vertex");
        if (!PerVertex(m->colors, n)) return Fail(problem, p, "colours are not one per vertex");
        if (!PerVertex(m->uvs, n)) return Fail(problem, p, "texture coordinates are not one per vertex");
        // Null when the range is sound, else what is wrong with it.
        const auto check = [&](uint32_t first, uint32_t count) -> const char* {
            if (count % 3 != 0) return "an index count is not a multiple of three";
            // Must come before the loop, which reads the indices in this range.
            if (static_cast<std::size_t>(first) + count > m->indices.size()) return "a sub-mesh lies past its indices";
            for (uint32_t i = first; i < first + count; ++i) {
                if (m->indices[i] >= n) return "an index lies past its vertices";
            }
            return nullptr;
        };
        // Without sub-meshes the whole index list is one range. With them, only indices inside a
        // range are counted here and copied below, so both passes must follow the same rule.
        if (m->subMeshes.empty()) {
            if (const char* bad = check(0, static_cast<uint32_t>(m->indices.size()))) return Fail(problem, p, bad);
            indexTotal += m->indices.size();
        } else {
            for (const Mesh::SubMesh& s : m->subMeshes) {
                if (const char* bad = check(s.first, s.count)) return Fail(problem, p, bad);
                indexTotal += s.count;
            }
        }
        vertexTotal += n;
        anyNormals = anyNormals || !m->normals.empty();
        anyColors = anyColors || !m->colors.empty();
        anyUvs = anyUvs || !m->uvs.empty();
    }
    if (vertexTotal > std::numeric_limits<uint32_t>::max() || indexTotal > std::numeric_limits<uint32_t>::max()) {
        return Fail(problem, parts.size(), "the merged mesh has too many vertices for 32-bit indices");
    }

    // Built in locals, so a part may even point at the output mesh: it is read to the end before
    // anything in it is replaced.
    std::vector<Vector3> positions, normals;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;
    positions.reserve(vertexTotal);
    if (anyNormals) normals.reserve(vertexTotal);
    if (anyColors) colors.reserve(vertexTotal);
    if (anyUvs) uvs.reserve(vertexTotal);
    indices.reserve(indexTotal);

    for (const MeshPart& part : parts) {
        const Mesh* m = part.mesh;
        if (!m) continue;
        // A part's indices count from its own first vertex; after a part of 4 vertices, index 2
        // becomes 6. Must be taken before this part's positions are appended.
        const auto base = static_cast<uint32_t>(positions.size());
        const NormalMatrix nm(part.transform);
        for (const Vector3& v : m->positions) positions.push_back(part.transform.MultiplyPoint(v));
        if (anyNormals) {
            if (m->normals.empty()) {
                // A part without normals gets zero vectors, so that later parts' normals stay in
                // line with their positions.
                normals.insert(normals.end(), m->positions.size(), Vector3{});
            } else {
                for (const Vector3& n : m->normals) normals.push_back(nm.Apply(n));
            }
        }
        if (anyColors) {
            if (m->colors.empty()) {
                colors.insert(colors.end(), m->positions.size(), Color{});
            } else {
                colors.insert(colors.end(), m->colors.begin(), m->colors.end());
            }
        }
        if (anyUvs) {
            if (m->uvs.empty()) {
                uvs.insert(uvs.end(), m->positions.size(), Vector2{});
            } else {
                uvs.insert(uvs.end(), m->uvs.begin(), m->uvs.end());
            }
        }
        const bool mirrored = nm.det < 0.0f;
        const auto copyRange = [&](uint32_t first, uint32_t count) {
            for (uint32_t i = first; i < first + count; i += 3) {
                const uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
                // Turned back by swapping the first two, so the last vertex
                // (which carries a flat-shaded triangle's face) stays last.
                indices.push_back(base + (mirrored ? b : a));
                indices.push_back(base + (mirrored ? a : b));
                indices.push_back(base + c);
            }
        };
        if (m->subMeshes.empty()) {
            copyRange(0, static_cast<uint32_t>(m->indices.size()));
        } else {
            for (const Mesh::SubMesh& s : m->subMeshes) copyRange(s.first, s.count);
        }
    }

    out.positions = std::move(positions);
    out.normals = std::move(normals);
    out.colors = std::move(colors);
    out.uvs = std::move(uvs);
    out.indices = std::move(indices);
    out.subMeshes.clear();
    ++out.version;
    return true;
}

namespace {

// Where a corner lies and what it reads from a picture: the attributes a
// triangle interpolates, so corners that agree on them may be one vertex.
struct CornerKey {
    std::array<uint32_t, 5> bits;
    friend bool operator==(const CornerKey&, const CornerKey&) = default;
};

struct CornerKeyHash {
    std::size_t operator()(const CornerKey& k) const {
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 32));  // size_t is 32 bits in the browser
    }
};

// Works on bit patterns, so corners match only when their floats are identical; two that differ by
// rounding stay separate vertices.
CornerKey KeyOf(Vector3 p, Vector2 uv) {
    const auto bits = [](float f) {
        f = f == 0.0f ? 0.0f : f;  // -0 and +0 alike
        uint32_t b = 0;
        std::memcpy(&b, &f, sizeof b);  // (the browser's library has no std::bit_cast)
        return b;
    };
    return {{bits(p.x), bits(p.y), bits(p.z), bits(uv.x), bits(uv.y)}};
}

// Exact comparison, with no tolerance: faces whose normals differ by rounding do not share a last
// vertex.
bool SameFace(const Mesh& m, uint32_t v, Vector3 n, Color c) {
    const Vector3 a = m.normals[v];
    const Color b = m.colors[v];
    return a.x == n.x && a.y == n.y && a.z == n.z && b.r == c.r && b.g == c.g && b.b == c.b && b.a == c.a;
}

}  // namespace

Mesh ShareVertices(const Mesh& in) {
    const std::size_t vertices = in.positions.size();
    if (in.normals.size() != vertices || in.colors.size() != vertices || in.uvs.size() != vertices ||
        in.indices.size() % 3 != 0) {
        return in;
    }
    for (uint32_t i : in.indices) {
        if (i >= vertices) return in;
    }
    Mesh out;
    out.name = in.name;
    out.version = in.version;
    const std::size_t triangles = in.indices.size() / 3;
    out.positions.reserve(triangles + 2);
    out.normals.reserve(triangles + 2);
    out.colors.reserve(triangles + 2);
    out.uvs.reserve(triangles + 2);
    out.indices.reserve(in.indices.size());
    // Runs parallel to out.positions. True once a face has fixed the vertex's normal and colour,
    // after which they must not change; until then they are leftovers from the input that no
    // triangle is shaded by.
    std::vector<bool> claimed;
    claimed.reserve(triangles + 2);
    // Output vertices by place and texture coordinates. Several share a key when different faces
    // had to claim their own there. A list is never empty, as add creates and fills it in one
    // step.
    std::unordered_map<CornerKey, std::vector<uint32_t>, CornerKeyHash> at;
    at.reserve(triangles);
    const auto add = [&](const CornerKey& key, uint32_t from, bool claim) {
        const auto v = static_cast<uint32_t>(out.positions.size());
        out.positions.push_back(in.positions[from]);
        out.normals.push_back(in.normals[from]);
        out.colors.push_back(in.colors[from]);
        out.uvs.push_back(in.uvs[from]);
        claimed.push_back(claim);
        at[key].push_back(v);
        return v;
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        const uint32_t* corner = &in.indices[3 * t];
        const Vector3 n = in.normals[corner[2]];
        const Color c = in.colors[corner[2]];
        CornerKey keys[3];
        for (int k = 0; k < 3; ++k) keys[k] = KeyOf(in.positions[corner[k]], in.uvs[corner[k]]);
        // The last corner: a vertex with this face already, else an unclaimed one.
        int turn = -1;
        uint32_t last = 0;
        // The first pass tries all three corners for a vertex already carrying this face before
        // the second spends an unclaimed one, which saves those for faces still to come.
        for (int pass = 0; pass < 2 && turn < 0; ++pass) {
            for (int k = 0; k < 3 && turn < 0; ++k) {
                auto it = at.find(keys[k]);
                if (it == at.end()) continue;
                for (uint32_t v : it->second) {
                    if (pass == 0 ? (claimed[v] && SameFace(out, v, n, c)) : !claimed[v]) {
                        turn = k;
                        last = v;
                        break;
                    }
                }
            }
        }
        // Nothing to reuse, so the input's own last corner is added; it already brings n and c
        // with it.
        if (turn < 0) {
            turn = 2;
            last = add(keys[2], corner[2], true);
        } else if (!claimed[last]) {
            claimed[last] = true;
            out.normals[last] = n;
            out.colors[last] = c;
        }
        // The corners in order, the chosen one last: (turn+1, turn+2, turn).
        uint32_t v[3];
        // Stepping round the triangle keeps its winding. Take a flat square as ABC and ACD, six
        // input vertices: the first adds C, A, B as 0, 1, 2 and writes 1, 2, 0; the second finds
        // its face on C (turn 1), adds D as 3 and writes 3, 1, 0, so four vertices are left.
        for (int k = 0; k < 2; ++k) {
            const int from = (turn + 1 + k) % 3;
            auto it = at.find(keys[from]);
            // Any vertex at this place will do, as its normal and colour are not read for this
            // triangle; a new one is left unclaimed for a later face.
            v[k] = it != at.end() ? it->second.front() : add(keys[from], corner[from], false);
        }
        v[2] = last;
        out.indices.insert(out.indices.end(), {v[0], v[1], v[2]});
    }
    out.subMeshes = in.subMeshes;  // triangles keep their order, so the ranges hold
    return out;
}

}  // namespace engine
