// How a simulated player spends gold in the lobby between runs.
//
// Each policy names one upgrade to save for and buys it the moment the gold in
// hand covers it; it never buys something else meanwhile. The choice is a pure
// function of the three offers, so tests and tools can ask it without a game.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brimlet {

enum class ShopPolicy {
    None,      // never buys (the bot's behaviour before it could shop)
    Cheapest,  // saves for whichever next level is cheapest
    Balance,   // saves for the lowest of the three levels (gauge size, top-up, gold gain on a tie)
    Gauge,     // saves for the gauge (size and top-up, the lower first), gold gain once both are full
};

// One lobby card as the player sees it.
struct ShopOffer {
    int32_t level = 0;
    int32_t price = -1;  // gold for the next level; < 0 when the card shows MAX
};

// The lobby's cards in their order: gauge size, gauge top-up, gold gain.
using ShopOffers = std::array<ShopOffer, 3>;

// The card the policy saves for, or nullopt when it saves for nothing (None,
// or every card at MAX). Whether it is affordable now is the caller's check.
std::optional<int> ShopTarget(ShopPolicy policy, const ShopOffers& offers);
// The card to press now with `gold` in hand, or nullopt to start the run.
std::optional<int> ShopChoice(ShopPolicy policy, const ShopOffers& offers, int32_t gold);

const char* ShopPolicyName(ShopPolicy policy);
std::optional<ShopPolicy> ParseShopPolicy(const std::string& name);

}  // namespace brimlet
