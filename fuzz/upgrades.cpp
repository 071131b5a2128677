// The upgrade tables (core/Balance.h): the gauge's size and top-up and the
// lobby's prices. The input stands for the size and top-up tables; content
// that passes the check prices every level.
#include "ContentFuzz.h"
#include "core/Balance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::Balance;
    const std::string_view text = brimlet::fuzz::AsText(data, size);
    (void)Balance::ParseUpgradeList(text, true);
    const auto list = Balance::ParseUpgradeList(text, false);
    if (!brimlet::fuzz::CheckWith({Balance::kTotalFile, Balance::kRecoveryFile}, text)) return 0;
    brimlet::fuzz::Require(list.has_value(), "a checked table parses");
    Balance balance;
    const auto gold = Balance::ParseUpgradeList(*brimlet::fuzz::RealContent().LoadText(Balance::kGoldFile), true);
    brimlet::fuzz::Require(gold.has_value(), "the real gold table parses");
    balance.SetTables(*list, *list, *gold);
    for (int32_t level = 0; balance.HasTotal(level); ++level) {
        (void)balance.CheckTotal(INT32_MAX, level);
        (void)balance.CheckRecovery(0, level);
        (void)balance.GetTotal(level);
    }
    return 0;
}
