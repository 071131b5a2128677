// The leaderboard screen: opened when the game services are asked to show a
// board. With the board service it lists the top of the all-time board or of
// today's (a button switches), the player's rank with the players just above
// and below, and the player's display name, which a button draws anew. When
// the service cannot be reached, or no board is set, it lists this device's
// own best scores with their dates and says so in a note under the list. Any
// entry that has a run on the board can be watched, when the game offers a
// way to watch one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "shell/BoardServices.h"

namespace engine {
class LocalGameServices;
class SceneObject;
class Text;
}  // namespace engine

namespace brimlet {

class Leaderboard : public engine::ComponentOf<Leaderboard> {
public:
    static constexpr int kRows = 8;        // of the board's top
    static constexpr int kAroundRows = 2 * BoardServices::kAround + 1;

    struct Row {
        engine::SceneObject* object = nullptr;
        engine::Text* rank = nullptr;
        engine::Text* name = nullptr;  // a player's name, or the date on this device's board
        engine::Text* score = nullptr;
        engine::SceneObject* mine = nullptr;   // the highlight behind the player's own row
        engine::SceneObject* watch = nullptr;  // the button that plays the entry's run
    };
    struct Wiring {
        std::array<Row, kRows> rows{};
        std::array<Row, kAroundRows> around{};
        engine::SceneObject* screen = nullptr;  // what opens and closes; the holder stays shown to listen
        engine::SceneObject* empty = nullptr;   // "no scores yet"
        engine::Text* period = nullptr;         // which board the list is: all time or today
        engine::Text* periodButton = nullptr;   // the word on the switch: the other board
        engine::SceneObject* periodSwitch = nullptr;
        engine::Text* name = nullptr;           // "You: Brave Rabbit"
        engine::SceneObject* reroll = nullptr;
        engine::Text* rank = nullptr;           // "Your rank 12"
        engine::Text* note = nullptr;           // why the list is this device's, or runs still to send
    };
    void Wire(const Wiring& w) { m_wiring = w; }

    // Shows the screen and fills it from a board: this device's scores at
    // once, the service's when they arrive.
    void Open(const std::string& board);
    void OnClickClose();
    void OnClickPeriod();
    void OnClickReroll();
    void OnClickWatch(int row, bool around);
    const std::string& Board() const { return m_board; }
    bool IsOpen() const;
    const BoardView& View() const { return m_view; }
    bool ShowingToday() const { return m_today; }

    // How the game plays a run from the board; without it no watch buttons show.
    void SetWatcher(std::function<void(std::vector<std::uint8_t>)> watch) { m_watch = std::move(watch); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void Show(const BoardView& view);
    void Fill();
    void FillRow(const Row& row, const BoardEntry* entry, bool korean) const;

    Wiring m_wiring;
    engine::LocalGameServices* m_local = nullptr;
    BoardServices* m_services = nullptr;
    std::string m_board;
    BoardView m_view;
    bool m_today = false;
    // Answers for a screen that was closed or opened again meanwhile are passed over.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    std::function<void(std::vector<std::uint8_t>)> m_watch;
};

}  // namespace brimlet
