/*
 * Compares the player's values with those last displayed. Init sets the baseline, UpdateInfo
 * refreshes the numbers, and OnUpdate moves the bar towards m_amount. Wire must come before the
 * rest.
 */
#include "screens/GameUI.h"

#include "core/Player.h"
#include "engine/FrameCode.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "screens/Utilities.h"

namespace brimlet {

namespace {
constexpr float kBarSpeed = 0.5f;      // bar lengths per second
constexpr float kJumpThreshold = 0.005f;  // a bar this far above the value falls instead of jumping
}  // namespace

void GameUI::OnShow() {
    m_wiring.record->SetActive(false);
    m_wiring.touchL->SetActive(true);
    m_wiring.touchR->SetActive(true);
}

void GameUI::OnHide() {
    if (m_wiring.touchL) m_wiring.touchL->SetActive(false);
    if (m_wiring.touchR) m_wiring.touchR->SetActive(false);
}

void GameUI::Init(const Player& player) {
    m_wiring.group->SetNumber(player.Group());
    m_wiring.score->SetNumber(player.Score());
    m_wiring.gold->SetNumber(player.Gold());
    m_nGroup = player.Group();
    m_nGold = player.Gold();
    m_bStart = false;
}

void GameUI::UpdateInfo(Player& player) {
    m_wiring.score->SetNumber(player.Score());
    // The first update after Init switches the display from Group() to Group() + 1, so 3 becomes
    // 4.
    if (!m_bStart) {
        m_bStart = true;
        m_wiring.group->SetNumber(player.Group() + 1);
    }
    if (m_nGroup != player.Group()) {
        m_wiring.group->SetNumber(player.Group() + 1);
        // Needs the old m_nGold beside the new total, so it must start before both are recorded
        // below.
        StartRoutine(Utilities::NumberCountUp(*m_wiring.gold, player.Gold(), m_nGold, GetTime()));
        m_nGroup = player.Group();
        m_nGold = player.Gold();
    }
    // Only switched on here; the badge stays until OnShow resets it.
    if (player.IsBreaking()) m_wiring.record->SetActive(true);
}

void GameUI::DirectBalance(float amount) {
    m_amount = amount;
    // A rise is taken at once, a clear drop is left to OnUpdate: 0.5 to 0.8 jumps, 0.8 to 0.5
    // slides.
    if (m_wiring.balance->FillAmount() - amount < kJumpThreshold) m_wiring.balance->SetFillAmount(amount);
}

float GameUI::BarAmount() const { return m_wiring.balance->FillAmount(); }

ENGINE_FRAME_CODE void GameUI::OnUpdate() {
    const float fill = m_wiring.balance->FillAmount();
    if (fill == m_amount) return;
    const float step = kBarSpeed * GetTime().Delta();
    float next;
    if (m_amount > fill) {
        // The last step takes the target itself, so the bar cannot overshoot and swing around it.
        next = m_amount - fill <= step ? m_amount : fill + step;
    } else {
        next = fill - m_amount <= step ? m_amount : fill - step;
    }
    m_wiring.balance->SetFillAmount(next);
}

}  // namespace brimlet
