#include "scenery/Step.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace brimlet {

namespace {
constexpr float kLife = 1.0f;        // seconds
constexpr float kRisePerStep = 0.1f;  // world units per physics step, along its own up
}  // namespace

void Step::Show(engine::Vector3 position) {
    m_time.Start(GetTime());
    GetTransform().SetPosition(position);
    Object().SetActive(true);
}

void Step::OnFixedUpdate() {
    if (m_time.Beyond(GetTime(), kLife)) Finish();
    GetTransform().TranslateSelf(engine::Vector3{0.0f, kRisePerStep, 0.0f});
}

void Step::Finish() { Object().SetActive(false); }

}  // namespace brimlet
