// Identifiers of the game at its game-services provider.
#pragma once

namespace brimlet {

struct GPGSIds {
    // The leaderboard of best scores.
    static constexpr const char* leaderboard_brimlet = "brimlet_best_score";
};

}  // namespace brimlet
