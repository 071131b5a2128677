#include "screens/GameUI.h"

#include "core/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "screens/Utilities.h"

namespace brimlet {

namespace {
constexpr float kBarSpeed = 0.5f;      // bar lengths per second
constexpr float kJumpThreshold = 0.005f;  // a bar this far above the value falls instead of jumping
}  // namespace

void GameUI::Wire(const Wiring& w) {
    m_record = w.record;
    m_touchL = w.touchL;
    m_touchR = w.touchR;
    m_balance = w.balance;
    m_group = w.group;
    m_score = w.score;
    m_gold = w.gold;
}

void GameUI::OnShow() {
    m_record->SetActive(false);
    m_touchL->SetActive(true);
    m_touchR->SetActive(true);
}

void GameUI::OnHide() {
    if (m_touchL) m_touchL->SetActive(false);
    if (m_touchR) m_touchR->SetActive(false);
}

void GameUI::Init(const Player& player) {
    m_group->SetNumber(player.Group());
    m_score->SetNumber(player.Score());
    m_gold->SetNumber(player.Gold());
    m_nGroup = player.Group();
    m_nGold = player.Gold();
    m_bStart = false;
}

void GameUI::UpdateInfo(Player& player) {
    m_score->SetNumber(player.Score());
    if (!m_bStart) {
        m_bStart = true;
        m_group->SetNumber(player.Group() + 1);
    }
    if (m_nGroup != player.Group()) {
        m_group->SetNumber(player.Group() + 1);
        StartRoutine(Utilities::NumberCountUp(*m_gold, player.Gold(), m_nGold, GetTime()));
        m_nGroup = player.Group();
        m_nGold = player.Gold();
    }
    if (player.IsBreaking()) m_record->SetActive(true);
}

void GameUI::DirectBalance(float amount) {
    m_amount = amount;
    if (m_balance->FillAmount() - amount < kJumpThreshold) m_balance->SetFillAmount(amount);
}

float GameUI::BarAmount() const { return m_balance->FillAmount(); }

void GameUI::OnUpdate() {
    const float fill = m_balance->FillAmount();
    if (fill == m_amount) return;
    const float step = kBarSpeed * GetTime().Delta();
    float next;
    if (m_amount > fill) {
        next = m_amount - fill <= step ? m_amount : fill + step;
    } else {
        next = fill - m_amount <= step ? m_amount : fill - step;
    }
    m_balance->SetFillAmount(next);
}

}  // namespace brimlet
