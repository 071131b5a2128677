/*
 * Picks the upgrade card a policy saves for and tells whether the gold in hand buys it yet.
 * ShopTarget turns the policy into a list of cards and a key, price or level, which Lowest scans;
 * ShopChoice then holds that target against the gold. No state is kept, and card numbers are
 * indexes into ShopOffers.
 */
#include "app/Shop.h"

namespace brimlet {

namespace {
bool Open(const ShopOffer& o) { return o.price >= 0; }

// The open card with the smallest key; the first on a tie.
template <class Key>
std::optional<int> Lowest(const ShopOffers& offers, std::initializer_list<int> cards, Key key) {
    std::optional<int> best;
    for (int n : cards) {
        const ShopOffer& o = offers[static_cast<std::size_t>(n)];
        if (!Open(o)) continue;
        // Strict less-than lets the earlier card keep a tie: levels 2, 1, 1 give card 1, not card
        // 2.
        if (!best || key(o) < key(offers[static_cast<std::size_t>(*best)])) best = n;
    }
    return best;
}
}  // namespace

std::optional<int> ShopTarget(ShopPolicy policy, const ShopOffers& offers) {
    auto price = [](const ShopOffer& o) { return o.price; };
    auto level = [](const ShopOffer& o) { return o.level; };
    switch (policy) {
        case ShopPolicy::None: return std::nullopt;
        case ShopPolicy::Cheapest: return Lowest(offers, {0, 1, 2}, price);
        case ShopPolicy::Balance: return Lowest(offers, {0, 1, 2}, level);
        case ShopPolicy::Gauge:
            // Gold gain is asked only once both gauge cards are closed: open cards at levels 4, 3
            // and 0 still give card 1.
            if (auto gauge = Lowest(offers, {0, 1}, level)) return gauge;
            return Lowest(offers, {2}, level);
    }
    return std::nullopt;
}

std::optional<int> ShopChoice(ShopPolicy policy, const ShopOffers& offers, int32_t gold) {
    const auto target = ShopTarget(policy, offers);
    // A price equal to the gold buys; a dearer target gives nullopt, not a cheaper card.
    if (!target || offers[static_cast<std::size_t>(*target)].price > gold) return std::nullopt;
    return target;
}

const char* ShopPolicyName(ShopPolicy policy) {
    switch (policy) {
        case ShopPolicy::None: return "none";
        case ShopPolicy::Cheapest: return "cheapest";
        case ShopPolicy::Balance: return "balance";
        case ShopPolicy::Gauge: return "gauge";
    }
    return "none";
}

std::optional<ShopPolicy> ParseShopPolicy(const std::string& name) {
    for (ShopPolicy p : {ShopPolicy::None, ShopPolicy::Cheapest, ShopPolicy::Balance, ShopPolicy::Gauge}) {
        if (name == ShopPolicyName(p)) return p;
    }
    return std::nullopt;
}

}  // namespace brimlet
