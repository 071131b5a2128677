/*
 * Shows score boards from a BoardView and handles the screen's buttons. Open asks for a view, Show
 * stores it and Fill redraws everything from it, so changing the period needs no new fetch. The
 * counter behind m_generation guards the late answers: Open and OnClickClose raise it, which makes
 * earlier requests stale, and the callbacks hold it weakly to learn whether this object still
 * exists.
 */
#include "screens/Leaderboard.h"

#include "engine/Engine.h"
#include "engine/GameServices.h"
#include "engine/Localization.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {

// The texts of the screen, in the texts table.
constexpr const char* kAllTime = "0120";
constexpr const char* kToday = "0121";
constexpr const char* kYou = "0122";
constexpr const char* kYourRank = "0123";
constexpr const char* kNoRank = "0124";
constexpr const char* kLocalOnly = "0125";
constexpr const char* kUnreachable = "0126";
constexpr const char* kConnecting = "0127";
constexpr const char* kWaiting = "0128";

const std::string& Say(const char* key) {
    // Static because a reference is returned: it has to outlive the call when there is no
    // application.
    static const std::string kNone;
    GameApplication* app = GameApplication::get();
    return app ? app->Text(key) : kNone;
}

bool Korean() {
    GameApplication* app = GameApplication::get();
    return app && app->Texts().CurrentLanguage() == "Korean";
}

}  // namespace

void Leaderboard::OnCreate() {
    engine::GameServicesClient* client = GetEngine().GetGameServices();
    m_services = dynamic_cast<BoardServices*>(client);
    // BoardServices brings its own local client; otherwise the client itself may be the local one.
    // For any other kind both pointers stay null.
    m_local = m_services ? &m_services->Local() : dynamic_cast<engine::LocalGameServices*>(client);
    if (m_local) m_local->SetOnShowLeaderboard([this](const std::string& board) { Open(board); });
    if (m_services && m_services->CanWatch()) {
        // A local copy, so the watcher captures the services and not this object.
        BoardServices* services = m_services;
        SetWatcher([services](std::vector<std::uint8_t> replay) { services->Watch(std::move(replay)); });
    }
}

void Leaderboard::OnDestroy() {
    // The callback captures this object, so it has to be removed before the object is gone.
    if (m_local) m_local->SetOnShowLeaderboard({});
    m_local = nullptr;
    m_services = nullptr;
}

void Leaderboard::Open(const std::string& board) {
    m_board = board;
    // Raised on every opening, even of the same board, so that only the latest request may fill
    // the screen.
    const int generation = ++*m_generation;
    m_wiring.screen->SetActive(true);
    if (!m_services) {
        // The local client alone: its board is all there is.
        BoardView view;
        const auto& entries = m_local ? m_local->Board(board) : std::vector<engine::LeaderboardEntry>{};
        // Ranks follow the list's order, entry 0 being rank 1, and at most kRows entries are
        // taken.
        for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kRows); ++i) {
            view.top.push_back(BoardEntry{.rank = static_cast<int64_t>(i + 1), .score = entries[i].score,
                                          .date = entries[i].date, .mine = true});
        }
        Show(view);
        return;
    }
    // Without a service this step is skipped, and the previous view stays in m_view until the
    // fetch below answers.
    if (m_services->HasService()) {
        // This device's scores until the service answers.
        BoardView waiting;
        waiting.note = BoardView::Note::Connecting;
        const auto& entries = m_services->Local().Board(board);
        for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kRows); ++i) {
            waiting.top.push_back(BoardEntry{.rank = static_cast<int64_t>(i + 1), .score = entries[i].score,
                                             .date = entries[i].date, .mine = true});
        }
        Show(waiting);
    }
    std::weak_ptr<int> alive = m_generation;
    m_services->FetchBoards(board, [this, alive, generation](const BoardView& view) {
        auto current = alive.lock();
        // Lifetime is tested first, because IsOpen may not be called on a destroyed object. An
        // answer asked for at generation 4 is dropped once closing or reopening has made it 5.
        if (!current || *current != generation || !IsOpen()) return;
        Show(view);
    });
}

void Leaderboard::Show(const BoardView& view) {
    m_view = view;
    Fill();
}

// A null entry hides the row and leaves its texts alone, so Fill can pass every row whether or not
// it has data.
void Leaderboard::FillRow(const Row& row, const BoardEntry* entry, bool korean) const {
    row.object->SetActive(entry != nullptr);
    if (!entry) return;
    row.rank->SetNumber(static_cast<long long>(entry->rank));
    row.score->SetNumber(static_cast<long long>(entry->score));
    // An entry without a name, or a screen without services to compose one, shows the date in the
    // name's place.
    if (entry->name && m_services) {
        row.name->SetText(m_services->Names().Compose(*entry->name, korean));
    } else {
        row.name->SetText(entry->date);
    }
    // Open marks all of this device's scores as mine, so the badge tells rows apart only on the
    // online boards.
    if (row.mine) row.mine->SetActive(entry->mine && m_view.source == BoardView::Source::Online);
    if (row.watch) row.watch->SetActive(m_watch && !entry->run.empty());
}

void Leaderboard::Fill() {
    const bool korean = Korean();
    const bool online = m_view.source == BoardView::Source::Online;
    // Offline the all-time list is used whatever the switch says; m_today is kept and applies
    // again with the next online view.
    const bool today = online && m_today;
    const std::vector<BoardEntry>& list = today ? m_view.today : m_view.top;
    for (std::size_t i = 0; i < m_wiring.rows.size(); ++i) {
        // Rows past the end of the list get null and are hidden: with 3 entries, row 3 and those
        // after it.
        FillRow(m_wiring.rows[i], i < list.size() ? &list[i] : nullptr, korean);
    }
    if (m_wiring.empty) m_wiring.empty->SetActive(list.empty());

    // The player's part: the name, the rank and those around it, on the service's boards only.
    // Without a board to be shown on, a name means nothing.
    const bool named = m_services && m_services->HasService();
    if (m_wiring.name) {
        m_wiring.name->Object().SetActive(named);
        if (named) m_wiring.name->SetText(Say(kYou) + " " + m_services->Names().Compose(m_services->Name(), korean));
    }
    if (m_wiring.reroll) m_wiring.reroll->SetActive(named);
    if (m_wiring.periodSwitch) m_wiring.periodSwitch->SetActive(online);
    if (m_wiring.period) m_wiring.period->SetText(Say(today ? kToday : kAllTime));
    // The button names the period it leads to, the opposite of the heading above.
    if (m_wiring.periodButton) m_wiring.periodButton->SetText(Say(today ? kAllTime : kToday));
    if (m_wiring.rank) {
        m_wiring.rank->Object().SetActive(online);
        // A rank of zero or less counts as having none.
        m_wiring.rank->SetText(m_view.rank > 0 ? Say(kYourRank) + " " + std::to_string(m_view.rank) : Say(kNoRank));
    }
    for (std::size_t i = 0; i < m_wiring.around.size(); ++i) {
        const Row& row = m_wiring.around[i];
        if (!row.object) continue;
        // Away from the online boards these rows are hidden, whatever the view holds.
        FillRow(row, online && i < m_view.around.size() ? &m_view.around[i] : nullptr, korean);
    }

    if (m_wiring.note) {
        std::string note;
        switch (m_view.note) {
            case BoardView::Note::None: break;
            case BoardView::Note::LocalOnly: note = m_services ? Say(kLocalOnly) : ""; break;
            case BoardView::Note::Unreachable: note = Say(kUnreachable); break;
            case BoardView::Note::Connecting: note = Say(kConnecting); break;
        }
        // With no board set the runs wait for one (every run counts towards
        // what a player can afford there), but there is nothing to wait for yet.
        if (m_view.pending > 0 && m_view.note != BoardView::Note::LocalOnly) {
            // The line break is added only when another note comes first, so a lone waiting count
            // starts at the top.
            note += (note.empty() ? "" : "\n") + Say(kWaiting) + " " + std::to_string(m_view.pending);
        }
        m_wiring.note->SetText(note);
    }
}

void Leaderboard::OnClickClose() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    // Discards answers still on their way, so a reroll that ends after closing does not open the
    // screen again.
    ++*m_generation;
    m_wiring.screen->SetActive(false);
}

void Leaderboard::OnClickPeriod() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_today = !m_today;
    Fill();
}

void Leaderboard::OnClickReroll() {
    if (!m_services) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    std::weak_ptr<int> alive = m_generation;
    // Read without being raised: the reroll belongs to the present opening and must not make its
    // pending fetch stale.
    const int generation = *m_generation;
    m_services->Reroll([this, alive, generation](bool ok) {
        auto current = alive.lock();
        if (!current || !ok) return;
        if (*current == generation && IsOpen()) Open(m_board);  // the board's rows carry the new name too
    });
}

void Leaderboard::OnClickWatch(int row, bool around) {
    if (!m_services || !m_watch || row < 0) return;
    const bool today = m_view.source == BoardView::Source::Online && m_today;
    // Has to choose the same list as Fill, or a tap would play the run of a different entry.
    const std::vector<BoardEntry>& list = around ? m_view.around : today ? m_view.today : m_view.top;
    // The bounds are tested before the entry is read; an entry without a run has nothing to fetch.
    if (static_cast<std::size_t>(row) >= list.size() || list[static_cast<std::size_t>(row)].run.empty()) return;
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    std::weak_ptr<int> alive = m_generation;
    m_services->FetchRun(list[static_cast<std::size_t>(row)].run, [this, alive](std::vector<std::uint8_t> bytes) {
        // Only the lifetime is checked here, not the generation, so a run that arrives after
        // closing is still played. Empty bytes are dropped, and the watcher is tested again
        // because it may have changed meanwhile.
        if (!alive.lock() || bytes.empty() || !m_watch) return;
        m_watch(std::move(bytes));
    });
}

bool Leaderboard::IsOpen() const { return m_wiring.screen && m_wiring.screen->ActiveSelf(); }

}  // namespace brimlet
