// The local leaderboard's file (engine/GameServices.h): refused with a
// reason, or read into boards that write back to a file that reads the same.
#include "FuzzInput.h"
#include "engine/GameServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    constexpr std::string_view kHeader = "brimlet-leaderboard 1";
    std::map<std::string, std::vector<engine::LeaderboardEntry>> boards;
    std::string why;
    if (!engine::LocalGameServices::Parse(std::string(brimlet::fuzz::AsText(data, size)), kHeader, boards, why)) {
        Require(!why.empty(), "a refused leaderboard says why");
        return 0;
    }
    for (const auto& [board, entries] : boards) {
        Require(entries.size() <= engine::LocalGameServices::kKeep, "a board keeps at most its best entries");
    }
    const std::string again = engine::LocalGameServices::Serialise(boards, kHeader);
    std::map<std::string, std::vector<engine::LeaderboardEntry>> reread;
    Require(engine::LocalGameServices::Parse(again, kHeader, reread, why), "a written leaderboard reads");
    Require(reread == boards, "a leaderboard read and written reads the same");
    return 0;
}
