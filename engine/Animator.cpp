#include "engine/Animator.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace engine {

namespace {

// The components whose colour an opacity track fades, in the order looked for.
enum ColoredKind : uint8_t { kNoColor, kMeshRenderer, kSpriteRenderer, kTextMesh, kImage, kText };

float Weight(Interpolation interpolation, float u) {
    switch (interpolation) {
        case Interpolation::Linear:
            return u;
        case Interpolation::Smooth:
            return u * u * (3.0f - 2.0f * u);
        case Interpolation::EaseOut:
            return u * (2.0f - u);
        case Interpolation::EaseIn:
            return u * u;
        case Interpolation::Step:
            return 0.0f;
    }
    return u;
}

std::size_t TrackCount(const AnimatorController& controller) {
    std::size_t n = 0;
    for (const auto& s : controller.states) n += s.tracks.size();
    return n;
}

}  // namespace

float AnimationTrack::Sample(float time) const {
    if (keys.empty()) return 0.0f;
    if (!(time > keys.front().time)) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The first key after `time`; the stretch runs from the key before it.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    const float u = (time - a.time) / span;
    return a.value + (b.value - a.value) * Weight(a.interpolation, u);
}

Animator::Animator(const Animator& other)
    : ComponentOf<Animator>(other),
      m_controller(other.m_controller),
      m_stateHashes(other.m_stateHashes),
      m_bools(other.m_bools),
      m_transitions(other.m_transitions),
      m_firstTransition(other.m_firstTransition),
      m_next(other.m_next),
      m_state(other.m_state),
      m_time(other.m_time),
      m_speed(other.m_speed) {
    // The copy's tracks name the copy's children: looked up afresh, into
    // room made now so that the first sampling allocates nothing.
    if (m_controller) {
        m_bindings.reserve(TrackCount(*m_controller));
        m_firstBinding.reserve(m_controller->states.size());
    }
}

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
    Wake();
    m_controller = std::move(controller);
    m_stateHashes.clear();
    m_bools.clear();
    m_transitions.clear();
    m_firstTransition.clear();
    m_next.clear();
    m_bindings.clear();
    m_firstBinding.clear();
    m_bound = false;
    m_state = -1;
    m_time = 0.0f;
    if (!m_controller) return;
    for (const auto& s : m_controller->states) m_stateHashes.push_back(StringToHash(s.name));
    for (const auto& p : m_controller->parameters) m_bools.emplace_back(StringToHash(p), false);
    // Transitions by the state they leave, with their target and parameter
    // found now: advancing compares no names. One whose target is missing,
    // or is the state itself, is never taken and is left out.
    const auto& states = m_controller->states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        m_firstTransition.push_back(m_transitions.size());
        for (const auto& t : m_controller->transitions) {
            if (t.from != states[i].name) continue;
            const int to = m_controller->Find(StringToHash(t.to));
            if (to < 0 || to == static_cast<int>(i)) continue;
            int parameter = -1;
            const int32_t h = StringToHash(t.parameter);
            for (std::size_t b = 0; b < m_bools.size() && parameter < 0; ++b) {
                if (m_bools[b].first == h) parameter = static_cast<int>(b);
            }
            m_transitions.push_back(Transition{to, parameter, t.value});
        }
    }
    m_firstTransition.push_back(m_transitions.size());
    for (const auto& st : states) {
        m_next.push_back(st.loop || st.next.empty() ? -1 : m_controller->Find(StringToHash(st.next)));
    }
    m_bindings.reserve(TrackCount(*m_controller));
    m_firstBinding.reserve(m_controller->states.size());
}

void Animator::Bind() {
    m_bindings.clear();
    m_firstBinding.clear();
    m_bound = true;
    if (!m_controller) return;
    for (const auto& state : m_controller->states) {
        m_firstBinding.push_back(m_bindings.size());
        for (const auto& track : state.tracks) {
            Binding b;
            SceneObject* o = &Object();
            std::string_view rest = track.path;
            while (o && !rest.empty()) {
                const std::size_t slash = rest.find('/');
                const std::string_view name = rest.substr(0, slash);
                rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
                if (!name.empty()) o = o->FindChild(name);
            }
            b.target = o;
            if (o && track.property == AnimatedProperty::Opacity) {
                if (auto* c = o->GetComponent<MeshRenderer>()) {
                    b.colored = c;
                    b.coloredKind = kMeshRenderer;
                } else if (auto* sr = o->GetComponent<SpriteRenderer>()) {
                    b.colored = sr;
                    b.coloredKind = kSpriteRenderer;
                } else if (auto* tm = o->GetComponent<TextMesh>()) {
                    b.colored = tm;
                    b.coloredKind = kTextMesh;
                } else if (auto* im = o->GetComponent<Image>()) {
                    b.colored = im;
                    b.coloredKind = kImage;
                } else if (auto* tx = o->GetComponent<Text>()) {
                    b.colored = tx;
                    b.coloredKind = kText;
                }
            }
            m_bindings.push_back(b);
        }
    }
}

void Animator::Apply(const AnimationTrack& track, const Binding& binding, float time) {
    if (!binding.target) return;
    const float v = track.Sample(time);
    Transform& t = binding.target->GetTransform();
    const auto axis = [](Vector3 value, int i, float x) {
        (i == 0 ? value.x : i == 1 ? value.y : value.z) = x;
        return value;
    };
    switch (track.property) {
        case AnimatedProperty::PositionX:
        case AnimatedProperty::PositionY:
        case AnimatedProperty::PositionZ:
            t.SetLocalPosition(axis(t.LocalPosition(), static_cast<int>(track.property) - static_cast<int>(AnimatedProperty::PositionX), v));
            return;
        case AnimatedProperty::RotationX:
        case AnimatedProperty::RotationY:
        case AnimatedProperty::RotationZ:
            t.SetLocalEulerAngles(axis(t.LocalEulerAngles(), static_cast<int>(track.property) - static_cast<int>(AnimatedProperty::RotationX), v));
            return;
        case AnimatedProperty::ScaleX:
        case AnimatedProperty::ScaleY:
        case AnimatedProperty::ScaleZ:
            t.SetLocalScale(axis(t.LocalScale(), static_cast<int>(track.property) - static_cast<int>(AnimatedProperty::ScaleX), v));
            return;
        case AnimatedProperty::Opacity: {
            const float a = std::clamp(v, 0.0f, 1.0f);
            switch (binding.coloredKind) {
                case kMeshRenderer:
                    static_cast<MeshRenderer*>(binding.colored)->OwnMaterial().color.a = a;
                    break;
                case kSpriteRenderer:
                    static_cast<SpriteRenderer*>(binding.colored)->color.a = a;
                    break;
                case kTextMesh:
                    static_cast<TextMesh*>(binding.colored)->color.a = a;
                    break;
                case kImage:
                    static_cast<Image*>(binding.colored)->color.a = a;
                    break;
                case kText:
                    static_cast<Text*>(binding.colored)->color.a = a;
                    break;
                default:
                    break;
            }
            return;
        }
    }
}

void Animator::Sample() {
    if (m_state < 0 || !m_controller) return;
    const auto index = static_cast<std::size_t>(m_state);
    const auto& tracks = m_controller->states[index].tracks;
    if (tracks.empty()) return;
    if (!m_bound) Bind();
    const std::size_t first = m_firstBinding[index];
    for (std::size_t i = 0; i < tracks.size(); ++i) Apply(tracks[i], m_bindings[first + i], m_time);
}

void Animator::OnCreate() { GetEngine().RegisterAnimator(this); }

// By the first frame every component of the scene has made its children:
// paths looked up earlier (while the scene was shown) are looked up again.
void Animator::OnStart() { m_bound = false; }

void Animator::OnDestroy() { GetEngine().UnregisterAnimator(this); }

void Animator::OnShow() {
    if (!m_controller) return;
    // A fresh start: parameters back to false, as when the controller was set.
    for (auto& p : m_bools) p.second = false;
    const int32_t def = StringToHash(m_controller->defaultState);
    for (std::size_t i = 0; i < m_stateHashes.size(); ++i) {
        if (m_stateHashes[i] == def) {
            Enter(static_cast<int>(i), 0.0f);
            return;
        }
    }
    m_state = -1;
}

void Animator::Wake() {
    if (!m_resting) return;
    m_resting = false;
    Object().GetScene().RestAnimator(this, false);
}

void Animator::Enter(int index, float time) {
    Wake();
    m_state = index;
    m_time = time;
    Sample();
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
    Wake();  // a transition may be due now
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

bool Animator::TransitionDue(std::size_t state) const {
    for (std::size_t i = m_firstTransition[state]; i < m_firstTransition[state + 1]; ++i) {
        const Transition& t = m_transitions[i];
        const bool value = t.parameter >= 0 && m_bools[static_cast<std::size_t>(t.parameter)].second;
        if (value == t.value) return true;
    }
    return false;
}

void Animator::Advance(float dt) {
    if (m_state < 0 || !m_controller) return;
    // Transitions on parameters leave the state before it advances.
    const auto& states = m_controller->states;
    const auto here = static_cast<std::size_t>(m_state);
    for (std::size_t i = m_firstTransition[here]; i < m_firstTransition[here + 1]; ++i) {
        const Transition& t = m_transitions[i];
        const bool value = t.parameter >= 0 && m_bools[static_cast<std::size_t>(t.parameter)].second;
        if (value != t.value) continue;
        Enter(t.to, 0.0f);
        break;
    }
    const int current = m_state;
    const auto& state = states[static_cast<std::size_t>(m_state)];
    const float step = dt * m_speed * state.speed;
    if (step <= 0.0f) return;
    const float from = m_time;
    float to = m_time + step;
    if (state.loop && state.length > 0.0f) {
        if (to > state.length) {
            FireEvents(from, state.length);
            if (m_state != current) return;  // the event entered another state, sampled there
            to = std::fmod(to, state.length);
            m_time = to;
            FireEvents(-1.0f, to);
            if (m_state == current) Sample();
            return;
        }
    } else if (to > state.length) {
        to = state.length;
    }
    m_time = to;
    if (to > from) {
        FireEvents(from, to);
        if (m_state != current) return;
        Sample();
    }
    // The end reached: on into the next state, if the clip names one.
    const int next = m_next[static_cast<std::size_t>(current)];
    if (m_time < state.length || !IsLive()) return;
    if (next >= 0) {
        Enter(next, 0.0f);
        return;
    }
    // Held at the end: every further step would change nothing until the
    // animator is played, a parameter set or it is shown again.
    if (m_state == current && !TransitionDue(static_cast<std::size_t>(current))) {
        m_resting = true;
        Object().GetScene().RestAnimator(this, true);
    }
}

}  // namespace engine
