// The page's address (engine/web/page.js): "index.html?lang=ko&seed=7"
// hands its lang and seed on to the game's command line, after the folders
// the page names. The input is the query; it is read as the browser's
// URLSearchParams reads it (split at '&', the first '=' splits name from
// value, '+' is a space, %XX a byte, the bytes then UTF-8 with bad sequences
// replaced), and the arguments the page would build go to ParseOptions.
#include "FuzzInput.h"
#include "app/Options.h"
#include "engine/Font.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding, then UTF-8 as the browser decodes it (U+FFFD for bad bytes).
std::string Decode(std::string_view raw) {
    std::string bytes;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
            bytes += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() && HexDigit(raw[i + 1]) >= 0 &&
                   HexDigit(raw[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2]));
            i += 2;
        } else {
            bytes += raw[i];
        }
    }
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const uint32_t cp = engine::NextCodepoint(bytes, i);
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | cp >> 6);
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | cp >> 12);
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | cp >> 18);
            text += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    std::string_view query = brimlet::fuzz::AsText(data, size);
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    // query.get(name): the first pair of that name.
    std::optional<std::string> lang, seed;
    for (std::size_t start = 0; start <= query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string name = Decode(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
        if (name == "lang" && !lang) lang = value;
        if (name == "seed" && !seed) seed = value;
    }
    std::vector<std::string> args = {"--content", "/content", "--data-dir", "/brimlet"};
    if (lang) args.insert(args.end(), {"--lang", *lang});
    if (seed) args.insert(args.end(), {"--seed", *seed});
    std::string error;
    const auto options = brimlet::ParseOptions(args, error);
    if (!options) {
        Require(!error.empty(), "a refused address says why");
        return 0;
    }
    Require(options->contentDir == "/content" && options->dataDir == "/brimlet", "the page's folders stay the page's");
    Require(!lang || options->language == "ko" || options->language == "en", "only a language the game has");
    Require(seed.has_value() == options->seedGiven, "a seed only when the address gives one");
    return 0;
}
