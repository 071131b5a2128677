// The scene: every object the game has, live or template, and the walk that
// runs their components' hooks.
//
// A scene is built by a builder function (see `Engine::RegisterScene`). While
// it builds, no hooks run; when it is done, `Activate` creates and shows every
// object that is shown in the hierarchy, root by root, parent first, each
// component's OnCreate then OnShow. Objects kept across loads (persistent
// roots) survive `Clear`.
//
// Templates are objects that stand outside the live tree: their components
// never run. `Instantiate` copies a template (or any object) into the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SceneObject.h"

namespace engine {

class Animator;
class Engine;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return *m_engine; }

    // A new shown object under `parent` (a root when null). Under a template
    // it becomes part of that template.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // A new template root; copies of it are made with Instantiate.
    SceneObject* CreateTemplate(std::string name);
    // Copies `original` and its subtree under `parent`. With `keepWorld` the
    // copy keeps the original's world placement; otherwise its local placement
    // counts relative to `parent`. The copy's hooks run before this returns.
    SceneObject* Instantiate(const SceneObject& original, SceneObject* parent, bool keepWorld);
    // Destroys the object and its subtree at the end of the frame.
    void Destroy(SceneObject* object);

    // The first object with this tag, in creation order, shown or hidden; templates excluded.
    SceneObject* FindWithTag(std::string_view tag) const;
    SceneObject* FindByName(std::string_view name) const;
    const std::vector<SceneObject*>& Roots() const { return m_roots; }

    // Building: hooks wait until Activate.
    void BeginBuild() { m_building = true; }
    void Activate();
    bool Building() const { return m_building; }
    // Destroys every object that is not kept across loads, at once.
    void Clear();

    // Frame walk, driven by Engine::Step. Each walk goes over its own list of
    // the live components that take that hook, in the order they were added.
    void RunPendingStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunFixedUpdates();
    void CollectDestroyed() {
        if (!m_pendingDestroy.empty() || m_destroyedAny) CollectDestroyedNow();
    }
    // Asks for every listed component's memory at once, so the walks that
    // follow find it on the way instead of waiting on each in turn.
    void PrefetchFrame() const;
    // The lists themselves, the first step of that, and the engine's link
    // (what `Component::GetTime` goes through).
    void PrefetchLists() const {
        __builtin_prefetch(this);
        const auto* from = reinterpret_cast<const char*>(&m_starts);
        const auto* to = reinterpret_cast<const char*>(&m_animators + 1);
        for (const char* line = from; line < to; line += 64) __builtin_prefetch(line);
        __builtin_prefetch(to - 1);
    }

    // Animators the engine advances each frame while they are live, in the
    // order they were taken in (engine/Animator.h).
    void TrackAnimator(Animator* a);
    void ForgetAnimator(Animator* a);
    // An animator with nothing to advance (held at the end of a clip) rests
    // off the walk, keeping its place for when it is woken.
    void RestAnimator(Animator* a, bool resting);
    void AdvanceAnimators(float dt);

    // The live tree as indented text: name, [tag], (hidden), components.
    std::string Describe() const;

    // Every live-tree component, in the order they were added.
    const std::vector<Component*>& AllComponents() const { return m_components; }
    std::size_t ObjectCount() const { return m_objects.size(); }

private:
    friend class SceneObject;
    friend class Component;

    // Live components that take one per-frame hook, in the order they were
    // added. `version` counts changes, so a walk knows when to find its
    // place again.
    struct HookList {
        std::vector<Component*> items;
        std::uint64_t version = 0;
        std::uint64_t Component::*key = &Component::m_order;  // the order kept
    };
    // `limit`: components of a later `key` are not visited.
    template <typename Run>
    void Walk(HookList& list, std::uint64_t limit, Run run);
    void Place(HookList& list, Component* c, Component::WalkList hook, bool wanted);
    // Puts `c` on the lists its state calls for, and off the others.
    void Relist(Component* c);

    void CollectDestroyedNow();
    void Register(Component* c);
    void RunShowHooks(Component* c);
    void RunHideHooks(Component* c);
    void ActivateSubtree(SceneObject* object);
    SceneObject* Copy(const SceneObject& original, SceneObject* parent);
    void DestroyNow(SceneObject* object);

    Engine* m_engine;
    std::vector<std::unique_ptr<SceneObject>> m_objects;  // live tree and templates
    std::vector<SceneObject*> m_roots;                     // live roots, in creation order
    std::vector<Component*> m_components;                  // live-tree components
    HookList m_starts;                                     // live, not yet started
    HookList m_fixedUpdates;                               // live and started, from here on
    HookList m_updates;
    HookList m_lateUpdates;
    HookList m_animators{.key = &Component::m_advanceOrder};
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_nextAdvanceOrder = 0;
    std::vector<SceneObject*> m_pendingDestroy;
    bool m_building = false;
    bool m_destroyedAny = false;
};

}  // namespace engine
