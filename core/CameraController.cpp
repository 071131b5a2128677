/*
 * Starts the camera at Dist from the origin, then on each late update moves it part of the way
 * towards the player's y and z plus Dist.
 */
#include "core/CameraController.h"

#include "core/Player.h"
#include "engine/FrameCode.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace brimlet {

using engine::Vector3;

void CameraController::Init() { GetTransform().SetPosition(Vector3{0.0f, 0.0f, 0.0f} + Dist); }

ENGINE_FRAME_CODE void CameraController::OnLateUpdate() {
    const Vector3 p = m_player->GetTransform().Position();
    const Vector3 follow = Vector3{0.0f, p.y, p.z} + Dist;
    // At 60 frames a second the factor is 0.1, a tenth of the remaining gap.
    GetTransform().SetPosition(Vector3::Lerp(GetTransform().Position(), follow, 6.0f * GetTime().Delta()));
}

void CameraController::Shift(Vector3 offset) { GetTransform().SetPosition(GetTransform().Position() + offset); }

}  // namespace brimlet
