// Components: the behaviour attached to scene objects.
//
// A component is created with `SceneObject::AddComponent<T>()` and gets these
// hooks, each run by the scene (the order is spelled out in docs/engine.md):
//
//   OnCreate      once, the first time its object is shown in the hierarchy
//                 (at once if it already is); references are looked up here.
//   OnShow        every time the component becomes live: its object shown in
//                 the hierarchy and the component enabled. Runs after OnCreate.
//   OnStart       once, before the component's first OnUpdate.
//   OnUpdate      every frame while live.
//   OnLateUpdate  every frame while live, after all OnUpdate calls and routines.
//   OnFixedUpdate every physics step (50 a second of game time) while live.
//   OnHide        when it stops being live; its routines are stopped first.
//   OnDestroy     when the component or its object is destroyed.
//
// Components of a template object never get hooks; copies do.
//
// The frame never asks every component whether it runs: the scene keeps a
// list per per-frame hook of the live components that take it, updated as
// components start, are switched on or off, are destroyed and as their
// objects are shown or hidden. A component that leaves OnUpdate,
// OnLateUpdate or OnFixedUpdate as it is here leaves that hook's list the
// first time the empty hook is called, so overrides do not call these.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/Routine.h"

namespace engine {

class Engine;
class Scene;
class SceneObject;
class Time;
class Transform;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;

    SceneObject& Object() const { return *m_object; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;
    const Time& GetTime() const;

    // Switch on or off ("enabled"); a switched-off component gets no per-frame hooks.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Whether OnUpdate is called (while live and started). A component with
    // nothing to do in its update for a while (a tile at rest) takes itself
    // off the walk, and back on as soon as it has; true to begin with.
    bool Updating() const { return m_updating; }
    void SetUpdating(bool updating);
    // The same for OnLateUpdate: a component that only keeps something in
    // step (a tile's look) rests while nothing it follows changes, and is
    // woken by whatever changes it; true to begin with.
    bool LateUpdating() const { return m_lateUpdating; }
    void SetLateUpdating(bool updating);
    // Enabled and on an object shown in the hierarchy (kept by the scene as
    // either changes, so asking costs nothing).
    bool IsLive() const { return m_live; }

    // Starts a routine owned by this component; its first step runs now.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    // Calls `fn` after `delay` seconds of game time.
    void Invoke(float delay, std::function<void()> fn);

    // Named operations that content (animation events) may call on this
    // component. Returns true when the name is one of its operations.
    virtual bool OnMessage(std::string_view name) {
        (void)name;
        return false;
    }

    // False for components that only hold data (widgets, renderers, sound
    // sources...): they get the creation, show, hide and destroy hooks but no
    // OnStart, OnUpdate, OnLateUpdate or OnFixedUpdate, and cost the frame nothing.
    virtual bool TakesFrameHooks() const { return true; }

    // A copy of this component for a copy of its object: the derived class's
    // fields are copied, the runtime state (object, hooks run) is fresh.
    virtual std::unique_ptr<Component> Clone() const = 0;

protected:
    Component(const Component& other) : m_enabled(other.m_enabled) {}
    Component& operator=(const Component&) = delete;

    virtual void OnCreate() {}
    virtual void OnShow() {}
    virtual void OnStart() {}
    // Empty: each takes the component off that hook's list.
    virtual void OnUpdate();
    virtual void OnLateUpdate();
    virtual void OnFixedUpdate();
    virtual void OnHide() {}
    virtual void OnDestroy() {}

private:
    friend class Scene;
    friend class SceneObject;

    // The per-frame lists the scene keeps (bits of `m_listed` and `m_quiet`).
    enum WalkList : std::uint8_t { kStartList = 1, kFixedList = 2, kUpdateList = 4, kLateList = 8, kAdvanceList = 16 };
    void Quiet(WalkList list);

    SceneObject* m_object = nullptr;
    std::uint64_t m_order = 0;  // when the scene took it in; the lists keep this order
    std::uint64_t m_advanceOrder = 0;  // when the engine took it in to advance each frame (animators)
    bool m_advanced = false;           // the engine advances it each frame while it is live
    bool m_advanceResting = false;     // ...and not at rest (an animator held at a clip's end)
    bool m_enabled = true;
    bool m_live = false;        // enabled and the object shown in the hierarchy
    bool m_updating = true;     // SetUpdating
    bool m_lateUpdating = true; // SetLateUpdating
    bool m_frameHooks = false;  // in the live tree and takes the per-frame hooks
    std::uint8_t m_listed = 0;  // the lists it is on
    std::uint8_t m_quiet = 0;   // per-frame hooks it leaves empty
    bool m_created = false;    // OnCreate has run
    bool m_shown = false;      // OnShow has run without a matching OnHide
    bool m_started = false;    // OnStart has run
    bool m_destroyed = false;  // waiting for the end of the frame
};

// Gives a component its Clone by its copy constructor.
template <typename Derived, typename Base = Component>
class ComponentOf : public Base {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

protected:
    ComponentOf() = default;
    ComponentOf(const ComponentOf&) = default;
};

}  // namespace engine
