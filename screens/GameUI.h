// The display of a run: group, score, gold so far, the gauge bar and the
// new-record badge. The bar eases towards the value it is given, at most half
// its length per second; the gold counts up when a group is completed.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine {
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace brimlet {

class Player;

class GameUI : public engine::ComponentOf<GameUI> {
public:
    struct Wiring {
        engine::SceneObject* record = nullptr;
        engine::SceneObject* touchL = nullptr;
        engine::SceneObject* touchR = nullptr;
        engine::Image* balance = nullptr;
        engine::Text* group = nullptr;
        engine::Text* score = nullptr;
        engine::Text* gold = nullptr;
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    void Init(const Player& player);
    void UpdateInfo(Player& player);
    void UpdateBalance(float amount) { m_amount = amount; }
    void DirectBalance(float amount);

    float TargetAmount() const { return m_amount; }
    float BarAmount() const;

protected:
    void OnShow() override;
    void OnHide() override;
    void OnUpdate() override;

private:
    Wiring m_wiring;
    float m_amount = 0.0f;
    int32_t m_nGroup = 0;
    int32_t m_nGold = 0;
    bool m_bStart = false;
};

}  // namespace brimlet
