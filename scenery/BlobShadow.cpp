/*
 * Each late update turns the parent's height plus the model's hop into one factor that both
 * shrinks and dims the sprite, and keeps the shadow under the parent at a fixed height.
 */
#include "scenery/BlobShadow.h"

#include <algorithm>

#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"

namespace brimlet {

using engine::Vector3;

float BlobShadow::ScaleAt(float height, float shrink, float minScale) {
    // Heights below zero count as zero. With shrink 0.9, height 1 gives about 0.53, while height 2
    // gives 0.36 and is held at a minimum of 0.45.
    return std::clamp(1.0f / (1.0f + std::max(height, 0.0f) * shrink), minScale, 1.0f);
}

void BlobShadow::OnCreate() {
    if (engine::SceneObject* parent = Object().Parent()) m_model = parent->FindChild("Model");
    m_renderer = Object().GetComponent<engine::SpriteRenderer>();
}

ENGINE_FRAME_CODE void BlobShadow::OnLateUpdate() {
    engine::SceneObject* parent = Object().Parent();
    if (!parent || !m_renderer) return;
    const Vector3 base = parent->GetTransform().Position();
    const float modelHeight = m_model ? m_model->GetTransform().LocalPosition().y : 0.0f;
    // Height above the course: the character's own (dropping back after a
    // continue) plus the model's hop.
    const float height = std::max(base.y, 0.0f) + modelHeight;
    const float scale = ScaleAt(height, m_shrink, m_minScale);
    // At a depth of 0.2, y -0.1 halves the opacity; a depth of zero skips the division.
    const float fade = m_fadeDepth > 0.0f ? std::clamp(1.0f + std::min(base.y, 0.0f) / m_fadeDepth, 0.0f, 1.0f) : 1.0f;
    GetTransform().SetPosition(Vector3{base.x, m_lift, base.z});
    m_renderer->size = engine::Vector2{m_size * scale, m_size * scale};
    m_renderer->color.a = m_alpha * scale * fade;
}

}  // namespace brimlet
