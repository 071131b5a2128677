#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Scene.h"

namespace engine {

// ---- Transform ----

Matrix4 Transform::LocalToWorld() const {
    const Matrix4 local = LocalMatrix();
    const SceneObject* parent = m_owner->Parent();
    return parent ? parent->GetTransform().LocalToWorld() * local : local;
}

namespace {
// Where the origin of `object`'s space lies in the world, when neither it nor
// any object above it is turned or scaled: then the matrices' product is a
// sum of positions, added in the order the product adds them, and no sine or
// cosine is worked out. False if one is turned or scaled.
ENGINE_FRAME_CODE bool OnlyMovedOrigin(const SceneObject& object, Vector3& origin) {
    const Transform& t = object.GetTransform();
    if (!(t.LocalEulerAngles() == Vector3{}) || !(t.LocalScale() == Vector3{1.0f, 1.0f, 1.0f})) return false;
    if (const SceneObject* parent = object.Parent()) {
        Vector3 above;
        if (!OnlyMovedOrigin(*parent, above)) return false;
        origin = t.LocalPosition() + above;
    } else {
        origin = t.LocalPosition();
    }
    return true;
}
}  // namespace

ENGINE_FRAME_CODE Vector3 Transform::Position() const {
    const SceneObject* parent = m_owner->Parent();
    if (!parent) return m_localPosition;
    if (Vector3 origin; OnlyMovedOrigin(*parent, origin)) return m_localPosition + origin;
    return ThroughParent(m_localPosition, false);
}

ENGINE_FRAME_CODE void Transform::SetPosition(Vector3 world) {
    const SceneObject* parent = m_owner->Parent();
    if (!parent) {
        m_localPosition = world;
    } else if (Vector3 origin; OnlyMovedOrigin(*parent, origin)) {
        m_localPosition = world - origin;
    } else {
        m_localPosition = ThroughParent(world, true);
    }
}

[[gnu::noinline]] Vector3 Transform::ThroughParent(Vector3 point, bool intoParent) const {
    const Matrix4 parent = m_owner->Parent()->GetTransform().LocalToWorld();
    return intoParent ? parent.InverseAffine().MultiplyPoint(point) : parent.MultiplyPoint(point);
}

void Transform::TranslateSelf(Vector3 delta) {
    // Along the object's own axes, measured in its parent's space (scale does
    // not stretch the step).
    m_localPosition += Matrix4::RotationEuler(m_localEuler).MultiplyVector(delta);
}

// ---- SceneObject ----

SceneObject::SceneObject(Scene& scene, std::string name, bool isTemplate)
    : m_scene(&scene), m_name(std::move(name)), m_transform(*this), m_isTemplate(isTemplate) {}

SceneObject::~SceneObject() = default;

bool SceneObject::IsPersistent() const {
    const SceneObject* root = this;
    while (root->m_parent) root = root->m_parent;
    return root->m_persistent;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    if (m_isTemplate) return;
    RefreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

void SceneObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && m_activeSelf && !m_isTemplate && !m_destroyed;
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    for (const auto& c : m_components) m_scene->Relist(c.get());
    if (now) {
        RunShowHooks();
        // A hook may have hidden this object again; then the children stay hidden.
        if (!m_activeInHierarchy) return;
        // By index, without a copy: showing must not allocate during a run.
        for (std::size_t i = 0; i < m_children.size() && m_activeInHierarchy; ++i) {
            m_children[i]->RefreshActive(true);
        }
    } else {
        for (std::size_t i = m_children.size(); i-- > 0;) {
            if (i < m_children.size()) m_children[i]->RefreshActive(false);
        }
        RunHideHooks();
    }
}

void SceneObject::RunShowHooks() {
    if (m_scene->Building()) return;
    // By index: OnCreate may add components to this object.
    for (std::size_t i = 0; i < m_components.size() && m_activeInHierarchy; ++i) {
        m_scene->RunShowHooks(m_components[i].get());
    }
}

void SceneObject::RunHideHooks() {
    if (m_scene->Building()) return;
    for (std::size_t i = m_components.size(); i-- > 0;) m_scene->RunHideHooks(m_components[i].get());
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (SceneObject* child : m_children) {
        if (child->m_name == name) return child;
    }
    return nullptr;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == m_parent || parent == this) return;
    Matrix4 world;
    if (keepWorld) world = m_transform.LocalToWorld();
    if (m_parent) {
        std::erase(m_parent->m_children, this);
    } else if (!m_isTemplate) {
        std::erase(m_scene->m_roots, this);
    }
    m_parent = parent;
    if (parent) {
        parent->m_children.push_back(this);
    } else if (!m_isTemplate) {
        m_scene->m_roots.push_back(this);
    }
    if (keepWorld) {
        const Matrix4 local = parent ? parent->GetTransform().LocalToWorld().InverseAffine() * world : world;
        m_transform.m_localPosition = {local.At(0, 3), local.At(1, 3), local.At(2, 3)};
    }
    RefreshActive(parent ? parent->m_activeInHierarchy : true);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_object = this;
    m_components.push_back(std::move(c));
    if (m_isTemplate) return;
    m_scene->Register(raw);
    if (m_activeInHierarchy && !m_scene->Building()) m_scene->RunShowHooks(raw);
}

bool SceneObject::SendMessage(std::string_view name) {
    bool handled = false;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (m_components[i]->OnMessage(name)) handled = true;
    }
    return handled;
}

}  // namespace engine
