/*
 * Holds one process-wide prefix inside a function, so it is constructed on first use, whoever asks
 * first.
 */
#include "engine/Messages.h"

namespace engine {

namespace {
std::string& Prefix() {
    static std::string prefix;
    return prefix;
}
}  // namespace

void SetProgramName(std::string name) { Prefix() = name.empty() ? std::string() : std::move(name) + ": "; }

const std::string& MessagePrefix() { return Prefix(); }

}  // namespace engine
