// The two touch areas of the run screen, each covering half of it. A press
// asks the character to hop into that half's lane. The first time they are
// shown in a scene they put up a hint in two halves, which the next press
// after half a second dismisses (without hopping).
#pragma once

#include "core/GameDef.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Stamp.h"
#include "engine/Widgets.h"

namespace brimlet {

class GameManager;
class Player;

// The fields and behaviour both areas share; `TouchL` and `TouchR` differ in
// which half of the hint they put up, its shade and the lane they ask for.
class Touch : public engine::Component, public engine::PressHandler {
public:
    struct Wiring {
        engine::SceneObject* groupL = nullptr;  // left half of the first-run hint
        engine::SceneObject* groupR = nullptr;  // right half
        engine::Image* imageL = nullptr;        // shade over the left half
        engine::Image* imageR = nullptr;        // shade over the right half
        Player* player = nullptr;
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    void OnPress(const engine::PressEvent& event) override;
    bool HintPending() const { return m_bFirst; }
    // A replay sets the hint as its run had it: `up` puts it up the next time
    // the areas are shown (at the run's start), otherwise it stays down.
    void ResetHint(bool up);
    // The first-run hint is up (one half of it belongs to each area).
    bool HintUp() const {
        const auto shown = [](const engine::SceneObject* half) { return half && half->ActiveSelf(); };
        return shown(m_wiring.groupL) || shown(m_wiring.groupR);
    }

protected:
    explicit Touch(RnL side) : m_side(side) {}
    Touch(const Touch&) = default;
    void OnCreate() override;
    void OnShow() override;

private:
    RnL m_side;
    Wiring m_wiring;
    GameManager* m_manager = nullptr;
    engine::Stamp m_time;  // when the area was last shown
    bool m_bFirst = true;
    bool m_hintOnCreate = true;  // what m_bFirst starts as when the areas are first shown
};

class TouchL : public Touch {
public:
    TouchL() : Touch(RnL::Left) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TouchL>(*this); }
};

class TouchR : public Touch {
public:
    TouchR() : Touch(RnL::Right) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TouchR>(*this); }
};

}  // namespace brimlet
