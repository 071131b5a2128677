#include "engine/Animator.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace engine {

namespace {

// The components whose colour an opacity track fades, in the order looked for.
enum ColoredKind : uint8_t { kNoColor, kMeshRenderer, kSpriteRenderer, kTextMesh, kImage, kText };

ENGINE_FRAME_CODE float Weight(Interpolation interpolation, float u) {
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

// The value of keys [first, last) at `time` seconds.
ENGINE_FRAME_CODE float SampleKeys(const Keyframe* first, const Keyframe* last, float time) {
    if (first == last) return 0.0f;
    if (!(time > first->time)) return first->value;
    if (time >= (last - 1)->time) return (last - 1)->value;
    // The first key after `time`; the stretch runs from the key before it.
    const Keyframe* next = std::upper_bound(first, last, time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    const float u = (time - a.time) / span;
    return a.value + (b.value - a.value) * Weight(a.interpolation, u);
}

}  // namespace

float AnimationTrack::Sample(float time) const { return SampleKeys(keys.data(), keys.data() + keys.size(), time); }

// A track as a step reads it: its keys are a stretch of the plan's.
struct Animator::PlanTrack {
    uint32_t firstKey = 0;
    uint32_t keyEnd = 0;
    AnimatedProperty property = AnimatedProperty::PositionY;
    // One value all through (a body part held at rest): set when its state
    // is entered or its target looked up, not again on every step.
    bool held = false;
};

struct Animator::Plan {
    struct State {
        float length = 1.0f;
        float speed = 1.0f;
        int next = -1;  // the state after its end, or -1
        uint32_t firstTrack = 0, trackEnd = 0;  // in `tracks` (and the animator's bindings)
        uint32_t firstTransition = 0, transitionEnd = 0;
        bool loop = false;
        bool events = false;  // has events: only then is the controller's state read
    };
    // A transition out of a state: the state it enters, the index of its
    // parameter in the animator's bools (-1: not a parameter of the
    // controller, reads false).
    struct Transition {
        int to = -1;
        int parameter = -1;
        bool value = true;
    };
    // All in one block, right after the plan itself: a step's reads of it
    // fall on a few neighbouring lines, on one page for most controllers.
    std::span<const State> states;
    std::span<const Transition> transitions;  // grouped by the state they leave
    std::span<const PlanTrack> tracks;        // every state's, state after state
    std::span<const Keyframe> keys;           // every track's, track after track
    std::span<const int32_t> hashes;          // per state, its name's
};

namespace {
// Copies `from` to `at` (aligned for it) and moves `at` past it.
template <typename T>
std::span<const T> Lay(std::byte*& at, const std::vector<T>& from) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> && alignof(T) <= 4);
    T* out = reinterpret_cast<T*>(at);
    std::uninitialized_copy(from.begin(), from.end(), out);
    at += sizeof(T) * from.size();
    return {out, from.size()};
}

template <typename T>
std::size_t BytesOf(const std::vector<T>& v) {
    return sizeof(T) * v.size();
}
}  // namespace

Animator::Animator(const Animator& other)
    : ComponentOf<Animator>(other),
      m_controller(other.m_controller),
      m_plan(other.m_plan),
      m_bools(other.m_bools),
      m_state(other.m_state),
      m_time(other.m_time),
      m_speed(other.m_speed),
      m_lines(other.m_lines) {  // the same plan: its state's data lies where it did
    // The copy's tracks name the copy's children: looked up afresh, into
    // room made now so that the first sampling allocates nothing.
    if (m_plan) m_bindings.reserve(m_plan->tracks.size());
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
    m_plan.reset();
    m_bools.clear();
    m_bindings.clear();
    m_bound = false;
    m_state = -1;
    m_time = 0.0f;
    if (!m_controller) return;
    for (const auto& p : m_controller->parameters) m_bools.emplace_back(StringToHash(p), false);
    std::vector<Plan::State> planStates;
    std::vector<Plan::Transition> transitions;
    std::vector<PlanTrack> tracks;
    std::vector<Keyframe> keys;
    std::vector<int32_t> hashes;
    // Transitions by the state they leave, with their target and parameter
    // found now: advancing compares no names. One whose target is missing,
    // or is the state itself, is never taken and is left out.
    const auto& states = m_controller->states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& st = states[i];
        Plan::State s{.length = st.length,
                      .speed = st.speed,
                      .next = st.loop || st.next.empty() ? -1 : m_controller->Find(StringToHash(st.next)),
                      .firstTrack = static_cast<uint32_t>(tracks.size()),
                      .firstTransition = static_cast<uint32_t>(transitions.size()),
                      .loop = st.loop,
                      .events = !st.events.empty()};
        for (const auto& t : m_controller->transitions) {
            if (t.from != st.name) continue;
            const int to = m_controller->Find(StringToHash(t.to));
            if (to < 0 || to == static_cast<int>(i)) continue;
            int parameter = -1;
            const int32_t h = StringToHash(t.parameter);
            for (std::size_t b = 0; b < m_bools.size() && parameter < 0; ++b) {
                if (m_bools[b].first == h) parameter = static_cast<int>(b);
            }
            transitions.push_back(Plan::Transition{to, parameter, t.value});
        }
        s.transitionEnd = static_cast<uint32_t>(transitions.size());
        for (const AnimationTrack& track : st.tracks) {
            const auto first = static_cast<uint32_t>(keys.size());
            keys.insert(keys.end(), track.keys.begin(), track.keys.end());
            const bool held = std::all_of(track.keys.begin(), track.keys.end(),
                                          [&](const Keyframe& k) { return k.value == track.keys.front().value; });
            tracks.push_back(PlanTrack{first, static_cast<uint32_t>(keys.size()), track.property, held});
        }
        s.trackEnd = static_cast<uint32_t>(tracks.size());
        hashes.push_back(StringToHash(st.name));
        planStates.push_back(s);
    }
    static_assert(sizeof(Plan) % 4 == 0);
    const std::size_t bytes = sizeof(Plan) + BytesOf(planStates) + BytesOf(transitions) + BytesOf(tracks) +
                              BytesOf(keys) + BytesOf(hashes);
    auto* block = static_cast<std::byte*>(::operator new(bytes));
    Plan* plan = new (block) Plan;
    std::byte* at = block + sizeof(Plan);
    plan->states = Lay(at, planStates);
    plan->transitions = Lay(at, transitions);
    plan->tracks = Lay(at, tracks);
    plan->keys = Lay(at, keys);
    plan->hashes = Lay(at, hashes);
    m_plan = std::shared_ptr<const Plan>(plan, [](const Plan* p) {
        p->~Plan();
        ::operator delete(const_cast<Plan*>(p));
    });
    m_bindings.reserve(tracks.size());
}

void Animator::Bind() {
    m_bindings.clear();
    m_bound = true;
    if (!m_controller) return;
    for (const auto& state : m_controller->states) {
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

ENGINE_FRAME_CODE void Animator::Apply(const PlanTrack& track, const Binding& binding, float time) {
    if (!binding.target) return;
    const Keyframe* keys = m_plan->keys.data();
    const float v = SampleKeys(keys + track.firstKey, keys + track.keyEnd, time);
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
        case AnimatedProperty::Opacity:
            ApplyOpacity(binding, v);
            return;
    }
}

// Out of the frame's code: only fading things (a tile, a label) run it, and
// only while they fade.
[[gnu::noinline]] void Animator::ApplyOpacity(const Binding& binding, float value) {
    const float a = std::clamp(value, 0.0f, 1.0f);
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
}

void Animator::Sample() { Sample(true); }

ENGINE_FRAME_CODE void Animator::Sample(bool held) {
    if (m_state < 0 || !m_plan) return;
    const Plan::State& state = m_plan->states[static_cast<std::size_t>(m_state)];
    if (state.firstTrack == state.trackEnd) return;
    if (!m_bound) {
        Bind();
        held = true;  // new targets take every track
    }
    for (uint32_t i = state.firstTrack; i < state.trackEnd; ++i) {
        const PlanTrack& track = m_plan->tracks[i];
        if (held || !track.held) Apply(track, m_bindings[i], m_time);
    }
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
    const auto& hashes = m_plan->hashes;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == def) {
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

[[gnu::noinline]] void Animator::Enter(int index, float time) {
    Wake();
    m_state = index;
    const Plan::State& state = m_plan->states[static_cast<std::size_t>(index)];
    const PlanTrack* tracks = m_plan->tracks.data() + state.firstTrack;
    const uint32_t count = state.trackEnd - state.firstTrack;
    const Keyframe* keys = count ? m_plan->keys.data() + tracks[0].firstKey : nullptr;
    m_lines = StepLines{.state = &state,
                        .tracks = tracks,
                        .keys = keys,
                        .trackBytes = static_cast<uint32_t>(count * sizeof(PlanTrack)),
                        .keyBytes = count ? static_cast<uint32_t>((tracks[count - 1].keyEnd - tracks[0].firstKey) * sizeof(Keyframe)) : 0,
                        .firstTrack = state.firstTrack,
                        .trackCount = count};
    m_time = time;
    Sample();
}

void Animator::Play(int32_t stateHash, float normalizedTime) {
    if (!m_plan) return;
    int index = -1;
    const auto& hashes = m_plan->hashes;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == stateHash) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) return;
    const float length = m_plan->states[static_cast<std::size_t>(index)].length;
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

int32_t Animator::CurrentStateHash() const { return m_state < 0 ? 0 : m_plan->hashes[static_cast<std::size_t>(m_state)]; }

std::string_view Animator::CurrentStateName() const {
    return m_state < 0 ? std::string_view{} : std::string_view{m_controller->states[static_cast<std::size_t>(m_state)].name};
}

float Animator::NormalizedTime() const {
    if (m_state < 0) return 0.0f;
    const float length = m_plan->states[static_cast<std::size_t>(m_state)].length;
    return length > 0.0f ? m_time / length : 1.0f;
}

ENGINE_FRAME_CODE void Animator::FireEvents(float from, float to) {
    if (!m_plan->states[static_cast<std::size_t>(m_state)].events) return;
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

ENGINE_FRAME_CODE bool Animator::TransitionDue(std::size_t state) const {
    const Plan::State& s = m_plan->states[state];
    for (uint32_t i = s.firstTransition; i < s.transitionEnd; ++i) {
        const Plan::Transition& t = m_plan->transitions[i];
        const bool value = t.parameter >= 0 && m_bools[static_cast<std::size_t>(t.parameter)].second;
        if (value == t.value) return true;
    }
    return false;
}

namespace {
void PrefetchBytes(const void* from, std::size_t bytes) {
    const auto* p = static_cast<const char*>(from);
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
    if (bytes) __builtin_prefetch(p + bytes - 1);
}
}  // namespace

ENGINE_FRAME_CODE void Animator::PrefetchStep() const {
    if (m_state < 0) return;
    __builtin_prefetch(m_plan.get());
    PrefetchBytes(m_lines.state, sizeof(Plan::State));
    PrefetchBytes(m_lines.tracks, m_lines.trackBytes);
    PrefetchBytes(m_lines.keys, m_lines.keyBytes);
    if (m_bound) PrefetchBytes(m_bindings.data() + m_lines.firstTrack, m_lines.trackCount * sizeof(Binding));
}

ENGINE_FRAME_CODE void Animator::PrefetchTargets() const {
    if (m_state < 0 || !m_bound) return;
    const Binding* b = m_bindings.data() + m_lines.firstTrack;
    const PlanTrack* tracks = m_plan->tracks.data() + m_lines.firstTrack;
    for (uint32_t i = 0; i < m_lines.trackCount; ++i) {
        if (!b[i].target || tracks[i].held) continue;  // a held track is not set again
        const auto* placement = reinterpret_cast<const char*>(&b[i].target->GetTransform());
        __builtin_prefetch(placement);
        __builtin_prefetch(placement + sizeof(Transform) - 1);
    }
}

ENGINE_FRAME_CODE void Animator::Advance(float dt) {
    if (m_state < 0 || !m_plan) return;
    // Transitions on parameters leave the state before it advances.
    const Plan& plan = *m_plan;
    const Plan::State& here = plan.states[static_cast<std::size_t>(m_state)];
    for (uint32_t i = here.firstTransition; i < here.transitionEnd; ++i) {
        const Plan::Transition& t = plan.transitions[i];
        const bool value = t.parameter >= 0 && m_bools[static_cast<std::size_t>(t.parameter)].second;
        if (value != t.value) continue;
        Enter(t.to, 0.0f);
        break;
    }
    const int current = m_state;
    // A copy: an event may set another controller.
    const Plan::State state = plan.states[static_cast<std::size_t>(m_state)];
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
            if (m_state == current) Sample(false);
            return;
        }
    } else if (to > state.length) {
        to = state.length;
    }
    m_time = to;
    if (to > from) {
        FireEvents(from, to);
        if (m_state != current) return;
        Sample(false);
    }
    // The end reached: on into the next state, if the clip names one.
    const int next = state.next;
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
