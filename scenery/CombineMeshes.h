// Merges the mesh parts of a scenery object into one mesh at the first frame
// it is shown, when they all share one material: the object is then drawn
// with one mesh and one material instead of one per part. Parts with
// different materials are left as they are.
#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

namespace brimlet {

class CombineMeshes : public engine::ComponentOf<CombineMeshes> {
public:
    // Whether the merge has been made (false also when it was refused).
    bool Merged() const { return m_merged; }

protected:
    // The first frame in which the object is shown.
    void OnStart() override;

private:
    static bool CheckSameMeterial(const std::vector<engine::MeshRenderer*>& meshRenderers);

    bool m_merged = false;
};

}  // namespace brimlet
