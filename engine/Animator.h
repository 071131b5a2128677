// Animation state machines.
//
// An `AnimatorController` is content: named states, each a clip with a length
// in seconds, whether it loops, its own speed and events (a component
// operation called by name when playback passes a time); a default state;
// boolean parameters; and transitions that leave a state when a parameter
// takes a value. An `Animator` component plays one controller on its object.
//
// Behaviour the game relies on:
// - `Play(hash)` with no start time enters the state from its beginning, or
//   goes on where it is when that state already plays; `Play(hash, t)` starts
//   at normalised time t (0 beginning, 1 end) in every case.
// - Switching the animator on (or showing its object) enters the default
//   state from its beginning.
// - Playback advances by game time x the animator's speed x the state's
//   speed, after the per-frame updates and routines. A non-looping clip holds
//   at its end. An event fires when playback moves past its time: strictly
//   after where the step began, up to and including where it ended.
// - A switched-off animator does not advance; Play still picks the state.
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

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnDestroy() override;

private:
    void Enter(int index, float time);
    void FireEvents(float from, float to);

    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<int32_t> m_stateHashes;
    std::vector<std::pair<int32_t, bool>> m_bools;
    int m_state = -1;
    float m_time = 0.0f;
    float m_speed = 1.0f;
};

}  // namespace engine
