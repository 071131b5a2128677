// The result screen after a fall: the run's score, group, best score and gold,
// a continue offered once per run within a ten-second count-down, and a tap
// (or Return) that banks the run and returns to the lobby.
//
// Its texts are found by position: every shown text under the screen, in
// hierarchy order, is a numbered slot (see the slot constants).
#pragma once

#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Stamp.h"

namespace engine {
class Animator;
class Image;
class SceneObject;
class Text;
class Widget;
}  // namespace engine

namespace brimlet {

class AnimatedButton;
class GameManager;
class Player;
class User;

class Result : public engine::ComponentOf<Result> {
public:
    static constexpr float kInputGuard = 0.5f;  // seconds after showing that taps are ignored
    static constexpr float kDoubleGap = 16.0f;  // canvas units between the gold and its "x2" badge

    // Text slots, in hierarchy order under the screen.
    enum Slot : int {
        kBestLabel = 0,
        kBest = 1,
        kGroup = 2,
        kScore = 3,
        kNewRecord = 4,
        kGold = 5,
        kDouble = 6,
        kContinueCount = 9,
        kSecondCount = 12,
        kSlots = 13,  // the least number of slots the screen writes into
    };

    struct Wiring {
        Player* player = nullptr;
        std::array<AnimatedButton*, 2> buttons{};  // [0] continue, [1] a second offer, kept hidden
        std::array<engine::Widget*, 2> rts{};      // the buttons' holders
        engine::Image* icon = nullptr;             // the gold icon
        std::array<engine::Image*, 2> borders{};   // the count-down rings of the two buttons
        engine::Animator* animator = nullptr;      // a waiting indicator, never shown here
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    void OnClickContinue();
    void OnClickRestart();
    void CallbackContinue(bool result);
    void CallbackRestart(bool result);
    void SetPosition();

    int Count() const { return m_count; }
    bool CountingDown() const;
    engine::Text* TextSlot(int slot) const;

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnUpdate() override;

private:
    void SetCounter(int n, bool enable);
    void SetCounterFree();
    void PlaceDoubleBadge();
    engine::Routine CountDown();
    void Write(int slot, long long value);
    void HideWaiting();

    Wiring m_wiring;
    GameManager* m_manager = nullptr;
    User* m_user = nullptr;
    std::vector<engine::Text*> m_texts;
    engine::Vector2 m_v1{};
    engine::Vector2 m_v2{};
    engine::RoutineHandle m_countDown;
    int m_count = 9;
    engine::Stamp m_inputTime;  // when the screen was last shown
    engine::Stamp m_countTime;  // when the count-down last counted
};

}  // namespace brimlet
