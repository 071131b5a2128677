/*
 * Feeds a recorded run back into the live game as ordinary input. Begin must have returned true
 * before the first Next, which relies on the manager found there. Each Next queues the Return key,
 * lane presses and continue presses that belong to one frame and returns that frame's time, so the
 * caller has to step the engine once with it before calling again. End goes last.
 */
#include "core/ReplayPlayer.h"

#include <vector>

#include "core/GameManager.h"
#include "core/Touch.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/User.h"
#include "screens/AnimatedButton.h"
#include "shell/GameApplication.h"

namespace brimlet {

// Left is at a quarter of the width, any other side at three quarters: on a 400 by 800 screen,
// (100, 496) and (300, 496).
engine::Vector2 LanePoint(engine::Vector2 screen, RnL side) {
    return {screen.x * (side == RnL::Left ? 0.25f : 0.75f), screen.y * 0.62f};
}

ReplayPlayer::ReplayPlayer(engine::Engine& engine, Replay replay) : m_engine(engine), m_replay(std::move(replay)) {}

bool ReplayPlayer::Begin(std::string& why) {
    engine::SceneObject* gm = m_engine.GetScene().FindWithTag(kGameManagerTag);
    m_manager = gm ? gm->GetComponent<GameManager>() : nullptr;
    // Every refusal comes before the clock, menu or generator is touched, so a false return leaves
    // those as they were.
    if (!m_manager || !GameApplication::get()) {
        why = "the game scene is not running";
        return false;
    }
    if (m_manager->GetMenuState() != MenuState::Lobby) {
        why = "the game is not in the lobby";
        return false;
    }
    if (m_manager->ContentDigest() != m_replay.content) {
        why = "played on other content (" + engine::Sha256::Hex(m_replay.content) + ", this game has " +
              engine::Sha256::Hex(m_manager->ContentDigest()) + ")";
        return false;
    }
    if (m_replay.steps.empty()) {
        why = "a run of no frames";
        return false;
    }
    engine::Time& time = m_engine.GetTime();
    // The lobby ignores taps for a moment after it shows: shown again at time
    // zero, it takes the run's first Return at any time a recorded lobby could.
    time.Restore({});
    m_manager->SwitchMenuState(MenuState::Lobby);
    m_engine.GetRandom().Restore(m_replay.seed);
    m_manager->GameInit();
    GameApplication::get()->GetUser().SetLevels(m_replay.levels.total, m_replay.levels.recovery,
                                                m_replay.levels.gold);
    std::vector<Touch*> touches;
    if (engine::SceneObject* screen = m_manager->MenuObject(MenuState::Game)) {
        screen->GetComponentsInChildren<Touch>(touches, true);
    }
    for (Touch* touch : touches) touch->ResetHint(m_replay.hint);
    time.Restore(m_replay.clock);
    m_manager->SetReplaying(true);
    m_frame = m_nextPress = m_nextContinue = 0;
    return true;
}

void ReplayPlayer::PressReturnOffTheInterface(engine::Input& input) const {
    // Return counts only while the pointer is off the interface, as a tap would.
    const engine::Vector2 screen = m_engine.ScreenSize();
    // Tries points down the middle of the screen and moves the pointer to the first free one. If
    // none is free, Return is queued with the pointer where it was.
    for (float y = 0.45f; y < 0.95f; y += 0.05f) {
        const engine::Vector2 p{screen.x * 0.5f, screen.y * y};
        if (!engine::ui::IsOverWidget(m_engine.GetScene(), p, screen)) {
            input.QueuePointerMove(p);
            break;
        }
    }
    input.QueueKey(engine::Key::Return);
}

void ReplayPlayer::PressContinue(engine::Input& input) const {
    engine::SceneObject* result = m_manager->MenuObject(MenuState::Result);
    const auto* button = result ? result->GetComponentInChildren<AnimatedButton>() : nullptr;
    const auto* widget = button ? button->Object().GetComponent<engine::Image>() : nullptr;
    const auto* canvas = button ? engine::ui::FindCanvas(button->Object()) : nullptr;
    // No button to press: the press goes nowhere, and the run goes on without it.
    if (!widget || !canvas) return;
    // The rectangle is in canvas units, so its middle is converted to screen pixels.
    const engine::Rect r = widget->WorldRect();
    input.QueuePress(canvas->CanvasToScreen((r.min + r.max) * 0.5f, m_engine.ScreenSize()));
}

float ReplayPlayer::Next(engine::Input& input) {
    if (Done()) return 0.0f;
    // Done has ruled out an empty list, so this cannot wrap.
    const std::size_t last = m_replay.steps.size() - 1;
    if (m_frame == 0) PressReturnOffTheInterface(input);  // the run starts from the lobby
    // Relies on presses sorted by frame: one with an earlier frame than m_frame would never match
    // and would block those after it.
    while (m_nextPress < m_replay.presses.size() && m_replay.presses[m_nextPress].frame == m_frame) {
        input.QueuePress(LanePoint(m_engine.ScreenSize(), m_replay.presses[m_nextPress].side));
        ++m_nextPress;
    }
    while (m_nextContinue < m_replay.continues.size() && m_replay.continues[m_nextContinue] == m_frame) {
        PressContinue(input);
        ++m_nextContinue;
    }
    // In a run of one frame the Return for the start is already queued, so no second one is added.
    if (m_frame == last && last > 0) PressReturnOffTheInterface(input);  // and is banked on the result screen
    return m_replay.steps[m_frame++];
}

void ReplayPlayer::End() {
    // Null when Begin was not called or found no game manager.
    if (m_manager) m_manager->SetReplaying(false);
}

}  // namespace brimlet
