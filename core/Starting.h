// The platform the character stands on at the start of a run. It goes away
// once the character is more than three rows past it.
#pragma once

#include "core/GameDef.h"
#include "engine/Component.h"

namespace brimlet {

class Player;

class Starting : public engine::ComponentOf<Starting> {
public:
    void Init();
    void IsFall(const Player& player);
    State GetState() const { return m_state; }

private:
    State m_state = State::None;
};

}  // namespace brimlet
