// Mesh merging: many placed meshes made into one, so that an object built of
// several parts sharing one material is drawn with one mesh.
//
// Each part's vertices are carried into the merged mesh's space by the part's
// matrix: positions as points, normals by the inverse transpose (so that a
// stretched part keeps its normals square to its faces), then normalised.
// Colours and texture coordinates come along as they are; a part without
// them gets white and (0, 0) when another part has them. Indices are offset
// by the vertices before them; a part under a mirroring matrix (negative
// determinant) has its triangles' winding turned back, so its faces still
// face out. All sub-meshes become one.
#pragma once

#include <span>
#include <string>

#include "engine/Math.h"
#include "engine/Render.h"

namespace engine {

struct MeshPart {
    const Mesh* mesh = nullptr;  // skipped when null
    Matrix4 transform;           // from the part's space into the merged mesh's
};

// Why a merge was refused; empty when it was not.
struct MergeProblem {
    std::string message;
};

// Replaces `out`'s geometry with the merged parts and bumps its version.
// Returns false, leaving `out` as it was, when a part is malformed (an index
// past its vertices, normals, colours or uvs neither empty nor one per
// vertex, a triangle list whose length is not a multiple of three) or the
// total does not fit 32-bit indices; `problem` then names the part.
bool MergeMeshes(std::span<const MeshPart> parts, Mesh& out, MergeProblem* problem = nullptr);

// The same triangles with as few vertices as flat shading allows. A triangle
// is shaded by the normal and colour of its last vertex, so its other two
// corners may be any vertex at the same place with the same texture
// coordinates; each triangle is turned (its winding kept) so that its last
// corner is a vertex that already carries its face, or one no face has
// claimed yet. A closed shape then needs about one vertex a triangle instead
// of three. Needs normals, colours and uvs one per vertex (returns `in`
// unchanged otherwise); triangles and sub-meshes keep their order.
Mesh ShareVertices(const Mesh& in);

}  // namespace engine
