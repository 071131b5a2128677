/*
 * Loads score boards from a tab-separated file at construction and rewrites that whole file
 * whenever a reported score adds a row. Reading and reporting both leave each board sorted best
 * first and cut to kKeep rows, and ReportScore relies on that order to find a player's best. An
 * empty m_file is the shared switch for memory-only boards, and Load sets it when the path must
 * not be written. Scores are accepted after Initialize, Activate and a successful Authenticate, in
 * that dependence.
 */
#include "engine/GameServices.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>

#include "engine/DurableFile.h"
#include "engine/Messages.h"
#include "engine/Platform.h"

namespace engine {

namespace {
// Lives as long as the program, so Board can return a reference even for a board it does not find.
const std::vector<LeaderboardEntry> kEmpty;

// Tabs and line breaks separate fields and rows in the file, so one inside a name would make Parse
// refuse the whole file. An empty string passes; callers test for that themselves.
bool CleanField(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
}

// Gives 32 hex digits, each from the low four bits of one draw: a draw ending in binary 1011 gives
// index 11, the digit b.
std::string RandomToken() {
    std::random_device device;
    std::string token;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token += hex[device() & 15u];
    return token;
}
}  // namespace

LocalGameServices::LocalGameServices() : LocalGameServices(Config{}) {}

LocalGameServices::LocalGameServices(Config config)
    : m_file(std::move(config.file)),
      m_header(std::move(config.header)),
      m_player(std::move(config.playerName)),
      m_clock([] { return std::time(nullptr); }) {
    // Without the game's header no file could tell this game's boards from another's.
    assert((m_file.empty() || !m_header.empty()) && "boards kept in a file need their game's header");
    // The name becomes the last field of every row this player adds, so one that would split a row
    // is replaced.
    if (!CleanField(m_player) || m_player.empty()) m_player = "Player";
    SetWaiting(false);  // every callback runs inside the call that asked
    Load();
}

void LocalGameServices::Initialize(const Configuration& configuration) {
    m_configured = true;
    m_requestIdToken = configuration.requestIdToken;
}

// Signing in again while signed in succeeds and keeps the current token; a changed requestIdToken
// therefore takes effect at the first sign-in after SignOut.
void LocalGameServices::Authenticate(std::function<void(bool)> done) {
    ++m_authCalls;
    const bool ok = m_configured && m_active && !m_refuse;
    if (ok && !m_signedIn) {
        m_signedIn = true;
        // A fresh token per sign-in; only asked-for tokens are handed out.
        m_token = m_requestIdToken ? RandomToken() : std::string();
    }
    if (done) done(ok);
}

void LocalGameServices::SignOut() {
    m_signedIn = false;
    m_token.clear();
}

// A row stays on the board in memory even when saving fails; done then receives false.
void LocalGameServices::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
    if (!m_signedIn || !CleanField(board) || board.empty()) {
        if (done) done(false);
        return;
    }
    char date[16] = "";
    const std::time_t now = m_clock();
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    auto& entries = m_boards[board];
    // The board is sorted best first: the player's first row is their best.
    const auto own = std::find_if(entries.begin(), entries.end(),
                                  [&](const LeaderboardEntry& e) { return e.player == m_player; });
    // With a best of 500, reporting 500 again changes nothing and writes nothing, while 300 or 600
    // becomes a new row.
    if (own != entries.end() && own->score == score) {
        if (done) done(true);
        return;
    }
    // This may reallocate the vector, so `own` must not be used from here on.
    entries.push_back(LeaderboardEntry{score, m_player, date});
    // Being stable, the sort puts a new score after equal ones already there, so on a full board a
    // tie with the last row is what gets dropped.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    if (entries.size() > kKeep) entries.resize(kKeep);
    bool saved = true;
    if (!m_file.empty()) {
        saved = KeepFile(m_file, Serialise(m_boards, m_header));
        if (!saved && !PlatformReportsKeepFailures()) {
            std::cerr << MessagePrefix() << "cannot save the leaderboard to " << m_file.string() << "\n";
        }
    }
    if (done) done(saved);
}

// The board name is stored before the callback runs, so a handler can already read it through
// LastShownBoard.
void LocalGameServices::ShowLeaderboard(const std::string& board) {
    ++m_showCalls;
    m_lastShown = board;
    if (m_onShow) m_onShow(board);
}

// Uses find because operator[] would add an empty board for every unknown name asked about.
const std::vector<LeaderboardEntry>& LocalGameServices::Board(const std::string& board) const {
    auto it = m_boards.find(board);
    return it == m_boards.end() ? kEmpty : it->second;
}

std::string LocalGameServices::Serialise(const std::map<std::string, std::vector<LeaderboardEntry>>& boards,
                                         std::string_view header) {
    std::string out = std::string(header) + "\n";
    for (const auto& [board, entries] : boards) {
        for (const auto& e : entries) {
            out += board + "\t" + std::to_string(e.score) + "\t" + e.date + "\t" + e.player + "\n";
        }
    }
    return out;
}

// Rows are appended to `boards` as they are read, so after a failure it may hold part of the file;
// Load passes a local map for this reason.
bool LocalGameServices::Parse(const std::string& text, std::string_view header,
                              std::map<std::string, std::vector<LeaderboardEntry>>& boards, std::string& why) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != header) {
        why = "line 1: expected \"" + std::string(header) + "\"";
        return false;
    }
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> parts;
        std::size_t start = 0;
        // The loop takes the pieces that end in a tab and the push after it takes the rest, so
        // three tabs give four fields, empty ones included. A blank line gives one field and is
        // refused.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            parts.push_back(line.substr(start, tab - start));
        }
        parts.push_back(line.substr(start));
        int64_t score = 0;
        // Reading must stop exactly at the field's end: "12x" stops at the x and is refused.
        if (parts.size() != 4 || parts[0].empty() ||
            std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), score).ptr !=
                parts[1].data() + parts[1].size()) {
            why = "line " + std::to_string(lineNo) + ": expected board, score, date and player separated by tabs";
            return false;
        }
        boards[parts[0]].push_back(LeaderboardEntry{score, parts[3], parts[2]});
    }
    // Row order in the file is not trusted; sorting here restores the order ReportScore's search
    // needs.
    for (auto& [board, entries] : boards) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
        if (entries.size() > kKeep) entries.resize(kKeep);
    }
    return true;
}

void LocalGameServices::Load() {
    if (m_file.empty()) return;
    SmallFile read = ReadSmallFile(m_file, kMaxFileBytes);
    // The path is kept, so the first score saved creates the file.
    if (read.status == SmallFile::Status::Missing) return;
    if (read.status == SmallFile::Status::NotAFile) {
        std::cerr << MessagePrefix() << "the leaderboard at " << m_file.string() << " cannot be used (" << read.why
                  << "); it is left as it is and scores stay in memory.\n";
        m_file.clear();  // never write over a folder or a device
        return;
    }
    std::string why = read.why;
    std::map<std::string, std::vector<LeaderboardEntry>> boards;
    // Parse runs only after a good read; otherwise `why` keeps the read's own reason for the
    // message.
    if (read.status != SmallFile::Status::Ok || !Parse(read.text, m_header, boards, why)) {
        const std::filesystem::path aside = MoveAside(m_file);
        if (!aside.empty()) KeepMovedAside(m_file, aside);
        std::cerr << MessagePrefix() << "the leaderboard in " << m_file.string() << " is damaged (" << why << "); "
                  << (aside.empty() ? "it could not be moved aside, so scores stay in memory"
                                    : "it was kept as " + aside.string() + " and a new one starts")
                  << ".\n";
        if (aside.empty()) m_file.clear();  // never write over what could not be kept
        return;
    }
    // Replaced only once the whole file has parsed, so a damaged one leaves no partial boards.
    m_boards = std::move(boards);
}

}  // namespace engine
