// Replays (core/Replay.h) as the board receives them: refused with a reason,
// or read into a run that writes back to the same bytes and is then played
// again by the verifier (app/Verify.h), which never accepts a score the run
// does not reach.
#include "FuzzInput.h"
#include "app/Verify.h"
#include "core/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    const std::span<const uint8_t> bytes(data, size);
    brimlet::Replay replay;
    std::string why;
    const bool read = brimlet::DecodeReplay(bytes, replay, why);
    if (!read) {
        Require(!why.empty(), "a refused replay says why");
    } else {
        Require(replay.steps.size() <= brimlet::Replay::kMaxFrames, "a replay holds at most its most frames");
        Require(brimlet::EncodeReplay(replay) == std::vector<uint8_t>(bytes.begin(), bytes.end()),
                "a replay read writes back to the same bytes");
    }
    static const brimlet::VerifyContext context(BRIMLET_CONTENT_DIR);
    Require(context.Ok(), "the content serves the verifier");
    const brimlet::Verdict verdict = brimlet::VerifyReplay(bytes, context);
    Require(verdict.accepted == verdict.reason.empty(), "a verdict has a reason exactly when it refuses");
    if (verdict.accepted) {
        Require(read, "an accepted replay decodes");
        Require(verdict.score == replay.score && verdict.goldBanked == replay.goldBanked,
                "an accepted replay reaches the score and gold it claims");
    }
    return 0;
}
