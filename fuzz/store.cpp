// The profile store's file (engine/KeyValueStore.h): any bytes are either
// refused with a reason or read; what is read writes back to a file that
// reads the same.
#include "FuzzInput.h"
#include "engine/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    constexpr std::string_view kHeader = "brimlet-store 1";
    std::string why;
    const auto values = engine::KeyValueStore::Parse(brimlet::fuzz::AsText(data, size), kHeader, why);
    if (!values) {
        Require(!why.empty(), "a refused store says why");
        return 0;
    }
    for (const auto& [key, value] : *values) Require(engine::KeyValueStore::IsValidKey(key), "only valid keys are read");
    const std::string again = engine::KeyValueStore::Serialise(*values, kHeader);
    const auto reread = engine::KeyValueStore::Parse(again, kHeader, why);
    Require(reread && *reread == *values, "a store read and written reads the same");
    return 0;
}
