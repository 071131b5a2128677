// The lobby between runs: gold in hand, the best score and its group, the
// three upgrades for sale, the sound switches, an options panel, the
// leaderboard, a link and leaving the game. A tap anywhere outside the
// interface, or the Return key, starts a run once the lobby has been shown for
// half a second.
#pragma once

#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Stamp.h"
#include "screens/MessageBox.h"

namespace engine {
class Animator;
class Image;
class SceneObject;
class Text;
struct Sprite;
}  // namespace engine

namespace brimlet {

class AnimatedButton;
class Balance;
class EffectManager;
class GameManager;
class Player;
class User;

class Lobby : public engine::ComponentOf<Lobby> {
public:
    static constexpr float kInputGuard = 0.5f;  // seconds after showing that taps are ignored
    static constexpr int kPanels = 3;           // gauge size, gauge top-up, gold gain
    static constexpr int kIconChild = 3;        // the panel's child that holds its icon
    static constexpr const char* kNotKeptKey = "0040";        // the notice when progress cannot be kept
    static constexpr const char* kHeldElsewhereKey = "0041";  // ...when another tab holds the profile

    struct Wiring {
        EffectManager* effectManager = nullptr;
        Player* player = nullptr;
        engine::Text* gold = nullptr;
        engine::Text* score = nullptr;
        engine::Text* group = nullptr;
        engine::SceneObject* bgm = nullptr;  // shown while the music is off
        engine::SceneObject* sfx = nullptr;  // shown while the effects are off
        engine::Animator* aniOption = nullptr;
        std::array<engine::Color, 2> colors{};  // panel text: [0] available, [1] not
        std::array<const engine::Sprite*, 2> sprites{};  // panel picture: [0] available, [1] not
        std::array<AnimatedButton*, kPanels> buttons{};
        std::array<engine::Image*, kPanels> panels{};
        // Shown while the player's progress cannot be kept (the browser
        // refuses its storage, or a save failed): what is won lasts only
        // until the game closes, and the player should know before playing.
        engine::SceneObject* storageNotice = nullptr;
    };
    void Wire(const Wiring& w) { m_wiring = w; }
    const Wiring& GetWiring() const { return m_wiring; }

    void OnClickTotal() { Buy(0); }
    void OnClickRecovery() { Buy(1); }
    void OnClickGold() { Buy(2); }
    void OnClickRanking();
    void OnClickGoogle();
    void OnClickOption();
    void OnClickBgm();
    void OnClickSfx();
    void OnClickExit();
    void OnResultGoogle(MB mb);
    void OnResultExit(MB mb);

    void EnterGame();
    bool OptionsOpen() const { return m_bOpen; }

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void Buy(int n);
    void ShowStorageNotice();
    void UpdateInfo(int n);
    void EnableInfo(int n);
    void SetActive(int n, int i);

    Wiring m_wiring;
    GameManager* m_manager = nullptr;
    Balance* m_balance = nullptr;
    User* m_user = nullptr;
    std::array<std::vector<engine::Text*>, kPanels> m_texts;
    std::array<engine::Image*, kPanels> m_icons{};
    engine::Vector2 m_v1{};
    engine::Vector2 m_v2{};
    engine::Stamp m_inputTime;  // when the lobby was last shown
    bool m_bOpen = false;
};

}  // namespace brimlet
