// The character's soft round shadow. It lies on the course under the
// character and grows smaller and fainter as the model rises in a hop, so a
// hop's height reads at a glance; when the character drops below the course
// (a fall) it fades away, as there is nothing under it to fall on.
//
// It sits on a child of the character next to the posed "Model" and reads the
// model's local height after every frame; it never moves the model.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class SceneObject;
class SpriteRenderer;
}  // namespace engine

namespace brimlet {

class BlobShadow : public engine::ComponentOf<BlobShadow> {
public:
    float m_size = 0.46f;    // world units across, with the model on the ground
    float m_alpha = 0.32f;   // opacity with the model on the ground
    float m_lift = 0.008f;   // world units above the course, clear of the tile's top
    float m_shrink = 0.9f;   // how fast it shrinks per world unit of height
    float m_minScale = 0.45f;
    float m_fadeDepth = 0.2f;  // world units below the course at which it is gone

    // Size and opacity factor for a model `height` world units above the ground.
    static float ScaleAt(float height, float shrink, float minScale);

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    engine::SceneObject* m_model = nullptr;
    engine::SpriteRenderer* m_renderer = nullptr;
};

}  // namespace brimlet
