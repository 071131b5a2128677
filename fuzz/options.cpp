// The command line (app/Options.h), through ParseOptions alone: the input
// is the arguments, separated by NUL bytes. Refused with a reason, or read
// into options the game can run with.
#include "FuzzInput.h"
#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    std::vector<std::string> args;
    const std::string_view text = brimlet::fuzz::AsText(data, size);
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (size == 0) args.clear();
    std::string error;
    const auto options = brimlet::ParseOptions(args, error);
    if (!options) {
        Require(!error.empty(), "refused arguments say why");
        return 0;
    }
    Require(options->runs >= 0 && options->frames >= 0, "counts are not negative");
    return 0;
}
