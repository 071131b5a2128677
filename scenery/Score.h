// A floating score label: "+N" in the 3D scene above the landing. Its own
// animation plays it out and calls Finish at the end.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class TextMesh;
}

namespace brimlet {

class Score : public engine::ComponentOf<Score> {
public:
    void Show(int32_t score);
    void Show(int32_t score, engine::Vector3 position);
    void Finish();
    bool OnMessage(std::string_view name) override;
    const engine::TextMesh* Text() const { return m_textMesh; }

protected:
    void OnCreate() override;

private:
    void SetScoreText(int32_t score);
    engine::TextMesh* m_textMesh = nullptr;
};

}  // namespace brimlet
