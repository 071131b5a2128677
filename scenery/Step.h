// A step effect: rises from where it is shown for a second, then hides.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace brimlet {

class Step : public engine::ComponentOf<Step> {
public:
    void Show(engine::Vector3 position);
    void Finish();

protected:
    void OnFixedUpdate() override;

private:
    float m_time = 0.0f;  // game time at which it was last shown
};

}  // namespace brimlet
