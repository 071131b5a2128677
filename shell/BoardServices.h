// The game's own board service as its game-services client: the provider
// behind the application's sign-in, score report and leaderboard screen.
//
// Sign-in is the device's registration at the board, done once and kept in
// the data folder beside the profile (the player id, the secret the service
// gave, the display name). Until the service has been reached once, and
// whenever no board address is set, signing in is local, as on a device
// without the board: the local client (engine::LocalGameServices) answers, and
// keeps this device's own board of best scores, which the screen shows when
// the service cannot be reached.
//
// Scores reach the board only as recorded runs, which the service plays again
// before it counts them. Each run goes into an outbox in the data folder at
// once (one file a run, written atomically), is sent, one at a time and in
// order, when the service is reachable, and leaves the outbox only when the
// service has taken it (accepted, or already counted) or refused it; a refused
// run is kept aside with the service's reason and never sent again. A run that
// could not be sent waits longer after each failure (2 s doubling up to 5
// minutes). Nothing here waits on the network: answers arrive in Poll, once a
// frame, on the game's thread.
//
// The secret is the device's key to its scores: it is sent only in the
// Authorization header to the board address it was issued by, never logged
// or shown, and its file is readable by the player's account only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameServices.h"
#include "shell/DisplayNames.h"

namespace engine {
class HttpClient;
struct HttpResponse;
}  // namespace engine

namespace brimlet {

// One line of a board.
struct BoardEntry {
    int64_t rank = 0;
    int64_t score = 0;
    std::optional<NameIndices> name;  // a board player's name; none on this device's own board
    std::string date;                 // this device's own board: the day of the score
    std::string run;                  // the run's id on the service, to watch it; "" when none
    bool mine = false;                // the player's own entry
};

// What the leaderboard screen shows.
struct BoardView {
    enum class Source { Local, Online };
    // Why the screen shows what it shows, for a note under the list.
    enum class Note {
        None,         // the service's boards
        LocalOnly,    // no board address is set: this device's scores
        Unreachable,  // the board could not be reached: this device's scores
        Connecting,   // asked, not answered yet: this device's scores meanwhile
    };
    Source source = Source::Local;
    Note note = Note::LocalOnly;
    std::vector<BoardEntry> top;     // all time
    std::vector<BoardEntry> today;   // today's (UTC) board
    std::vector<BoardEntry> around;  // the player's entry with those just above and below
    int64_t rank = 0;                // the player's all-time rank; 0 when none
    int64_t pending = 0;             // runs waiting in the outbox
};

class BoardServices final : public engine::GameServicesClient {
public:
    static constexpr int kTop = 10;     // rows asked for each board
    static constexpr int kAround = 2;   // rows above and below the player's
    static constexpr std::size_t kMaxReplayBytes = 64 * 1024;  // the service's limit
    static constexpr std::size_t kMaxQueued = 500;   // runs the outbox holds; past it the oldest go aside
    static constexpr std::size_t kMaxAside = 50;     // refused runs kept for a look
    static constexpr double kFirstRetrySeconds = 2.0;
    static constexpr double kLastRetrySeconds = 300.0;
    static constexpr const char* kDeviceFileName = "BoardDevice.txt";
    static constexpr const char* kDeviceHeader = "brimlet-board-device 1";

    struct Config {
        std::string address;           // "http://127.0.0.1:8787"; "" is local only (in the browser: the page's origin)
        bool useAddress = false;       // whether `address` (even "") names a service
        std::filesystem::path folder;  // the data folder; empty: nothing is kept
        engine::LocalGameServices::Config local;
        DisplayNames names;
        // Where requests go; the platform's client by default (tests give their own).
        std::function<std::unique_ptr<engine::HttpClient>(const std::string& address)> makeClient;
        std::function<double()> clock;  // seconds, for the waits between tries; a steady clock by default
        uint64_t seed = 0;              // for drawing names; 0: from the device's randomness
        // Plays a run from the board in the game's own view; none: runs cannot be watched here.
        std::function<void(std::vector<std::uint8_t>)> watch;
    };

    explicit BoardServices(Config config);
    ~BoardServices() override;

    void Initialize(const Configuration& configuration) override;
    void Activate() override;
    bool IsActive() const override;
    void Authenticate(std::function<void(bool)> done) override;
    bool IsAuthenticated() const override;
    std::string GetIdToken() const override;
    void SignOut() override;
    void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override;
    void ShowLeaderboard(const std::string& board) override;
    void SubmitReplay(int64_t score, std::vector<std::uint8_t> replay) override;
    void Poll() override;

    // Settings, as on the local client.
    void SetRefuseSignIn(bool refuse);
    void SetOnShowLeaderboard(std::function<void(const std::string& board)> fn);

    // The screen's questions. The answer comes in a later Poll (at once when
    // there is no service to ask).
    void FetchBoards(const std::string& board, std::function<void(const BoardView&)> done);
    // A new display name, at the service too when registered; false when the
    // service said no (the old name stays).
    void Reroll(std::function<void(bool)> done);
    // The recorded run of a board entry; empty when it cannot be had.
    void FetchRun(const std::string& run, std::function<void(std::vector<std::uint8_t>)> done);

    // Whether runs from the board can be watched here, and playing one.
    bool CanWatch() const { return static_cast<bool>(m_watch); }
    void Watch(std::vector<std::uint8_t> replay) const {
        if (m_watch) m_watch(std::move(replay));
    }

    bool Online() const { return !m_player.empty(); }  // registered at the service
    bool HasService() const { return m_http != nullptr; }
    const std::string& PlayerId() const { return m_player; }
    const NameIndices& Name() const { return m_name; }
    const DisplayNames& Names() const { return m_names; }
    engine::LocalGameServices& Local() { return *m_local; }

    // The outbox, oldest first.
    struct Queued {
        std::filesystem::path file;
        int64_t score = 0;
    };
    const std::vector<Queued>& Outbox() const { return m_outbox; }
    // Refused runs kept aside, with the service's reasons.
    struct Refused {
        std::filesystem::path file;
        std::string reason;
    };
    std::vector<Refused> RefusedRuns() const;
    // Sends waiting since the last failure; 0 after a success.
    int Failures() const { return m_failures; }
    // Whether a request is on its way.
    bool Busy() const;

private:
    void LoadDevice();
    bool SaveDevice();
    void LoadOutbox();
    void Pump();
    void Register();
    void SendNext();
    void Failed();
    void SetAside(const Queued& q, const std::string& reason);
    BoardView LocalView(const std::string& board, BoardView::Note note) const;
    std::vector<std::pair<std::string, std::string>> Auth() const;
    std::filesystem::path DeviceFile() const;
    uint64_t NextRandom();

    std::string m_address;
    std::filesystem::path m_folder;
    DisplayNames m_names;
    std::unique_ptr<engine::LocalGameServices> m_local;
    std::unique_ptr<engine::HttpClient> m_http;
    std::function<double()> m_clock;
    std::function<void(std::vector<std::uint8_t>)> m_watch;
    uint64_t m_random = 0;

    // The registration.
    std::string m_player;
    std::string m_secret;
    NameIndices m_name{0, 0};
    bool m_registering = false;
    bool m_wantRegistration = false;  // sign-in was asked for, or runs wait
    std::vector<std::function<void()>> m_afterRegistration;  // questions that need the player's id

    std::vector<Queued> m_outbox;
    int m_nextSequence = 1;
    bool m_sending = false;
    int m_failures = 0;
    double m_retryAt = 0;  // clock seconds
    bool m_refuse = false;
};

}  // namespace brimlet
