/*
 * Connects a component to its scene, engine and scheduler, which it reaches through its object.
 * The switches store their flag first and then have the scene relist the component, so the scene
 * sees the new state.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace engine {

ENGINE_FRAME_CODE Transform& Component::GetTransform() const { return m_object->GetTransform(); }

Engine& Component::GetEngine() const { return m_object->GetScene().GetEngine(); }

ENGINE_FRAME_CODE const Time& Component::GetTime() const { return GetEngine().GetTime(); }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (m_object) m_object->GetScene().Relist(this);
    // Without an object, on a template or while the scene is building, only the flag changes and
    // no hook runs here.
    if (!m_object || m_object->IsTemplate() || m_object->GetScene().Building()) return;
    // A hidden object or a component not yet created gets no show or hide hook from the switch.
    if (!m_object->ActiveInHierarchy() || !m_created) return;
    Scene& scene = m_object->GetScene();
    if (enabled) {
        scene.RunShowHooks(this);
    } else {
        scene.RunHideHooks(this);
    }
}

void Component::SetUpdating(bool updating) {
    if (m_updating == updating) return;
    m_updating = updating;
    if (m_object) m_object->GetScene().Relist(this);
}

void Component::SetLateUpdating(bool updating) {
    if (m_lateUpdating == updating) return;
    m_lateUpdating = updating;
    if (m_object) m_object->GetScene().Relist(this);
}

// Only adds bits, so one hook going quiet leaves the others as they were.
void Component::Quiet(WalkList list) {
    m_quiet |= list;
    m_object->GetScene().Relist(this);
}

// Reached only when a derived class does not override the hook, so the first call marks it empty.
void Component::OnUpdate() { Quiet(kUpdateList); }

void Component::OnLateUpdate() { Quiet(kLateList); }

void Component::OnFixedUpdate() { Quiet(kFixedList); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return GetEngine().GetScheduler().Start(this, std::move(routine));
}

// The handle alone picks the routine; the owner is not passed.
void Component::StopRoutine(RoutineHandle handle) { GetEngine().GetScheduler().Stop(handle); }

void Component::StopAllRoutines() { GetEngine().GetScheduler().StopAllOwnedBy(this); }

void Component::Invoke(float delay, std::function<void()> fn) {
    GetEngine().GetScheduler().Invoke(this, delay, std::move(fn));
}

}  // namespace engine
