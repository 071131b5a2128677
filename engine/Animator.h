// Animation state machines.
//
// An `AnimatorController` is content: named states, each a clip with a length
// in seconds, whether it loops, its own speed, events (a component operation
// called by name when playback passes a time) and keyframe tracks; a default
// state; boolean parameters; and transitions that leave a state when a
// parameter takes a value. An `Animator` component plays one controller on its
// object.
//
// Behaviour the game relies on:
// - `Play(hash)` with no start time enters the state from its beginning, or
//   goes on where it is when that state already plays; `Play(hash, t)` starts
//   at normalised time t (0 beginning, 1 end) in every case.
// - Switching the animator on (or showing its object) enters the default
//   state from its beginning, with every parameter back to false.
// - Playback advances by game time x the animator's speed x the state's
//   speed, after the per-frame updates and routines. A non-looping clip holds
//   at its end, or goes on in the state it names as `next`. An event fires when playback moves past its time: strictly
//   after where the step began, up to and including where it ended.
// - A switched-off animator does not advance; Play still picks the state.
// - Tracks: each drives one property (a local position, rotation or scale
//   axis, or the opacity) of the object itself or of a child named by path.
//   They are applied whenever a state is entered and after every step that
//   moves playback; what the current state has no track for keeps whatever
//   the code set. Paths are looked up on the first sampling after
//   `SetController`, again at the animator's first frame (by then the scene
//   has made its children) and after `Rebind`; playing allocates nothing and
//   compares no names.
// - An animator held at the end of a clip, with no next state and no
//   transition due, rests: the engine stops advancing it (it would change
//   nothing) until it is played, a parameter is set or it is shown again.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

class SceneObject;

// What a track drives. Positions are in the parent's units, rotations are
// local Euler angles in degrees, opacity is the alpha of the target's colour.
enum class AnimatedProperty : uint8_t {
    PositionX,
    PositionY,
    PositionZ,
    RotationX,
    RotationY,
    RotationZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    // Alpha of the colour of the target's MeshRenderer (its own material),
    // SpriteRenderer, TextMesh, Image or Text, the first of these it has.
    Opacity,
};

// How a track moves from one key to the next; the key's own choice holds for
// the stretch that starts at it.
enum class Interpolation : uint8_t {
    Smooth,   // cubic ease in and out: starts and arrives at rest
    Linear,   // constant rate
    EaseOut,  // quadratic: leaves fast, arrives at rest (a rise to the top of a leap)
    EaseIn,   // quadratic: leaves at rest, arrives fast (the fall from the top)
    Step,     // holds the key's value until the next key
};

struct Keyframe {
    float time = 0.0f;  // seconds into the clip
    float value = 0.0f;
    Interpolation interpolation = Interpolation::Smooth;
};

struct AnimationTrack {
    // Child path from the animator's object, names joined by '/' ("Model",
    // "Model/Body"); empty for the object itself. A path that names no object
    // makes the track do nothing.
    std::string path;
    AnimatedProperty property = AnimatedProperty::PositionY;
    std::vector<Keyframe> keys;  // in time order; before the first and after the last the end values hold

    // The value at `time` seconds.
    float Sample(float time) const;
};

struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string message;  // the operation called on the animator's object
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = false;
    float speed = 1.0f;
    std::vector<AnimationEvent> events;
    std::vector<AnimationTrack> tracks;
    // A non-looping state that names another here goes on in it from its
    // beginning once it reaches its end, instead of holding there.
    std::string next;
};

struct AnimatorTransition {
    std::string from;       // state name
    std::string to;         // state name
    std::string parameter;  // boolean parameter name
    bool value = true;      // taken when the parameter has this value
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorState> states;
    std::string defaultState;
    std::vector<std::string> parameters;
    std::vector<AnimatorTransition> transitions;

    // Index of the state with this name hash, or -1.
    int Find(int32_t hash) const;
};

class Animator : public ComponentOf<Animator> {
public:
    static constexpr float kNoStartTime = std::numeric_limits<float>::quiet_NaN();

    Animator() = default;
    // A copy plays the same controller on its own object: its tracks are
    // looked up again under the copy.
    Animator(const Animator& other);

    // The state-name hash (32-bit FNV-1a), the same for every platform.
    static int32_t StringToHash(std::string_view name);

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const { return m_controller.get(); }

    void Play(int32_t stateHash, float normalizedTime = kNoStartTime);
    void Play(std::string_view stateName, float normalizedTime = kNoStartTime) {
        Play(StringToHash(stateName), normalizedTime);
    }
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    void SetBool(std::string_view parameter, bool value);
    bool GetBool(std::string_view parameter) const;

    int32_t CurrentStateHash() const;
    std::string_view CurrentStateName() const;
    float StateTime() const { return m_time; }  // seconds into the current state
    float NormalizedTime() const;

    // Engine side: advance by `dt` seconds of game time.
    void Advance(float dt);
    // Asks for the memory the next Advance reads (its state, that state's
    // tracks, keys and bindings) without waiting for it: the engine does so
    // for every animator at the start of a step, so their reads overlap.
    void PrefetchStep() const;
    // Then the placements its current state's tracks set, once the
    // bindings asked for there have come.
    void PrefetchTargets() const;
    // Held at the end of its clip with nothing to take it on: not advanced
    // until it is played, a parameter is set or it is shown again.
    bool Resting() const { return m_resting; }

    // Looks the tracks' paths up again at the next sampling: after the
    // objects they name were renamed, re-parented or destroyed.
    void Rebind() { m_bound = false; }
    // Applies the current state's tracks at the current time now.
    void Sample();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnShow() override;
    void OnDestroy() override;

private:
    // One track of one state, resolved on this animator's object.
    struct Binding {
        SceneObject* target = nullptr;  // null: the path names no object
        Component* colored = nullptr;   // opacity tracks: the component whose colour they fade
        uint8_t coloredKind = 0;        // which of the colour-carrying kinds `colored` is
    };

    // The controller laid out for playing (Animator.cpp): made when it is
    // set and shared by every copy of the animator.
    struct Plan;
    struct PlanTrack;

    void Enter(int index, float time);
    // With `held`, the tracks of one value too (entering a state); without,
    // only those that move.
    void Sample(bool held);
    bool TransitionDue(std::size_t state) const;
    void Wake();
    void FireEvents(float from, float to);
    void Bind();
    void Apply(const PlanTrack& track, const Binding& binding, float time);
    static void ApplyOpacity(const Binding& binding, float value);

    std::shared_ptr<const AnimatorController> m_controller;
    // What a step reads of the states, transitions and keys, in a few small
    // arrays rather than spread over the controller's strings and vectors:
    // with the caches cold a step touches few lines. A ring of tiles shares one.
    std::shared_ptr<const Plan> m_plan;
    std::vector<std::pair<int32_t, bool>> m_bools;
    std::vector<Binding> m_bindings;  // every state's tracks, state after state (the plan's order)
    bool m_bound = false;
    int m_state = -1;
    float m_time = 0.0f;
    float m_speed = 1.0f;
    bool m_resting = false;  // off the engine's walk until woken (Resting)
    // Where the current state's data lies in the plan (PrefetchStep), found
    // when it is entered.
    struct StepLines {
        const void* state = nullptr;
        const void* tracks = nullptr;
        const void* keys = nullptr;
        uint32_t trackBytes = 0, keyBytes = 0;
        uint32_t firstTrack = 0, trackCount = 0;
    } m_lines;
};

}  // namespace engine
