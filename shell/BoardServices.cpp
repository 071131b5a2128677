/*
 * Keeps finished runs in files and sends them to an online board, with a local board behind it for
 * sign-in, scores and fallback views. A submitted run is written to the folder, queued in
 * m_outbox, and sent oldest first once the device has a player id and secret. Pump decides what
 * goes out next: registration or one run, never both at once; Poll, new runs and answers all call
 * it. Failures set a growing wait that Pump respects. Without an http client everything stays
 * local, and without a folder nothing is written or queued.
 */
#include "shell/BoardServices.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <random>
#include <sstream>

#include "engine/DurableFile.h"
#include "engine/Http.h"
#include "engine/Messages.h"
#include "engine/Platform.h"
#include "shell/BoardJson.h"

namespace brimlet {

namespace {

constexpr const char* kQueuedPrefix = "Outbox-";
constexpr const char* kQueuedSuffix = ".brr";
constexpr const char* kRefusedSuffix = ".refused";
constexpr const char* kReasonSuffix = ".why";
constexpr std::size_t kMaxDeviceFileBytes = 4096;

// The service's answers: anything not as agreed counts as no answer.
JsonValue ParseAnswer(const std::string& body) {
    JsonValue j;
    // A failed parse may leave a half-filled tree, so an empty value is returned instead. Find
    // then gives nullptr for every key, and the Get helpers simply return false.
    if (!ParseJson(body, j)) return JsonValue{};
    return j;
}

// Leaves out untouched when the field is absent or not an integer, so the caller's default stands.
bool GetInt(const JsonValue& j, const char* key, int64_t& out) {
    const JsonValue* v = j.Find(key);
    if (!v || !v->IsInteger()) return false;
    out = v->integer;
    return true;
}

bool GetString(const JsonValue& j, const char* key, std::string& out) {
    const JsonValue* v = j.Find(key);
    if (!v || !v->IsString()) return false;
    out = v->text;
    return true;
}

bool GetName(const JsonValue& j, NameIndices& out) {
    const JsonValue* v = j.Find("name");
    if (!v || v->type != JsonValue::Type::Array || v->items.size() != 2) return false;
    for (std::size_t i = 0; i < 2; ++i) {
        const JsonValue& n = v->items[i];
        // The range is checked before narrowing to int. A failure at the second number leaves the
        // first already written, so callers read into a local and copy it only on success.
        if (!n.IsInteger() || n.integer < 0 || n.integer > 1'000'000) return false;
        out[i] = static_cast<int>(n.integer);
    }
    return true;
}

std::string NameBody(const NameIndices& name) {
    return "{\"name\":[" + std::to_string(name[0]) + "," + std::to_string(name[1]) + "]}";
}

// Exact length and lower case only: "AB" fails for length 2. It also keeps ids that go into
// request paths free of characters that would need escaping.
bool IsHex(const std::string& s, std::size_t length) {
    return s.size() == length &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<BoardEntry> ReadEntries(const JsonValue& j, const std::string& me) {
    std::vector<BoardEntry> out;
    const JsonValue* list = j.Find("entries");
    if (!list || list->type != JsonValue::Type::Array) return out;
    for (const JsonValue& e : list->items) {
        BoardEntry entry;
        NameIndices name{};
        std::string player;
        // Rank and score are required and an entry lacking either is skipped. Name, run and player
        // are optional.
        if (!GetInt(e, "rank", entry.rank) || !GetInt(e, "score", entry.score)) continue;
        if (GetName(e, name)) entry.name = name;
        GetString(e, "run", entry.run);
        // A run id must be 64 hex digits, as FetchRun demands the same. Any other text is treated
        // as no run.
        if (!IsHex(entry.run, 64)) entry.run.clear();
        GetString(e, "player", player);
        // Without the test for an empty id, an unregistered device would claim each entry that
        // names no player.
        entry.mine = !me.empty() && player == me;
        out.push_back(std::move(entry));
        // Bounds the list whatever number of entries the service sends.
        if (out.size() >= 100) break;
    }
    return out;
}

std::string ReasonOf(const engine::HttpResponse& r) {
    std::string why;
    if (!GetString(ParseAnswer(r.body), "error", why) || why.empty()) why = "refused with status " + std::to_string(r.status);
    // A reason is one short line of the service's; keep it so.
    why = why.substr(0, 200);
    // The reason is stored as one line in the .why file, so line breaks and tabs become spaces.
    std::replace_if(why.begin(), why.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return why;
}

std::string SequenceName(int sequence, int64_t score) {
    char digits[16];
    // Sequence 12 and score 345 give "Outbox-00000012-345". The padding keeps names in order in a
    // folder listing; the code itself sorts by the parsed number. Even the longest int fits the
    // buffer.
    std::snprintf(digits, sizeof digits, "%08d", sequence);
    return std::string(kQueuedPrefix) + digits + "-" + std::to_string(score);
}

// "Outbox-00000012-345.brr" -> 12 and 345.
bool ParseQueuedName(const std::string& name, const std::string& suffix, int& sequence, int64_t& score) {
    const std::string prefix = kQueuedPrefix;
    // The length test comes first, so the compare from the end cannot start before the name does
    // and the middle part is never empty.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // The first dash separates the two numbers, because the sequence is written without a sign. A
    // score of -5 gives "00000012--5", which still reads as 12 and -5.
    const std::size_t dash = middle.find('-');
    if (dash == std::string::npos) return false;
    const char* s = middle.data();
    const auto a = std::from_chars(s, s + dash, sequence);
    const auto b = std::from_chars(s + dash + 1, s + middle.size(), score);
    // Both numbers must use up their whole part, so "12x" is no sequence. On failure the outputs
    // may already have changed.
    return a.ec == std::errc() && a.ptr == s + dash && b.ec == std::errc() && b.ptr == s + middle.size() &&
           sequence > 0;
}

}  // namespace

// The order in the body matters: the random state must be ready before LoadDevice, which may draw
// a name, and m_address must be set, as the stored registration is compared with it.
BoardServices::BoardServices(Config config)
    : m_address(std::move(config.address)),
      m_folder(std::move(config.folder)),
      m_names(std::move(config.names)),
      m_local(std::make_unique<engine::LocalGameServices>(std::move(config.local))),
      m_clock(std::move(config.clock)),
      m_watch(std::move(config.watch)),
      m_random(config.seed) {
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    // A seed of 0 means none was given. A fixed seed makes the names drawn and the retry spread
    // repeatable.
    if (m_random == 0) m_random = (static_cast<uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
    // m_http stays null without an address or with an unusable one, and every online path tests it
    // before use.
    if (config.useAddress) {
        m_http = config.makeClient ? config.makeClient(m_address) : engine::MakeHttpClient(m_address);
        if (!m_http) {
            std::cerr << engine::MessagePrefix() << "the board address \"" << m_address
                      << "\" is not an http address (http://host:port); scores stay on this device.\n";
        }
    }
    LoadDevice();
    LoadOutbox();
    // Runs left from an earlier game go out as soon as the board can be reached.
    m_wantRegistration = !m_outbox.empty();
}

BoardServices::~BoardServices() = default;

// Advances m_random on every call, so names and retry spread draw from the same sequence.
uint64_t BoardServices::NextRandom() {
    // splitmix64: names need spread, not secrecy.
    uint64_t z = (m_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::filesystem::path BoardServices::DeviceFile() const {
    return m_folder.empty() ? std::filesystem::path() : m_folder / kDeviceFileName;
}

// "brimlet-board-device 1", then address=, player=, secret=, name=a,n lines.
// A registration made at another address is not this board's: the name is
// kept and the device registers anew.
void BoardServices::LoadDevice() {
    bool haveName = false;
    if (!m_folder.empty()) {
        engine::SmallFile read = engine::ReadSmallFile(DeviceFile(), kMaxDeviceFileBytes);
        if (read.status == engine::SmallFile::Status::Ok) {
            std::istringstream in(read.text);
            std::string line, address, player, secret;
            NameIndices name{-1, -1};
            const bool ok = std::getline(in, line) && line == kDeviceHeader;
            while (ok && std::getline(in, line)) {
                const std::size_t eq = line.find('=');
                // Lines without "=" and unknown keys are skipped. The split is at the first "=",
                // so a value may contain more of them.
                if (eq == std::string::npos) continue;
                const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
                if (key == "address") address = value;
                else if (key == "player") player = value;
                else if (key == "secret") secret = value;
                else if (key == "name") {
                    const std::size_t comma = value.find(',');
                    // "name=12,7" gives 12 and 7. Without a comma the whole value is parsed as the
                    // first number and the second is marked failed, so the name falls back to
                    // -1,-1 rather than being half read.
                    const auto a = std::from_chars(value.data(), value.data() + std::min(comma, value.size()), name[0]);
                    const auto b = comma == std::string::npos
                                       ? std::from_chars_result{nullptr, std::errc::invalid_argument}
                                       : std::from_chars(value.data() + comma + 1, value.data() + value.size(), name[1]);
                    if (a.ec != std::errc() || b.ec != std::errc()) name = {-1, -1};
                }
            }
            if (!ok) {
                std::cerr << engine::MessagePrefix() << "the board registration in " << DeviceFile().string()
                          << " is damaged (line 1: expected \"" << kDeviceHeader
                          << "\"); the device registers again.\n";
            }
            // Name and registration are accepted separately: a bad name does not cost the device
            // its player id, nor a changed address its name.
            if (ok && m_names.Valid(name)) {
                m_name = name;
                haveName = true;
            }
            // All three must hold, or m_player stays empty, which is what makes Pump register.
            if (ok && address == m_address && IsHex(player, 16) && IsHex(secret, 32)) {
                m_player = player;
                m_secret = secret;
            }
        } else if (read.status != engine::SmallFile::Status::Missing) {
            std::cerr << engine::MessagePrefix() << "the board registration at " << DeviceFile().string()
                      << " cannot be read (" << read.why << "); the device registers again.\n";
        }
    }
    if (!haveName) {
        // The new name is saved at once, so the next start shows the same one. SaveDevice writes a
        // loaded registration back along with it.
        m_name = m_names.Draw(NextRandom());
        SaveDevice();
    }
}

bool BoardServices::SaveDevice() {
    // Without a folder there is nothing to keep, and that counts as success.
    if (m_folder.empty()) return true;
    std::string text = std::string(kDeviceHeader) + "\n";
    text += "name=" + std::to_string(m_name[0]) + "," + std::to_string(m_name[1]) + "\n";
    // The address is written only together with an id, as it tells which board issued that id.
    // After a 401 has cleared the id, the file holds just the header and the name.
    if (!m_player.empty()) {
        text += "address=" + m_address + "\nplayer=" + m_player + "\nsecret=" + m_secret + "\n";
    }
    const std::filesystem::path file = DeviceFile();
    if (!engine::KeepFile(file, text)) {
        if (!engine::PlatformReportsKeepFailures()) {
            std::cerr << engine::MessagePrefix() << "cannot save the board registration to " << file.string() << "\n";
        }
        return false;
    }
    // The secret is the player's alone.
    std::error_code ec;
    std::filesystem::permissions(engine::ResolveLinks(file),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    return true;
}

// Rebuilds the queue from file names alone. The contents are read only when a run is about to be
// sent.
void BoardServices::LoadOutbox() {
    m_outbox.clear();
    if (m_folder.empty()) return;
    std::error_code ec;
    std::vector<std::pair<int, Queued>> found;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int sequence = 0;
        int64_t score = 0;
        // Refused runs count towards the next number too, so a new run cannot take the name of one
        // set aside. With 7 queued and 9 refused, the next is 10.
        if (ParseQueuedName(name, kQueuedSuffix, sequence, score) ||
            ParseQueuedName(name, kRefusedSuffix, sequence, score)) {
            m_nextSequence = std::max(m_nextSequence, sequence + 1);
        }
        // Parsed again because the test above also passes refused names, and those must not be
        // queued.
        if (ParseQueuedName(name, kQueuedSuffix, sequence, score) && it->is_regular_file(ec)) {
            found.push_back({sequence, Queued{.file = it->path(), .score = score}});
        }
    }
    // A directory is listed in no particular order. Sorting by sequence puts the oldest run first,
    // where SendNext and the limit in SubmitReplay expect it.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [sequence, q] : found) m_outbox.push_back(std::move(q));
}

// Returns the runs oldest first, which SetAside relies on when it trims them. A .why file that
// cannot be read does not drop the run from the list.
std::vector<BoardServices::Refused> BoardServices::RefusedRuns() const {
    std::vector<std::pair<int, Refused>> found;
    std::error_code ec;
    if (m_folder.empty()) return {};
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        int sequence = 0;
        int64_t score = 0;
        if (!ParseQueuedName(it->path().filename().string(), kRefusedSuffix, sequence, score)) continue;
        std::filesystem::path why = it->path();
        // The reason shares the run's name except for the extension: "Outbox-00000012-345.refused"
        // goes with "Outbox-00000012-345.why".
        why.replace_extension(kReasonSuffix);
        engine::SmallFile read = engine::ReadSmallFile(why, 4096);
        found.push_back({sequence, Refused{.file = it->path(), .reason = read.text}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Refused> out;
    for (auto& [sequence, r] : found) out.push_back(std::move(r));
    return out;
}

void BoardServices::Initialize(const Configuration& configuration) { m_local->Initialize(configuration); }
void BoardServices::Activate() { m_local->Activate(); }
bool BoardServices::IsActive() const { return m_local->IsActive(); }

void BoardServices::Authenticate(std::function<void(bool)> done) {
    // The local sign-in answers at once, as it always has; the registration
    // goes on behind it, and signs the player in at the board once it is made.
    m_local->Authenticate([this, done = std::move(done)](bool ok) {
        if (ok) {
            // Set before Pump, which does not register while this is false.
            m_wantRegistration = true;
            Pump();
        }
        if (done) done(ok);
    });
}

bool BoardServices::IsAuthenticated() const { return m_local->IsAuthenticated(); }

// At the board the player is known by the id; the secret never leaves as a token.
std::string BoardServices::GetIdToken() const {
    if (!IsAuthenticated()) return {};
    return Online() ? m_player : m_local->GetIdToken();
}

// The board's id and secret stay, so queued runs still go out after signing out.
void BoardServices::SignOut() { m_local->SignOut(); }

void BoardServices::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
    // This device's own board; the service counts only runs it has played again.
    m_local->ReportScore(score, board, std::move(done));
}

void BoardServices::ShowLeaderboard(const std::string& board) { m_local->ShowLeaderboard(board); }

// While set, Pump starts nothing and FetchBoards answers from the local board with the note
// Unreachable. A request already sent still gets its answer handled.
void BoardServices::SetRefuseSignIn(bool refuse) {
    m_refuse = refuse;
    m_local->SetRefuseSignIn(refuse);
}

void BoardServices::SetOnShowLeaderboard(std::function<void(const std::string&)> fn) {
    m_local->SetOnShowLeaderboard(std::move(fn));
}

void BoardServices::SubmitReplay(int64_t score, std::vector<std::uint8_t> replay) {
    // A profile kept in memory only (the bot, a screenshot) sends nothing either.
    if (replay.empty() || m_folder.empty()) return;
    // The number is used up even if the write below fails, so no two runs of a session share one.
    const int sequence = m_nextSequence++;
    Queued q{.file = m_folder / (SequenceName(sequence, score) + kQueuedSuffix), .score = score};
    const std::string bytes(replay.begin(), replay.end());
    // The file comes before the queue entry. If the game ends before the run is sent, LoadOutbox
    // finds it at the next start.
    if (!engine::KeepFile(q.file, bytes)) {
        if (!engine::PlatformReportsKeepFailures()) {
            std::cerr << engine::MessagePrefix() << "cannot keep the run for the board in " << q.file.string()
                      << "; it is not sent.\n";
        }
        return;
    }
    if (replay.size() > kMaxReplayBytes) {
        // The board would refuse it for its size: no use sending it.
        SetAside(q, "the run is larger than the board takes (" + std::to_string(replay.size()) + " bytes)");
        return;
    }
    m_outbox.push_back(std::move(q));
    while (m_outbox.size() > kMaxQueued) {
        // A copy, since the erase destroys the element and SetAside still needs its path.
        const Queued oldest = m_outbox.front();
        m_outbox.erase(m_outbox.begin());
        SetAside(oldest, "the outbox was full; the oldest run waited too long");
    }
    // A device that never signed in registers as well once it has a run to send.
    m_wantRegistration = true;
    Pump();
}

// Works on the files only; the caller takes the run out of m_outbox. It copies the run under its
// new name, adds the reason, and then trims old ones.
void BoardServices::SetAside(const Queued& q, const std::string& reason) {
    std::filesystem::path aside = q.file;
    aside.replace_extension(kRefusedSuffix);
    std::filesystem::path why = q.file;
    why.replace_extension(kReasonSuffix);
    engine::SmallFile read = engine::ReadSmallFile(q.file, kMaxReplayBytes * 4);
    const bool kept = read.status == engine::SmallFile::Status::Ok && engine::KeepFile(aside, read.text) &&
                      engine::KeepFile(why, reason + "\n");
    // The original goes only after both new files are written, so a failed write does not lose the
    // run.
    if (kept) engine::ForgetKeptFile(q.file);
    // The oldest refused runs go first: they are kept for a look, not for ever.
    std::vector<Refused> refused = RefusedRuns();
    // With two runs more than kMaxAside, indexes 0 and 1 are removed, the two oldest. Each takes
    // its reason file with it.
    for (std::size_t i = 0; i + kMaxAside < refused.size(); ++i) {
        std::filesystem::path reasonFile = refused[i].file;
        reasonFile.replace_extension(kReasonSuffix);
        engine::ForgetKeptFile(refused[i].file);
        engine::ForgetKeptFile(reasonFile);
    }
}

// Fetches and name changes have no flag of their own; they show only through the client's count of
// requests in flight.
bool BoardServices::Busy() const { return m_registering || m_sending || (m_http && m_http->InFlight() > 0); }

void BoardServices::Poll() {
    if (!m_http) return;
    m_http->Poll();
    // There is no timer for retries: a wait that has passed is noticed at the next Poll.
    Pump();
}

void BoardServices::Failed() {
    ++m_failures;
    double wait = kFirstRetrySeconds;
    // The first failure waits kFirstRetrySeconds, the second twice that, the third four times.
    // Stopping at the limit also keeps a long row of failures from doubling without end.
    for (int i = 1; i < m_failures && wait < kLastRetrySeconds; ++i) wait *= 2;
    wait = std::min(wait, kLastRetrySeconds);
    // A little spread, so that many devices back from the same outage do not come back at once.
    wait *= 1.0 + static_cast<double>(NextRandom() % 1000) / 4000.0;
    m_retryAt = m_clock() + wait;
}

// Can be called at any time: it returns at once if a registration or run is in flight or the wait
// is not over. The wait holds back only these two; views, name changes and run fetches do not pass
// through here.
void BoardServices::Pump() {
    if (!m_http || m_refuse || m_registering || m_sending) return;
    if (m_failures > 0 && m_clock() < m_retryAt) return;
    // Registration comes first because sending a run needs the id and secret that it brings.
    if (m_player.empty()) {
        if (m_wantRegistration) Register();
        return;
    }
    if (!m_outbox.empty()) SendNext();
}

std::vector<std::pair<std::string, std::string>> BoardServices::Auth() const {
    return {{"Authorization", "Bearer " + m_player + "." + m_secret}};
}

void BoardServices::Register() {
    m_registering = true;
    m_http->Send(engine::HttpRequest{.method = "POST", .path = "/api/v1/register", .body = NameBody(m_name),
                                     .contentType = "application/json"},
                 [this](const engine::HttpResponse& r) {
                     // Cleared first, because Pump and FetchBoards below would otherwise take the
                     // registration to be still under way.
                     m_registering = false;
                     // Whatever the answer, those waiting for it go on after this one.
                     struct RunWaiting {
                         BoardServices* self;
                         ~RunWaiting() {
                             // The destructor runs on each way out, after the id and the failure
                             // count are settled, so the waiting calls see the outcome. The list
                             // is moved to a local first, as a call may add to m_afterRegistration
                             // while the loop runs.
                             auto waiting = std::move(self->m_afterRegistration);
                             self->m_afterRegistration.clear();
                             for (auto& fn : waiting) fn();
                         }
                     } runWaiting{this};
                     const JsonValue j = ParseAnswer(r.body);
                     std::string player, secret;
                     NameIndices name{};
                     // Status, both fields and their lengths must all fit before anything is
                     // stored, so an id never stands without its secret.
                     if (r.status == 201 && GetString(j, "player", player) && GetString(j, "secret", secret) &&
                         IsHex(player, 16) && IsHex(secret, 32)) {
                         m_player = player;
                         m_secret = secret;
                         // The service may answer with another name than the one asked for, and
                         // its choice wins if it is valid here.
                         if (GetName(j, name) && m_names.Valid(name)) m_name = name;
                         m_failures = 0;
                         SaveDevice();
                         Pump();
                         return;
                     }
                     if (r.status == 400) {
                         // The service's word list is not ours (another content): another name may do.
                         m_name = m_names.Draw(NextRandom(), m_name);
                     }
                     Failed();
                 });
}

void BoardServices::SendNext() {
    // The callback needs its own copy, as the outbox can change while the request is under way.
    const Queued q = m_outbox.front();
    engine::SmallFile read = engine::ReadSmallFile(q.file, kMaxReplayBytes);
    if (read.status != engine::SmallFile::Status::Ok) {
        // Gone or damaged under us: nothing that could ever be sent.
        m_outbox.erase(m_outbox.begin());
        if (read.status != engine::SmallFile::Status::Missing) SetAside(q, "the kept run cannot be read: " + read.why);
        // Goes on to the next run at once. This can come back into SendNext, but each round has
        // removed one entry, so it ends.
        Pump();
        return;
    }
    m_sending = true;
    m_http->Send(engine::HttpRequest{.method = "POST", .path = "/api/v1/runs", .headers = Auth(),
                                     .body = std::move(read.text), .contentType = "application/octet-stream"},
                 [this, q](const engine::HttpResponse& r) {
                     m_sending = false;
                     // SubmitReplay may have dropped this run from a full outbox in the meantime.
                     // Without the test, the answer would remove whichever run is now at the
                     // front. The next Pump carries on with the queue.
                     if (m_outbox.empty() || m_outbox.front().file != q.file) return;
                     const JsonValue answer = ParseAnswer(r.body);
                     const JsonValue* accepted = answer.Find("accepted");
                     // A 200 alone is not enough: "accepted" must be the boolean true. Otherwise
                     // the run stays queued and is tried again later.
                     const bool taken = r.status == 200 && accepted && accepted->type == JsonValue::Type::Bool &&
                                        accepted->boolean;
                     if (taken) {
                         m_outbox.erase(m_outbox.begin());
                         engine::ForgetKeptFile(q.file);
                         m_failures = 0;
                         Pump();
                         return;
                     }
                     // The run is moved aside so that it does not block those behind it. The
                     // service did answer, so the failure count starts afresh.
                     if (r.status == 422 || r.status == 400 || r.status == 413) {
                         // The service will never take this run: keep it aside with its reason.
                         m_outbox.erase(m_outbox.begin());
                         SetAside(q, ReasonOf(r));
                         m_failures = 0;
                         Pump();
                         return;
                     }
                     if (r.status == 401) {
                         // The service no longer knows this device: register anew, then send again.
                         m_player.clear();
                         m_secret.clear();
                         SaveDevice();
                     }
                     Failed();  // unreachable, busy (429, 5xx) or an answer not as agreed: later
                 });
}

BoardView BoardServices::LocalView(const std::string& board, BoardView::Note note) const {
    BoardView view;
    view.source = BoardView::Source::Local;
    view.note = note;
    view.pending = static_cast<int64_t>(m_outbox.size());
    const auto& entries = m_local->Board(board);
    for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kTop); ++i) {
        // Ranks follow the list's order, index 0 being rank 1, and every entry on this device's
        // own board counts as the player's.
        view.top.push_back(BoardEntry{.rank = static_cast<int64_t>(i + 1), .score = entries[i].score,
                                      .date = entries[i].date, .mine = true});
    }
    return view;
}

void BoardServices::FetchBoards(const std::string& board, std::function<void(const BoardView&)> done) {
    if (!m_http || m_refuse) {
        // Called directly, before FetchBoards returns. The note tells a device without a board
        // from one whose board is refused for now.
        done(LocalView(board, m_http ? BoardView::Note::Unreachable : BoardView::Note::LocalOnly));
        return;
    }
    if (m_registering) {
        // The player's rank needs the player's id: ask once the registration is answered.
        m_afterRegistration.push_back([this, board, done = std::move(done)]() mutable { FetchBoards(board, std::move(done)); });
        return;
    }
    // Three questions; the view is shown when the last is answered.
    struct Gather {
        BoardView view;
        int waiting = 0;
        bool failed = false;
        std::function<void(const BoardView&)> done;
    };
    // Shared by all the callbacks, so it lives until the last of them is gone, long after this
    // function has returned.
    auto gather = std::make_shared<Gather>();
    gather->done = std::move(done);
    gather->view.source = BoardView::Source::Online;
    gather->view.note = BoardView::Note::None;
    const std::string me = m_player;
    const auto finish = [this, gather, board] {
        // Each answer, good or bad, counts down once. A single failed one replaces the whole view
        // with the local board, so online and missing parts are never mixed.
        if (--gather->waiting > 0) return;
        if (gather->failed) {
            gather->done(LocalView(board, BoardView::Note::Unreachable));
            return;
        }
        // Counted now rather than when asked, since runs may have been sent or added in between.
        gather->view.pending = static_cast<int64_t>(m_outbox.size());
        gather->done(gather->view);
    };
    const auto ask = [&](std::string path, std::function<void(const JsonValue&)> take) {
        ++gather->waiting;
        // The callback takes copies of gather and finish. Only ask itself refers to this
        // function's locals, and it is used just within it.
        m_http->Send(engine::HttpRequest{.path = std::move(path)},
                     [gather, finish, take = std::move(take)](const engine::HttpResponse& r) {
                         const JsonValue j = ParseAnswer(r.body);
                         if (r.status != 200 || j.type != JsonValue::Type::Object) {
                             gather->failed = true;
                         } else {
                             take(j);
                         }
                         finish();
                     });
    };
    const std::string top = std::to_string(kTop);
    ask("/api/v1/board?period=all&top=" + top, [gather, me](const JsonValue& j) { gather->view.top = ReadEntries(j, me); });
    ask("/api/v1/board?period=today&top=" + top,
        [gather, me](const JsonValue& j) { gather->view.today = ReadEntries(j, me); });
    // Without an id there is no rank to ask for, and two answers complete the view.
    if (!me.empty()) {
        ask("/api/v1/rank?player=" + me + "&period=all&around=" + std::to_string(kAround), [gather, me](const JsonValue& j) {
            // If the answer has no rank, the view keeps its default.
            GetInt(j, "rank", gather->view.rank);
            gather->view.around = ReadEntries(j, me);
        });
    }
}

// Draws a name with the current one passed along, then either keeps it here or asks the board to
// change it.
void BoardServices::Reroll(std::function<void(bool)> done) {
    const NameIndices fresh = m_names.Draw(NextRandom(), m_name);
    if (!m_http || m_player.empty()) {
        // Not registered yet: the name goes with the registration.
        m_name = fresh;
        SaveDevice();
        if (done) done(true);
        return;
    }
    m_http->Send(engine::HttpRequest{.method = "POST", .path = "/api/v1/name", .headers = Auth(), .body = NameBody(fresh),
                                     .contentType = "application/json"},
                 [this, done = std::move(done)](const engine::HttpResponse& r) {
                     NameIndices name{};
                     // The name the service sends back is stored, not the one asked for. On any
                     // failure the old name stands, in memory and on disk.
                     const bool ok = r.status == 200 && GetName(ParseAnswer(r.body), name) && m_names.Valid(name);
                     if (ok) {
                         m_name = name;
                         SaveDevice();
                     }
                     if (done) done(ok);
                 });
}

// Every failure gives an empty list, so the caller has one case to handle: no client, a malformed
// id, a status other than 200, or a run above kMaxReplayBytes.
void BoardServices::FetchRun(const std::string& run, std::function<void(std::vector<std::uint8_t>)> done) {
    if (!m_http || !IsHex(run, 64)) {
        done({});
        return;
    }
    m_http->Send(engine::HttpRequest{.path = "/api/v1/runs/" + run}, [done = std::move(done)](const engine::HttpResponse& r) {
        if (r.status != 200 || r.body.size() > kMaxReplayBytes) {
            done({});
            return;
        }
        done(std::vector<std::uint8_t>(r.body.begin(), r.body.end()));
    });
}

}  // namespace brimlet
