#include "app/Verify.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

#include "app/ContentCheck.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "core/Balance.h"
#include "core/GameManager.h"
#include "core/ReplayPlayer.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "profile/User.h"

// The press rules. The autoplay bot presses once a hop: a reaction of at
// least 50 ms after a landing, and a hop takes at least 0.27 s, so its
// presses come 0.3 s apart or more (a press held in the air comes half a hop
// after the last). A thumb tapping as fast as it can manages six to eight taps
// a second (125 ms or more apart); two thumbs taking turns reach about
// twelve to fifteen (65 ms and up). A run whose presses come closer than
// 50 ms, or more than fifteen in one second of game time, was not played by
// hand. Two presses in one frame are two thumbs landing together: counted as
// one touch, not as a gap of nothing.

namespace brimlet {

namespace {

constexpr double kLongestRun = 3600.0;  // game seconds; the headless game gives up on a run after an hour

Verdict Refuse(std::string reason) { return Verdict{.accepted = false, .reason = std::move(reason)}; }

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", s);
    return buf;
}

// The rules a replay must keep before it is worth playing.
std::string CheckRules(const Replay& r, const VerifyContext& context) {
    if (r.content != context.Hash()) {
        return "played on other content (" + engine::Sha256::Hex(r.content) + ", the board has " + context.HashHex() +
               ")";
    }
    if (UpgradeCost(context, r.levels) < 0) return "a starting level beyond the upgrade tables";
    if (r.steps.size() < 2) return "a run too short to have been started and banked";
    double total = 0.0;
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
        const float s = r.steps[i];
        if (!(s >= 0.0f && s <= engine::FrameDriver::kLongestFrame)) {
            return "frame " + std::to_string(i) + " lasts " + std::to_string(s) + " s, out of range (0 to " +
                   Seconds(engine::FrameDriver::kLongestFrame) + ")";
        }
        total += s;
    }
    if (total > kLongestRun) return "a run longer than an hour of game time";
    if (total < kShortestMeanStep * static_cast<double>(r.steps.size())) {
        return "frames shorter than a display shows (" + std::to_string(r.steps.size()) + " in " + Seconds(total) + ")";
    }
    if (r.continues.size() > 1) return "more continues than the game offers";
    if (!std::isfinite(r.clock.now) || !std::isfinite(r.clock.fixedNow) || !std::isfinite(r.clock.accumulator) ||
        r.clock.now < 0.0 || r.clock.fixedNow < 0.0 || r.clock.now > 1e9) {
        return "a game clock no game has";
    }
    // Game time at each frame's end, for the press rules.
    std::vector<double> at(r.steps.size());
    double t = 0.0;
    for (std::size_t i = 0; i < r.steps.size(); ++i) at[i] = t += r.steps[i];
    std::size_t window = 0;  // first press within the last second
    for (std::size_t k = 0; k < r.presses.size(); ++k) {
        const double now = at[r.presses[k].frame];
        if (k > 0 && r.presses[k].frame != r.presses[k - 1].frame) {
            const double gap = now - at[r.presses[k - 1].frame];
            if (gap < kMinPressGap) {
                return "presses " + Seconds(gap) + " apart at frame " + std::to_string(r.presses[k].frame) +
                       ", faster than a person presses";
            }
        }
        while (at[r.presses[window].frame] <= now - 1.0) ++window;
        if (k - window + 1 > static_cast<std::size_t>(kMaxPressesPerSecond)) {
            return "more than " + std::to_string(kMaxPressesPerSecond) + " presses in one second at frame " +
                   std::to_string(r.presses[k].frame) + ", faster than a person presses";
        }
    }
    return {};
}

// Where the replayed run first differs from the claimed one.
std::string Difference(const Replay& claimed, const Replay& played) {
    if (played.score != claimed.score) {
        return "the run reaches a score of " + std::to_string(played.score) + ", not the claimed " +
               std::to_string(claimed.score);
    }
    if (played.goldBanked != claimed.goldBanked) {
        return "the run pays " + std::to_string(played.goldBanked) + " gold, not the claimed " +
               std::to_string(claimed.goldBanked);
    }
    if (played.continues != claimed.continues) return "a continue the game did not offer";
    if (played.presses.size() != claimed.presses.size()) {
        return "the game took " + std::to_string(played.presses.size()) + " of the " +
               std::to_string(claimed.presses.size()) + " presses";
    }
    if (played.presses != claimed.presses) return "a press the game took elsewhere than claimed";
    if (played.steps.size() != claimed.steps.size()) return "the run ends elsewhere than the replay does";
    return "the game records the run otherwise than the replay does";
}

}  // namespace

VerifyContext::VerifyContext(const std::filesystem::path& contentDir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(contentDir, ec)) {
        m_error = "\"" + contentDir.string() + "\" is not a folder";
        return;
    }
    engine::Resources resources;
    resources.AddRoot(contentDir);
    const ContentReport report = CheckContent(resources);
    if (!report.Ok()) {
        m_error = "bad content: " + report.error;
        return;
    }
    // Every text file the game reads, read once.
    for (auto it = std::filesystem::recursive_directory_iterator(contentDir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        const std::string ending = file.extension().string();
        if (!it->is_regular_file(ec) || (ending != ".csv" && ending != ".txt")) continue;
        std::filesystem::path name = std::filesystem::relative(file, contentDir, ec);
        name.replace_extension();
        const std::string path = name.generic_string();
        if (m_files.count(path)) continue;  // ".csv" wins over ".txt", as the resources have it
        if (auto text = resources.LoadText(path)) m_files[path] = *text;
    }
    if (ec) {
        m_error = "cannot read \"" + contentDir.string() + "\": " + ec.message();
        return;
    }
    m_hash = ContentHash(resources);
}

std::string VerifyContext::HashHex() const { return engine::Sha256::Hex(m_hash); }

int64_t UpgradeCost(const VerifyContext& context, const UpgradeLevels& levels) {
    const auto cost = [&](const char* file, bool gold, int32_t level) -> int64_t {
        const auto it = context.Files().find(file);
        if (it == context.Files().end() || level < 0 || level > User::kMaxLevel) return -1;
        const auto table = Balance::ParseUpgradeList(it->second, gold);
        if (!table || static_cast<std::size_t>(level) >= table->size()) return -1;
        int64_t sum = 0;
        for (int32_t l = 1; l <= level; ++l) sum += (*table)[static_cast<std::size_t>(l)].cost;
        return sum;
    };
    const int64_t t = cost(Balance::kTotalFile, false, levels.total);
    const int64_t r = cost(Balance::kRecoveryFile, false, levels.recovery);
    const int64_t g = cost(Balance::kGoldFile, true, levels.gold);
    if (t < 0 || r < 0 || g < 0) return -1;
    return t + r + g;
}

Verdict VerifyReplay(std::span<const uint8_t> bytes, const VerifyContext& context) {
    if (!context.Ok()) return Refuse("the board's content cannot serve: " + context.Error());
    Replay claimed;
    std::string why;
    if (!DecodeReplay(bytes, claimed, why)) return Refuse("undecodable: " + why);
    if (std::string broken = CheckRules(claimed, context); !broken.empty()) return Refuse(std::move(broken));

    // A fresh game on the context's content, in memory, reaches its lobby.
    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.store = kStoreConfig;
    config.screenSize = kReferenceScreen;
    engine::Engine engine(config);
    for (const auto& [path, text] : context.Files()) engine.GetResources().Put(path, text);
    RegisterScenes(engine);
    engine.LoadScene(kGameScene);
    engine.Step(0.0f);
    engine::SceneObject* object = engine.GetScene().FindWithTag(kGameManagerTag);
    GameManager* manager = object ? object->GetComponent<GameManager>() : nullptr;
    if (!manager) return Refuse("the board's game scene does not start");

    ReplayPlayer player(engine, claimed);
    if (!player.Begin(why)) return Refuse(why);
    const std::size_t last = claimed.steps.size() - 1;
    while (!player.Done()) {
        const std::size_t frame = player.Frame();
        engine.Step(player.Next(engine.GetInput()));
        const bool recording = manager->Recording();
        if (frame == 0 && !recording) return Refuse("the run does not start in its first frame");
        if (frame < last && !recording) {
            return Refuse("the run is banked at frame " + std::to_string(frame) + ", before the replay ends");
        }
    }
    if (manager->Recording() || manager->LastReplay().empty()) {
        return Refuse("the run is not banked in the replay's last frame");
    }
    Replay played;
    if (!DecodeReplay(manager->LastReplay(), played, why)) return Refuse("the game's own record: " + why);
    Verdict verdict{.accepted = false, .score = played.score, .goldBanked = played.goldBanked};
    if (manager->LastReplay().size() != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), manager->LastReplay().begin())) {
        verdict.reason = Difference(claimed, played);
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

}  // namespace brimlet
