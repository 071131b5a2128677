#include "engine/Animator.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {

int32_t Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

int AnimatorController::Find(int32_t hash) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (Animator::StringToHash(states[i].name) == hash) return static_cast<int>(i);
    }
    return -1;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    m_controller = std::move(controller);
    m_stateHashes.clear();
    m_bools.clear();
    m_state = -1;
    m_time = 0.0f;
    if (!m_controller) return;
    for (const auto& s : m_controller->states) m_stateHashes.push_back(StringToHash(s.name));
    for (const auto& p : m_controller->parameters) m_bools.emplace_back(StringToHash(p), false);
}

void Animator::OnCreate() { GetEngine().RegisterAnimator(this); }

void Animator::OnDestroy() { GetEngine().UnregisterAnimator(this); }

void Animator::OnShow() {
    if (!m_controller) return;
    const int32_t def = StringToHash(m_controller->defaultState);
    for (std::size_t i = 0; i < m_stateHashes.size(); ++i) {
        if (m_stateHashes[i] == def) {
            Enter(static_cast<int>(i), 0.0f);
            return;
        }
    }
    m_state = -1;
}

void Animator::Enter(int index, float time) {
    m_state = index;
    m_time = time;
}

void Animator::Play(int32_t stateHash, float normalizedTime) {
    int index = -1;
    for (std::size_t i = 0; i < m_stateHashes.size(); ++i) {
        if (m_stateHashes[i] == stateHash) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) return;
    const float length = m_controller->states[static_cast<std::size_t>(index)].length;
    if (std::isnan(normalizedTime)) {
        if (index != m_state) Enter(index, 0.0f);
        return;
    }
    Enter(index, normalizedTime * length);
}

void Animator::SetBool(std::string_view parameter, bool value) {
    const int32_t h = StringToHash(parameter);
    for (auto& [hash, v] : m_bools) {
        if (hash == h) v = value;
    }
}

bool Animator::GetBool(std::string_view parameter) const {
    const int32_t h = StringToHash(parameter);
    for (const auto& [hash, v] : m_bools) {
        if (hash == h) return v;
    }
    return false;
}

int32_t Animator::CurrentStateHash() const { return m_state < 0 ? 0 : m_stateHashes[static_cast<std::size_t>(m_state)]; }

std::string_view Animator::CurrentStateName() const {
    return m_state < 0 ? std::string_view{} : std::string_view{m_controller->states[static_cast<std::size_t>(m_state)].name};
}

float Animator::NormalizedTime() const {
    if (m_state < 0) return 0.0f;
    const float length = m_controller->states[static_cast<std::size_t>(m_state)].length;
    return length > 0.0f ? m_time / length : 1.0f;
}

void Animator::FireEvents(float from, float to) {
    const auto& state = m_controller->states[static_cast<std::size_t>(m_state)];
    const int stateBefore = m_state;
    for (const auto& e : state.events) {
        if (e.time > from && e.time <= to) {
            Object().SendMessage(e.message);
            // An event may play another state or hide the object: stop here.
            if (m_state != stateBefore || !IsLive()) return;
        }
    }
}

void Animator::Advance(float dt) {
    if (m_state < 0 || !m_controller) return;
    // Transitions on parameters leave the state before it advances.
    const auto& states = m_controller->states;
    for (const auto& t : m_controller->transitions) {
        if (t.from != states[static_cast<std::size_t>(m_state)].name) continue;
        if (GetBool(t.parameter) != t.value) continue;
        const int to = m_controller->Find(StringToHash(t.to));
        if (to >= 0 && to != m_state) {
            Enter(to, 0.0f);
            break;
        }
    }
    const auto& state = states[static_cast<std::size_t>(m_state)];
    const float step = dt * m_speed * state.speed;
    if (step <= 0.0f) return;
    const float from = m_time;
    float to = m_time + step;
    if (state.loop && state.length > 0.0f) {
        if (to > state.length) {
            FireEvents(from, state.length);
            if (m_state < 0 || &states[static_cast<std::size_t>(m_state)] != &state) return;
            to = std::fmod(to, state.length);
            m_time = to;
            FireEvents(-1.0f, to);
            return;
        }
    } else if (to > state.length) {
        to = state.length;
    }
    m_time = to;
    if (to > from) FireEvents(from, to);
}

}  // namespace engine
