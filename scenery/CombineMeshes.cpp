#include "scenery/CombineMeshes.h"

#include <memory>

#include "engine/Mesh.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"

namespace brimlet {

bool CombineMeshes::CheckSameMeterial(const std::vector<engine::MeshRenderer*>& meshRenderers) {
    for (std::size_t i = 1; i < meshRenderers.size(); ++i) {
        if (meshRenderers[i]->sharedMaterial != meshRenderers[0]->sharedMaterial) return false;
    }
    return true;
}

void CombineMeshes::OnStart() {
    engine::SceneObject& self = Object();
    std::vector<engine::MeshFilter*> filters;
    self.GetComponentsInChildren(filters);
    std::vector<engine::MeshRenderer*> renderers;
    self.GetComponentsInChildren(renderers);
    // Nothing drawn below: nothing to merge.
    if (renderers.empty() || filters.empty()) return;
    if (!CheckSameMeterial(renderers)) return;

    // Each part placed relative to this object, which will draw the merge.
    const engine::Matrix4 toSelf = self.GetTransform().LocalToWorld().InverseAffine();
    std::vector<engine::MeshPart> parts;
    parts.reserve(filters.size());
    for (engine::MeshFilter* f : filters) {
        parts.push_back({f->sharedMesh.get(), toSelf * f->Object().GetTransform().LocalToWorld()});
    }
    auto merged = std::make_shared<engine::Mesh>();
    merged->name = self.Name();
    // The parts' meshes stay with their (hidden) parts, so the merge can
    // read them after hiding.
    if (!engine::MergeMeshes(parts, *merged)) return;
    const std::shared_ptr<engine::Material> material = renderers.front()->sharedMaterial;
    for (engine::MeshFilter* f : filters) f->Object().SetActive(false);

    // This object draws the merge; if it was a part itself, its own holder
    // takes the merged mesh instead of a second holder beside it.
    auto* holder = self.GetComponent<engine::MeshFilter>();
    if (!holder) holder = self.AddComponent<engine::MeshFilter>();
    holder->sharedMesh = std::move(merged);
    auto* renderer = self.GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = self.AddComponent<engine::MeshRenderer>();
    renderer->sharedMaterial = material;
    self.SetActive(true);
    m_merged = true;
}

}  // namespace brimlet
