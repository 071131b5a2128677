/*
 * Takes a plain http address apart into host, port and path prefix, without looking up the host or
 * connecting. Every check comes before the result is written, so a refused address leaves the
 * caller's value as it was.
 */
#include "engine/Http.h"

#include <charconv>

namespace engine {

bool ParseHttpAddress(const std::string& base, HttpAddress& out) {
    constexpr std::string_view kScheme = "http://";
    if (base.compare(0, kScheme.size(), kScheme) != 0) return false;
    std::string_view rest = std::string_view(base).substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    std::string_view hostPort = rest.substr(0, slash);
    // With no slash, hostPort is the whole rest and the prefix is empty. Trailing slashes are
    // dropped: "/board/" becomes "/board" and "/" becomes "".
    std::string prefix = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // Checks the whole address, so no space, control byte, quote, query or user part reaches the
    // host or the prefix.
    for (unsigned char c : base) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '?' || c == '#' || c == '@') return false;
    }
    int port = 80;
    std::string_view host = hostPort, digits;
    bool hasPort = false;
    if (!hostPort.empty() && hostPort.front() == '[') {
        // An IPv6 literal: [::1] or [::1]:8787.
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        host = hostPort.substr(1, close - 1);
        const std::string_view after = hostPort.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            digits = after.substr(1);
            hasPort = true;
        }
    } else if (const std::size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        digits = hostPort.substr(colon + 1);
        hasPort = true;
    }
    if (hasPort) {
        // from_chars stops at the first character it cannot use, so end must match the end of the
        // digits: "80x" and "" fail, and the range check refuses 0 and 65536.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) return false;
    }
    if (host.empty() || host.front() == '-') return false;
    out = HttpAddress{.host = std::string(host), .port = port, .prefix = std::move(prefix)};
    return true;
}

}  // namespace engine
