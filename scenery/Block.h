// One scenery block of the ring that scrolls along the course.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace brimlet {

class Block : public engine::ComponentOf<Block> {
public:
    // Places the block at ring position i and shows it.
    void Init(int i);
    // Jumps the whole ring's length forward, from behind the character to the far end.
    void Scrolling();
    void Shift(engine::Vector3 offset);

protected:
    void OnCreate() override;

private:
    engine::Vector3 m_offset{};  // the ring's length along z
};

}  // namespace brimlet
