// The lobby between runs. A tap anywhere outside the interface, or the
// Return key, starts a run once the lobby has been shown for half a second.
#pragma once

#include "engine/Component.h"

namespace brimlet {

class GameManager;

class Lobby : public engine::ComponentOf<Lobby> {
public:
    static constexpr float kInputGuard = 0.5f;  // seconds after showing that taps are ignored

    void EnterGame();

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnUpdate() override;

private:
    GameManager* m_manager = nullptr;
    float m_inputTime = 0.0f;  // game time at which the lobby was last shown
};

}  // namespace brimlet
