// The game-services client: sign-in of the local player, an identity token,
// score reports to leaderboards and the leaderboard screen.
//
// `LocalGameServices` is the offline client the game uses: sign-in succeeds
// with a local player (or is refused, when set so, for tests), scores go to a
// local leaderboard kept durably in a file beside the profile (the best 100,
// with the date; a damaged, huge or unreadable file is moved aside, a folder
// or device in its place left alone and the boards kept in memory), and "show the leaderboard" raises an event for the screens to
// draw. Callbacks run on the caller's thread, at once. The identity token is a
// secret: nothing prints or logs it.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameServicesClient {
public:
    struct Configuration {
        bool requestIdToken = false;
    };
    virtual ~GameServicesClient() = default;

    virtual void Initialize(const Configuration& configuration) = 0;
    virtual void Activate() = 0;
    virtual bool IsActive() const = 0;
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string GetIdToken() const = 0;
    virtual void SignOut() = 0;
    virtual void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) = 0;
    virtual void ShowLeaderboard(const std::string& board) = 0;
    // A banked run's replay (its encoded bytes) with the run's score, once,
    // when the run is banked; a client that keeps no replays ignores it.
    virtual void SubmitReplay(int64_t score, std::vector<std::uint8_t> replay) {
        (void)score;
        (void)replay;
    }
    // Hands the answers that have arrived to their callbacks, on the caller's
    // thread; the engine's step calls it once a frame while `Waiting`.
    virtual void Poll() {}
    // Whether answers may still come: a client that answers at once says
    // no, and the engine never polls it.
    bool Waiting() const { return m_waiting; }

protected:
    void SetWaiting(bool waiting) { m_waiting = waiting; }

private:
    bool m_waiting = true;
};

struct LeaderboardEntry {
    int64_t score = 0;
    std::string player;
    std::string date;  // YYYY-MM-DD, local time
    friend bool operator==(const LeaderboardEntry&, const LeaderboardEntry&) = default;
};

class LocalGameServices final : public GameServicesClient {
public:
    static constexpr std::size_t kKeep = 100;  // entries per board
    static constexpr std::size_t kMaxFileBytes = 4 << 20;  // far above any boards' worth of lines

    // Where and how the boards are kept; the game chooses, and keeps the
    // header unchanged so that its players' boards go on loading.
    struct Config {
        std::filesystem::path file;  // empty: boards live in memory only
        std::string header;          // the file's first line, e.g. "mygame-leaderboard 1"
        std::string playerName = "Player";
    };

    LocalGameServices();  // boards in memory only
    explicit LocalGameServices(Config config);

    void Initialize(const Configuration& configuration) override;
    void Activate() override { m_active = true; }
    bool IsActive() const override { return m_active; }
    void Authenticate(std::function<void(bool)> done) override;
    bool IsAuthenticated() const override { return m_signedIn; }
    std::string GetIdToken() const override { return m_signedIn ? m_token : std::string(); }
    void SignOut() override;
    // Adds the score to the board as a row of its own, dated today, unless it
    // is the player's best already on the board: like a provider, the board
    // takes a player's standing best once, however often it is reported.
    void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override;
    void ShowLeaderboard(const std::string& board) override;

    // Settings of the local client.
    void SetRefuseSignIn(bool refuse) { m_refuse = refuse; }
    void SetOnShowLeaderboard(std::function<void(const std::string& board)> fn) { m_onShow = std::move(fn); }
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    const std::vector<LeaderboardEntry>& Board(const std::string& board) const;
    int AuthenticateCalls() const { return m_authCalls; }
    int ShowCalls() const { return m_showCalls; }
    const std::string& LastShownBoard() const { return m_lastShown; }
    const std::string& PlayerName() const { return m_player; }

    // The file format: the header line, then "board<TAB>score<TAB>date<TAB>player" lines.
    static std::string Serialise(const std::map<std::string, std::vector<LeaderboardEntry>>& boards,
                                 std::string_view header);
    static bool Parse(const std::string& text, std::string_view header,
                      std::map<std::string, std::vector<LeaderboardEntry>>& boards, std::string& why);

private:
    void Load();

    std::filesystem::path m_file;
    std::string m_header;
    std::string m_player;
    std::string m_token;
    std::map<std::string, std::vector<LeaderboardEntry>> m_boards;
    std::function<void(const std::string&)> m_onShow;
    std::function<std::time_t()> m_clock;
    std::string m_lastShown;
    bool m_configured = false;
    bool m_requestIdToken = false;
    bool m_active = false;
    bool m_signedIn = false;
    bool m_refuse = false;
    int m_authCalls = 0;
    int m_showCalls = 0;
};

}  // namespace engine
