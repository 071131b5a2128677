#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace brimlet {

namespace {

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

bool ParseUnsigned(const std::string& s, uint64_t& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && ptr == end;
}

bool ParseFloat(const std::string& s, float lo, float hi, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

const char* Usage() {
    return "usage: brimlet [options]\n"
           "  --headless            run without a window or sound device\n"
           "  --autoplay            let the bot play (taps through the screen like a player)\n"
           "  --runs N              runs for the bot to play (1 to 1000000, default 1)\n"
           "  --seed S              seed for the game's random numbers (default: from the clock)\n"
           "  --reaction SECONDS    the bot's average reaction time (0.05 to 5, default 0.32)\n"
           "  --error-rate P        the bot's chance of tapping the wrong lane (0 to 1, default 0.02)\n"
           "  --continue-rate P     the bot's chance of taking a continue (0 to 1, default 0.3)\n"
           "  --fps N               frames per second of game time in headless runs (10 to 1000, default 60)\n"
           "  --lang ko|en          the language of the texts (default: the system's)\n"
           "  --content DIR         read the game's content from DIR\n"
           "  --data-dir DIR        keep the profile in DIR (default: the user's data folder;\n"
           "                        the bot keeps its profile in memory unless this is given)\n"
           "  --quiet               the bot prints only its summary line\n"
           "  --print-scene         print the game scene's object tree and stop\n"
           "  --help                this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--print-scene") {
            o.printScene = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--runs") {
            const std::string* v = value("--runs");
            long long n = 0;
            if (!v) return std::nullopt;
            if (!ParseInt(*v, 1, 1000000, n)) {
                error = "--runs takes a whole number from 1 to 1000000, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.runs = static_cast<int>(n);
        } else if (a == "--seed") {
            const std::string* v = value("--seed");
            if (!v) return std::nullopt;
            if (!ParseUnsigned(*v, o.seed)) {
                error = "--seed takes a whole number from 0 up, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.seedGiven = true;
        } else if (a == "--reaction" || a == "--error-rate" || a == "--continue-rate" || a == "--fps") {
            const std::string* v = value(a.c_str());
            if (!v) return std::nullopt;
            const bool ok = a == "--reaction"     ? ParseFloat(*v, 0.05f, 5.0f, o.reaction)
                            : a == "--error-rate" ? ParseFloat(*v, 0.0f, 1.0f, o.errorRate)
                            : a == "--fps"        ? ParseFloat(*v, 10.0f, 1000.0f, o.frameRate)
                                                  : ParseFloat(*v, 0.0f, 1.0f, o.continueRate);
            if (!ok) {
                error = a + " is out of range or not a number: \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--lang") {
            const std::string* v = value("--lang");
            if (!v) return std::nullopt;
            if (*v != "ko" && *v != "en") {
                error = "--lang takes ko or en, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.language = *v;
        } else if (a == "--content" || a == "--data-dir") {
            const std::string* v = value(a.c_str());
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = a + " needs a folder";
                return std::nullopt;
            }
            (a == "--content" ? o.contentDir : o.dataDir) = *v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace brimlet
