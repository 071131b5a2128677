/*
 * Keeps the tree of scene objects and drives their components' hooks. One vector owns the objects;
 * roots, children and hook lists hold plain pointers into it. A component gets a rising order
 * number when registered, and Relist puts it on the sorted list of each hook it is due, so a frame
 * walks only components with work. Relist must follow a change to the flags it reads. Activation
 * runs creation and show hooks, the next start point runs OnStart, and updates come after that.
 * Destruction is queued, marked, then swept, in that order, so no list is left pointing at freed
 * memory.
 */
#include "engine/Scene.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <typeinfo>
#include <cxxabi.h>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"

namespace engine {

Scene::Scene(Engine& engine) : m_engine(&engine) {
    m_components.reserve(512);
    for (HookList* list : {&m_starts, &m_fixedUpdates, &m_updates, &m_lateUpdates}) list->items.reserve(256);
    m_pendingDestroy.reserve(16);
}

Scene::~Scene() {
    // Teardown at process end: components learn of it, objects go in reverse order.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        for (auto& c : (*it)->m_components) {
            // The flag is set before OnDestroy here, so a show hook asked for during teardown
            // returns at once.
            if (c->m_created && !c->m_destroyed) {
                c->m_destroyed = true;
                c->OnDestroy();
            }
            // The scheduler keeps raw owner pointers, so routines and delayed calls must be marked
            // done before the component is freed.
            m_engine->GetScheduler().ForgetOwner(c.get());
        }
    }
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    // A child of a template is a template too, which keeps the whole subtree out of the Find
    // methods.
    const bool isTemplate = parent && parent->IsTemplate();
    m_objects.push_back(std::make_unique<SceneObject>(*this, std::move(name), isTemplate));
    // The pointer stays good when m_objects grows, because the vector moves the unique_ptrs and
    // not the objects.
    SceneObject* o = m_objects.back().get();
    if (parent) {
        o->m_parent = parent;
        parent->m_children.push_back(o);
        o->m_activeInHierarchy = parent->m_activeInHierarchy;
    } else {
        m_roots.push_back(o);
        o->m_activeInHierarchy = true;
    }
    return o;
}

// A template joins neither m_roots nor a parent's children, so Activate and Describe never reach
// it.
SceneObject* Scene::CreateTemplate(std::string name) {
    m_objects.push_back(std::make_unique<SceneObject>(*this, std::move(name), true));
    return m_objects.back().get();
}

// Copies the subtree without running show hooks or setting active flags; Instantiate does both
// afterwards. The copies are ordinary objects even when the original is a template. A copy without
// a parent is not yet in m_roots.
SceneObject* Scene::Copy(const SceneObject& original, SceneObject* parent) {
    m_objects.push_back(std::make_unique<SceneObject>(*this, original.m_name, false));
    SceneObject* o = m_objects.back().get();
    o->m_tag = original.m_tag;
    o->m_activeSelf = original.m_activeSelf;
    o->m_transform.m_localPosition = original.m_transform.m_localPosition;
    o->m_transform.m_localEuler = original.m_transform.m_localEuler;
    o->m_transform.m_localScale = original.m_transform.m_localScale;
    o->m_parent = parent;
    if (parent) parent->m_children.push_back(o);
    for (const auto& c : original.m_components) {
        std::unique_ptr<Component> copy = c->Clone();
        // The object must be set before Register, since Relist reads its active flag to choose the
        // lists.
        copy->m_object = o;
        Register(copy.get());
        o->m_components.push_back(std::move(copy));
    }
    for (const SceneObject* child : original.m_children) Copy(*child, o);
    return o;
}

SceneObject* Scene::Instantiate(const SceneObject& original, SceneObject* parent, bool keepWorld) {
    const Matrix4 world = original.GetTransform().LocalToWorld();
    SceneObject* o = Copy(original, parent);
    if (!parent) m_roots.push_back(o);
    if (keepWorld) {
        // Only the position is kept in world space; rotation and scale stay the original's local
        // values. With the original at world x = 5 and an unrotated, unscaled parent at x = 2, the
        // new local x is 3.
        const Matrix4 local = parent ? parent->GetTransform().LocalToWorld().InverseAffine() * world : world;
        o->m_transform.m_localPosition = {local.At(0, 3), local.At(1, 3), local.At(2, 3)};
    }
    // Flags first for the whole copy, then hooks, parent first.
    o->m_activeInHierarchy = false;
    // The old value is put back rather than false: while the scene is still being built, the
    // copy's hooks wait for Activate.
    const bool building = m_building;
    m_building = true;
    o->RefreshActive(parent ? parent->m_activeInHierarchy : true);
    m_building = building;
    if (!m_building) ActivateSubtree(o);
    return o;
}

void Scene::Register(Component* c) {
    m_components.push_back(c);
    c->m_order = m_nextOrder++;
    // The answer is stored once, so Relist can return early for components that take no frame
    // hooks.
    c->m_frameHooks = c->TakesFrameHooks();
    Relist(c);
}

// Adds or removes c so that its m_listed bit equals `wanted`; a call that changes nothing leaves
// the version alone. The list is sorted by `key`, and erase relies on the search landing on c
// itself, so the key must not change while c is listed.
void Scene::Place(HookList& list, Component* c, Component::WalkList hook, bool wanted) {
    if (((c->m_listed & hook) != 0) == wanted) return;
    const auto key = list.key;
    const auto at = std::lower_bound(list.items.begin(), list.items.end(), c->*key,
                                     [key](const Component* x, std::uint64_t order) { return x->*key < order; });
    if (wanted) {
        list.items.insert(at, c);
        c->m_listed |= hook;
    } else {
        list.items.erase(at);
        c->m_listed &= static_cast<std::uint8_t>(~hook);
    }
    // A running Walk compares this number to learn that its index may be stale.
    ++list.version;
}

void Scene::Relist(Component* c) {
    c->m_live = c->m_enabled && c->m_object && c->m_object->m_activeInHierarchy;
    // The second test lets an animator that was just forgotten still be taken off the list.
    if (c->m_advanced || (c->m_listed & Component::kAdvanceList)) {
        Place(m_animators, c, Component::kAdvanceList, c->m_advanced && !c->m_advanceResting && c->m_live);
    }
    if (!c->m_frameHooks) return;
    const bool runs = c->m_live && !c->m_destroyed;
    const auto takes = [&](Component::WalkList hook) { return runs && c->m_started && !(c->m_quiet & hook); };
    // A component is on the start list or the update lists, never both: m_started moves it from
    // one to the others.
    Place(m_starts, c, Component::kStartList, runs && !c->m_started);
    Place(m_fixedUpdates, c, Component::kFixedList, takes(Component::kFixedList));
    Place(m_updates, c, Component::kUpdateList, takes(Component::kUpdateList) && c->m_updating);
    Place(m_lateUpdates, c, Component::kLateList, takes(Component::kLateList) && c->m_lateUpdating);
}

// Visits, in order, each component on the list when the walk gets to it,
// among those added to the scene before the walk began. Hooks may change the
// list as it is walked (hiding, showing, starting, creating); then the walk
// finds its place again just after the component it last visited.
template <typename Run>
void Scene::Walk(HookList& list, std::uint64_t limit, Run run) {
    const auto key = list.key;
    std::uint64_t version = list.version;
    for (std::size_t i = 0; i < list.items.size();) {
        Component* c = list.items[i];
        // The order is copied before the hook runs, so finding the place again works even if c has
        // left the list.
        const std::uint64_t order = c->*key;
        // The list is sorted, so everything from here on is also too new.
        if (order >= limit) break;
        run(c);
        if (list.version == version) {
            ++i;
            continue;
        }
        version = list.version;
        // With orders 3, 5, 7, 9, if the hook of 7 removes 3, the list becomes 5, 7, 9 and the
        // search gives index 2, which is 9. A plain ++i would give 3 and skip it.
        i = static_cast<std::size_t>(
            std::upper_bound(list.items.begin(), list.items.end(), order,
                             [key](std::uint64_t o, const Component* x) { return o < x->*key; }) -
            list.items.begin());
    }
}

void Scene::RunShowHooks(Component* c) {
    if (c->m_destroyed) return;
    // Creation runs once, on the first activation, even for a disabled component.
    if (!c->m_created) {
        c->m_created = true;
        c->OnCreate();
    }
    // Tested after OnCreate, which may itself have hidden the object or disabled the component.
    if (c->m_object->m_activeInHierarchy && c->m_enabled && !c->m_shown) {
        c->m_shown = true;
        c->OnShow();
    }
}

void Scene::RunHideHooks(Component* c) {
    if (!c->m_shown) return;
    c->m_shown = false;
    // Only routines stop here; delayed calls outlive hiding and end in ForgetOwner.
    m_engine->GetScheduler().StopAllOwnedBy(c);
    c->OnHide();
}

void Scene::ActivateSubtree(SceneObject* object) {
    if (!object->m_activeInHierarchy) return;
    // Indexes and repeated flag tests are needed because a hook may add components or hide this
    // object, which ends the pass.
    for (std::size_t i = 0; i < object->m_components.size() && object->m_activeInHierarchy; ++i) {
        RunShowHooks(object->m_components[i].get());
    }
    for (std::size_t i = 0; i < object->m_children.size() && object->m_activeInHierarchy; ++i) {
        ActivateSubtree(object->m_children[i]);
    }
}

void Scene::Activate() {
    // Cleared first, so that objects instantiated by the hooks below run their own hooks at once.
    m_building = false;
    // By index: creation hooks may add roots (an object kept across loads, say).
    for (std::size_t i = 0; i < m_roots.size(); ++i) ActivateSubtree(m_roots[i]);
}

// Queues only, so the object stays usable until the next collection. Queuing it twice does no
// harm, as DestroyNow skips one already destroyed.
void Scene::Destroy(SceneObject* object) {
    if (!object || object->m_destroyed) return;
    m_pendingDestroy.push_back(object);
}

// Marks the subtree destroyed but frees nothing. The object goes inactive first, then its children
// are destroyed, last to first, and its own components hear OnDestroy last.
void Scene::DestroyNow(SceneObject* object) {
    if (object->m_destroyed) return;
    if (object->m_activeInHierarchy) {
        object->m_activeSelf = false;
        object->RefreshActive(false);
    }
    for (std::size_t i = object->m_children.size(); i-- > 0;) DestroyNow(object->m_children[i]);
    object->m_destroyed = true;
    for (auto& c : object->m_components) {
        if (c->m_created && !c->m_destroyed) c->OnDestroy();
        c->m_destroyed = true;
        // With m_destroyed set, this takes the component off the hook lists before its memory
        // goes.
        Relist(c.get());
        m_engine->GetScheduler().ForgetOwner(c.get());
    }
    m_destroyedAny = true;
}

void Scene::CollectDestroyedNow() {
    // By index, since an OnDestroy hook may queue further objects, which are then handled in this
    // same pass.
    for (std::size_t i = 0; i < m_pendingDestroy.size(); ++i) DestroyNow(m_pendingDestroy[i]);
    m_pendingDestroy.clear();
    if (!m_destroyedAny) return;
    m_destroyedAny = false;
    // The plain pointers go before m_objects is swept, because these tests read the objects they
    // point to.
    std::erase_if(m_components, [](Component* c) { return c->m_destroyed; });
    std::erase_if(m_roots, [](SceneObject* o) { return o->m_destroyed; });
    for (auto& o : m_objects) {
        if (!o->m_destroyed) std::erase_if(o->m_children, [](SceneObject* ch) { return ch->m_destroyed; });
    }
    std::erase_if(m_objects, [](const std::unique_ptr<SceneObject>& o) { return o->m_destroyed; });
}

void Scene::Clear() {
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        // Only a root's own persistent flag counts; a persistent child under an ordinary root is
        // destroyed with it.
        if (!m_roots[i]->m_persistent) DestroyNow(m_roots[i]);
    }
    // Templates belong to the scene that built them.
    for (auto& o : m_objects) {
        if (o->m_isTemplate && !o->m_destroyed) {
            o->m_destroyed = true;
            // Templates are marked without hooks; without this flag a collection that found only
            // templates would return before its sweep.
            m_destroyedAny = true;
        }
    }
    CollectDestroyed();
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    // The search goes in creation order and also finds hidden objects and those queued for
    // destruction. It returns null when there is no match.
    for (const auto& o : m_objects) {
        if (!o->m_isTemplate && !o->m_destroyed && o->m_tag == tag) return o.get();
    }
    return nullptr;
}

SceneObject* Scene::FindByName(std::string_view name) const {
    for (const auto& o : m_objects) {
        if (!o->m_isTemplate && !o->m_destroyed && o->m_name == name) return o.get();
    }
    return nullptr;
}

ENGINE_FRAME_CODE void Scene::RunPendingStarts() {
    if (m_starts.items.empty()) return;
    // Components added meanwhile wait for the next start point.
    Walk(m_starts, m_nextOrder, [this](Component* c) {
        // Marked and relisted before the hook, so RunUpdates reaches the component in this same
        // frame, and a hook that hides it is obeyed.
        c->m_started = true;
        Relist(c);
        c->OnStart();
    });
}

ENGINE_FRAME_CODE void Scene::PrefetchFrame() const {
    // First every component on a per-frame list, then, with those on their
    // way, what each reaches first: its object's placement, an animator's
    // state and keys.
    const HookList* lists[] = {&m_fixedUpdates, &m_updates, &m_animators, &m_lateUpdates};
    // Prefetching an invalid address does not fault, so an empty list needs no test.
    for (const HookList* list : lists) __builtin_prefetch(list->items.data());
    for (const HookList* list : lists) {
        for (const Component* c : list->items) {
            __builtin_prefetch(c);
            __builtin_prefetch(reinterpret_cast<const char*>(c) + 64);
        }
    }
    for (const Component* c : m_animators.items) static_cast<const Animator*>(c)->PrefetchStep();
    // Their objects: the scene link each hook's clock goes through, and the
    // placement most of them read or set.
    for (const HookList* list : lists) {
        for (const Component* c : list->items) {
            // Reading m_object touches the component itself, which is why this pass follows the
            // one that fetched the components.
            const auto* object = reinterpret_cast<const char*>(c->m_object);
            __builtin_prefetch(object);
            __builtin_prefetch(object + 64);
        }
    }
    // By now the animators' bindings are in: the placements their tracks set.
    for (const Component* c : m_animators.items) static_cast<const Animator*>(c)->PrefetchTargets();
}

ENGINE_FRAME_CODE void Scene::RunUpdates() {
    RunPendingStarts();
    Walk(m_updates, m_nextOrder, [](Component* c) { c->OnUpdate(); });
}

ENGINE_FRAME_CODE void Scene::RunLateUpdates() {
    Walk(m_lateUpdates, m_nextOrder, [](Component* c) { c->OnLateUpdate(); });
}

void Scene::TrackAnimator(Animator* a) {
    // Animators are walked in the order they were tracked, not registered. The number must be set
    // before Relist, which sorts by it.
    a->m_advanceOrder = m_nextAdvanceOrder++;
    a->m_advanced = true;
    Relist(a);
}

void Scene::ForgetAnimator(Animator* a) {
    a->m_advanced = false;
    Relist(a);
}

void Scene::RestAnimator(Animator* a, bool resting) {
    if (a->m_advanceResting == resting) return;
    // A resting animator keeps its order number, so on waking it returns to its old place.
    a->m_advanceResting = resting;
    Relist(a);
}

ENGINE_FRAME_CODE void Scene::AdvanceAnimators(float dt) {
    // Animators taken in during the walk (an animation event showing
    // another) are reached in this walk too.
    Walk(m_animators, UINT64_MAX, [dt](Component* c) { static_cast<Animator*>(c)->Advance(dt); });
}

ENGINE_FRAME_CODE void Scene::RunFixedUpdates() {
    Walk(m_fixedUpdates, m_nextOrder, [](Component* c) { c->OnFixedUpdate(); });
}

}  // namespace engine

namespace engine {

namespace {
std::string TypeName(const Component& c) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    // Falls back to the raw type name if demangling fails. The buffer comes from malloc, hence the
    // free below, which accepts null.
    std::string name = status == 0 && demangled ? demangled : typeid(c).name();
    std::free(demangled);
    // Drops the namespace: "engine::Animator" becomes "Animator".
    const std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string DescribeObject(const SceneObject& o, int depth) {
    std::string out(static_cast<std::size_t>(depth) * 2, ' ');
    out += o.Name();
    if (!o.Tag().empty()) out += " [" + o.Tag() + "]";
    if (!o.ActiveSelf()) out += " (hidden)";
    if (!o.Components().empty()) {
        out += ":";
        for (const auto& c : o.Components()) out += " " + TypeName(*c);
    }
    out += "\n";
    // Runs of identical siblings (rings and pools) are written once, with a count.
    const auto& children = o.Children();
    for (std::size_t i = 0; i < children.size();) {
        // The text covers the child's whole subtree, so siblings match only if everything shown
        // below them does too.
        const std::string text = DescribeObject(*children[i], depth + 1);
        std::size_t j = i + 1;
        while (j < children.size() && DescribeObject(*children[j], depth + 1) == text) ++j;
        if (j - i > 1) {
            const std::size_t eol = text.find('\n');
            // The count goes at the end of the first line: three equal siblings give i = 0, j = 3
            // and "  x3", followed by the subtree once.
            out += text.substr(0, eol) + "  x" + std::to_string(j - i) + text.substr(eol);
        } else {
            out += text;
        }
        i = j;
    }
    return out;
}
}  // namespace

std::string Scene::Describe() const {
    std::string out;
    for (const SceneObject* root : m_roots) out += DescribeObject(*root, 0);
    return out;
}

}  // namespace engine
