// Scene objects: named, tagged nodes of the scene tree with a placement and
// components.
//
// An object is shown or hidden by itself (`ActiveSelf`) and is live only when
// it and all its ancestors are shown (`ActiveInHierarchy`). Showing and hiding
// run the components' OnShow/OnHide hooks: showing walks the subtree parent
// first, hiding walks it children first, in reverse order. Objects are owned by
// their scene and made with `Scene::CreateObject` or copied from a template
// with `Scene::Instantiate`.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Scene;
class SceneObject;

// Position, rotation (Euler angles in degrees) and scale of an object,
// relative to its parent; world values go through the parents' matrices.
class Transform {
public:
    explicit Transform(SceneObject& owner) : m_owner(&owner) {}

    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 p) { m_localPosition = p; }
    Vector3 LocalEulerAngles() const { return m_localEuler; }
    void SetLocalEulerAngles(Vector3 degrees) { m_localEuler = degrees; }
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vector3 s) { m_localScale = s; }

    // World position. For an object without a parent it is the local position.
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    // Moves by `delta` measured along the object's own axes.
    void TranslateSelf(Vector3 delta);

    Matrix4 LocalMatrix() const { return Matrix4::TRS(m_localPosition, m_localEuler, m_localScale); }
    Matrix4 LocalToWorld() const;

private:
    friend class SceneObject;
    friend class Scene;
    // `point` taken out of the parent's space (or into it) by the whole
    // matrix, for a parent that is turned or scaled.
    Vector3 ThroughParent(Vector3 point, bool intoParent) const;
    SceneObject* m_owner;
    Vector3 m_localPosition{};
    Vector3 m_localEuler{};
    Vector3 m_localScale{1.0f, 1.0f, 1.0f};
};

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name, bool isTemplate);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Scene& GetScene() const { return *m_scene; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool IsTemplate() const { return m_isTemplate; }
    // Kept when another scene is loaded (roots only; children come along).
    bool IsPersistent() const;
    void SetPersistent(bool persistent) { m_persistent = persistent; }

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    SceneObject* Parent() const { return m_parent; }
    const std::vector<SceneObject*>& Children() const { return m_children; }
    SceneObject* Child(std::size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    SceneObject* FindChild(std::string_view name) const;
    // Re-parents the object (nullptr: a root). With `keepWorld` the world
    // placement stays; otherwise the local placement is kept and now counts
    // relative to the new parent.
    void SetParent(SceneObject* parent, bool keepWorld);

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    // This object and its descendants, in hierarchy order; hidden ones only if asked.
    template <typename T>
    T* GetComponentInChildren(bool includeHidden = false) const {
        if (!includeHidden && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (SceneObject* child : m_children) {
            if (T* t = child->GetComponentInChildren<T>(includeHidden)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeHidden = false) const {
        if (!includeHidden && !m_activeInHierarchy) return;
        for (const auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (SceneObject* child : m_children) child->GetComponentsInChildren<T>(out, includeHidden);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // Calls the named operation on every component of this object that has
    // it; returns whether any did. Used by animation events.
    bool SendMessage(std::string_view name);

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);
    void RunShowHooks();
    void RunHideHooks();

    Scene* m_scene;
    std::string m_name;
    std::string m_tag;
    Transform m_transform;
    SceneObject* m_parent = nullptr;
    std::vector<SceneObject*> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_isTemplate;
    bool m_persistent = false;
    bool m_destroyed = false;
};

}  // namespace engine
