/*
 * Checks web addresses before an opener sees them, and holds the process-wide opener and trace
 * switch that the setters change.
 */
#include "engine/Platform.h"

#include <cstdio>

namespace engine {

namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}
}  // namespace

bool IsOpenableAddress(std::string_view address) {
    std::string_view rest;
    if (address.substr(0, 8) == "https://") {
        rest = address.substr(8);
    } else if (address.substr(0, 7) == "http://") {
        rest = address.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '-') return false;
    // Unsigned, so that UTF-8 bytes above 0x7F pass instead of comparing as negative numbers below
    // 0x20.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
    }
    return true;
}

bool OpenAddress(std::string_view address) {
    if (!IsOpenableAddress(address)) return false;
    const std::string a(address);
    if (Opener()) return Opener()(a);
    return OpenWithSystem(a);
}

namespace {
bool g_traced = false;
}  // namespace

void SetStartupTrace(bool on) { g_traced = on; }
bool StartupTraced() { return g_traced; }
void TraceStartup(const char* step) {
    if (g_traced) std::fprintf(stderr, "startup: %8.2f ms %s\n", SecondsSinceLaunch() * 1e3, step);
}

// Setting an empty function brings the system's opener back, as OpenAddress tests for one before
// calling it.
void SetAddressOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

}  // namespace engine
