// The tuning record (core/SettingsFile.h): refused naming file, line and
// field, or read into the game's settings.
#include "ContentFuzz.h"
#include "core/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text = brimlet::fuzz::AsText(data, size);
    engine::TableProblem problem;
    const auto settings = brimlet::ParseSettings(text, brimlet::kSettingsFile, problem);
    if (!settings) brimlet::fuzz::Require(!problem.message.empty(), "refused settings say why");
    (void)brimlet::fuzz::CheckWith({brimlet::kSettingsFile}, text);
    return 0;
}
