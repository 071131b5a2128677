// A step effect: rises from where it is shown for a second, then hides.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Stamp.h"

namespace brimlet {

class Step : public engine::ComponentOf<Step> {
public:
    void Show(engine::Vector3 position);
    void Finish();

protected:
    void OnFixedUpdate() override;

private:
    engine::Stamp m_time;  // when it was last shown
};

}  // namespace brimlet
