/*
 * Works out what a frame costs, and finds a component's quads, by walking the finished list
 * without changing it.
 */
#include "engine/DrawList.h"

namespace engine {

int DrawList::DrawCalls() const {
    int calls = 1;  // the sky
    if (hasCamera) {
        for (const std::vector<DrawItem>* items : {&opaque, &transparent}) {
            for (std::size_t i = 0; i < items->size(); ++i) {
                const DrawItem& item = (*items)[i];
                // Only the first item of a run of like neighbours adds calls: A, A, B, with A
                // indexed in two ranges and B unindexed, gives 2 + 0 + 1 = 3.
                if (i == 0 || !SameDraw((*items)[i - 1], item)) calls += item.shape->DrawCalls();
            }
        }
    }
    // Adds 0 or 1: an empty batch costs nothing, nor does scene text without a camera.
    for (const QuadBatch& b : batches) calls += b.count > 0 && (!b.scene || hasCamera);
    return calls;
}

int DrawList::Vertices() const {
    std::size_t vertices = quadVertices.size();
    if (hasCamera) {
        for (const std::vector<DrawItem>* items : {&opaque, &transparent}) {
            for (const DrawItem& item : *items) vertices += item.shape->vertexCount;
        }
    }
    return static_cast<int>(vertices);
}

const QuadRun* DrawList::RunOf(const Component* source) const {
    for (const QuadRun& run : runs) {
        if (run.source == source) return &run;
    }
    return nullptr;
}

}  // namespace engine
