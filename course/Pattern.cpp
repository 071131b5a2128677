/*
 * Gives names to tile and effect values and builds a one-line text of a pattern from them.
 */
#include "course/Pattern.h"

namespace brimlet {

// Pattern files are read by casting plain integers, so a value may match no enumerator. The switch
// has no default, and such a value falls through to nullptr, which callers must test before use.
const char* Name(TILE t) {
    switch (t) {
        case TILE::No000: return "No000";
        case TILE::No001: return "No001";
        case TILE::No002: return "No002";
        case TILE::No003: return "No003";
        case TILE::No004: return "No004";
        case TILE::No005: return "No005";
        case TILE::No006: return "No006";
        case TILE::No007: return "No007";
        case TILE::No008: return "No008";
        case TILE::No009: return "No009";
        case TILE::No101: return "No101";
        case TILE::No102: return "No102";
    }
    return nullptr;
}

const char* Name(EFFECT e) {
    switch (e) {
        case EFFECT::No000: return "No000";
        case EFFECT::No001: return "No001";
        case EFFECT::No002: return "No002";
        case EFFECT::No003: return "No003";
        case EFFECT::No004: return "No004";
        case EFFECT::TOTAL: return "TOTAL";
    }
    return nullptr;
}

std::string Pattern::ToString() const {
    // A value without a name is written as its number: type 101 prints as "No101", type 42 as
    // "42". Building a std::string from the null name would be undefined.
    auto named = [](const char* name, int32_t value) { return name ? std::string(name) : std::to_string(value); };
    return "id=" + std::to_string(id) + " array=" + std::to_string(array) +
           " type=" + named(Name(type), static_cast<int32_t>(type)) +
           " effect=" + named(Name(effect), static_cast<int32_t>(effect)) + " world=" + std::to_string(world) +
           " score=" + std::to_string(score) + " percent=" + std::to_string(percent);
}

}  // namespace brimlet
