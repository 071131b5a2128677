#include "engine/DrawList.h"

namespace engine {

int DrawList::DrawCalls() const {
    int calls = 1;  // the sky
    if (hasCamera) {
        for (const DrawItem& item : opaque) calls += item.shape->DrawCalls();
        for (const DrawItem& item : transparent) calls += item.shape->DrawCalls();
    }
    for (const QuadBatch& b : batches) calls += b.count > 0 && (!b.scene || hasCamera);
    return calls;
}

const QuadRun* DrawList::RunOf(const Component* source) const {
    for (const QuadRun& run : runs) {
        if (run.source == source) return &run;
    }
    return nullptr;
}

}  // namespace engine
