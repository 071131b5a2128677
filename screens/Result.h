// The result screen after a fall: the run's score, group, best score and gold,
// a continue offered once per run within a ten-second count-down, and a tap
// (or Return) that banks the run and returns to the lobby.
#pragma once

#include <array>
#include <cstdint>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"

namespace engine {
class SceneObject;
}

namespace brimlet {

class GameManager;
class Player;
class User;

// The continue button: a press while it is interactable continues the run.
class ContinueButton : public engine::ComponentOf<ContinueButton>, public engine::PressHandler {
public:
    bool interactable = true;
    void SetInteractable(bool on) { interactable = on; }
    void SetTarget(class Result* result) { m_result = result; }
    void OnPress(const engine::PressEvent& event) override;

private:
    class Result* m_result = nullptr;
};

class Result : public engine::ComponentOf<Result> {
public:
    static constexpr float kInputGuard = 0.5f;  // seconds after showing that taps are ignored
    static constexpr int kTextSlots = 13;

    struct Wiring {
        Player* player = nullptr;
        ContinueButton* continueButton = nullptr;
        engine::Image* ring = nullptr;  // the continue button's count-down ring
        std::array<engine::Text*, kTextSlots> texts{};
        std::array<engine::SceneObject*, kTextSlots> badges{};  // objects of the badge slots 4 and 6
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    void OnClickContinue();
    void OnClickRestart();
    void CallbackContinue(bool result);
    void CallbackRestart(bool result);
    int Count() const { return m_count; }
    bool CountingDown() const;

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnUpdate() override;

private:
    void SetCounter(bool enable);
    engine::Routine CountDown();
    void Write(int slot, long long value);

    Wiring m_wiring;
    GameManager* m_manager = nullptr;
    User* m_user = nullptr;
    engine::RoutineHandle m_countDown;
    int m_count = 9;
    float m_inputTime = 0.0f;
    float m_countTime = 0.0f;
};

}  // namespace brimlet
