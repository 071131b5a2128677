// The leaderboard screen of the local game services: opened when the
// services are asked to show a board, it lists the board's best scores with
// their dates, highlights the player's own best, and closes with its button.
#pragma once

#include <array>
#include <string>

#include "engine/Component.h"

namespace engine {
class LocalGameServices;
class SceneObject;
class Text;
}  // namespace engine

namespace brimlet {

class Leaderboard : public engine::ComponentOf<Leaderboard> {
public:
    static constexpr int kRows = 10;

    struct Row {
        engine::SceneObject* object = nullptr;
        engine::Text* rank = nullptr;
        engine::Text* score = nullptr;
        engine::Text* date = nullptr;
    };
    struct Wiring {
        std::array<Row, kRows> rows{};
        engine::SceneObject* screen = nullptr;  // what opens and closes; the holder stays shown to listen
        engine::SceneObject* empty = nullptr;   // "no scores yet"
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    // Fills the list from a board and shows the screen.
    void Open(const std::string& board);
    void OnClickClose();
    const std::string& Board() const { return m_board; }
    bool IsOpen() const;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Wiring m_wiring;
    engine::LocalGameServices* m_services = nullptr;
    std::string m_board;
};

}  // namespace brimlet
