#include "engine/Mesh.h"

#include <cstdint>
#include <limits>
#include <string>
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
        return (r * s).Normalized();
    }
};

bool Fail(MergeProblem* problem, std::size_t part, const char* what) {
    if (problem) problem->message = "mesh part " + std::to_string(part) + ": " + what;
    return false;
}

template <typename T>
bool PerVertex(const std::vector<T>& attribute, std::size_t vertices) {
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
            if (static_cast<std::size_t>(first) + count > m->indices.size()) return "a sub-mesh lies past its indices";
            for (uint32_t i = first; i < first + count; ++i) {
                if (m->indices[i] >= n) return "an index lies past its vertices";
            }
            return nullptr;
        };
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
        const auto base = static_cast<uint32_t>(positions.size());
        const NormalMatrix nm(part.transform);
        for (const Vector3& v : m->positions) positions.push_back(part.transform.MultiplyPoint(v));
        if (anyNormals) {
            if (m->normals.empty()) {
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
                indices.push_back(base + a);
                indices.push_back(base + (mirrored ? c : b));
                indices.push_back(base + (mirrored ? b : c));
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

}  // namespace engine
