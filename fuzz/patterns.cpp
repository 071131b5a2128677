// Pattern files (course/Patterns.h): the course of every run. Content that
// passes the check is laid out for a long run by the game's sequencer.
#include "ContentFuzz.h"
#include "course/Patterns.h"
#include "engine/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text = brimlet::fuzz::AsText(data, size);
    auto parsed = brimlet::Patterns::LoadPatterns(text);
    if (!brimlet::fuzz::CheckWith({brimlet::Patterns::FileName(1)}, text)) return 0;
    brimlet::fuzz::Require(parsed.has_value(), "checked patterns parse");
    engine::Random random(7);
    brimlet::Patterns patterns(std::move(*parsed), random);
    patterns.Init();
    for (int32_t tile = 0; tile < 400; ++tile) (void)patterns.GetPattern(tile);
    return 0;
}
