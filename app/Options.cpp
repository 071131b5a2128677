#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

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

// "S, L,R,-,Return": names separated by commas, blanks around them allowed.
bool ParseTaps(const std::string& list, std::vector<Tap>& taps, std::string& error) {
    taps.clear();
    std::size_t start = 0;
    for (int number = 1;; ++number) {
        const std::size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t first = name.find_first_not_of(" \t");
        name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(" \t") - first + 1);
        if (name == "L" || name == "l") {
            taps.push_back(Tap::Left);
        } else if (name == "R" || name == "r") {
            taps.push_back(Tap::Right);
        } else if (name == "S" || name == "s") {
            taps.push_back(Tap::Centre);
        } else if (name == "Return") {
            taps.push_back(Tap::Return);
        } else if (name == "Escape") {
            taps.push_back(Tap::Escape);
        } else if (name == "-") {
            taps.push_back(Tap::Wait);
        } else {
            error = "--taps: tap " + std::to_string(number) + " is \"" + name +
                    "\"; each tap is L, R, S, Return, Escape or -";
            return false;
        }
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The bot's and the simulator's options, kept together. Returns whether `a`
// is one of them; a bad value leaves `error` set.
template <class Value>
bool ParseSimOption(const std::string& a, Value& value, Options& o, std::string& error) {
    if (a == "--shop") {
        const std::string* v = value("--shop");
        if (!v) return true;
        const auto policy = ParseShopPolicy(*v);
        if (!policy) {
            error = "--shop takes none, cheapest, balance or gauge, not \"" + *v + "\"";
            return true;
        }
        o.shop = *policy;
        o.shopGiven = true;
        return true;
    }
    if (a == "--sim") {
        o.sim = true;
        return true;
    }
    if (a == "--lint") {
        o.lint = true;
        return true;
    }
    if (a == "--career") {
        o.career = true;
        return true;
    }
    if (a == "--persona" || a == "--set" || a == "--out") {
        const std::string* v = value(a.c_str());
        if (!v) return true;
        if (v->empty()) {
            error = a + " needs a value";
        } else if (a == "--persona") {
            o.persona = *v;
        } else if (a == "--out") {
            o.out = *v;
        } else if (v->find('=') == std::string::npos) {
            error = "--set takes name=value, not \"" + *v + "\"";
        } else {
            o.personaSets.push_back(*v);
        }
        return true;
    }
    if (a == "--careers" || a == "--grid" || a == "--jobs") {
        const std::string* v = value(a.c_str());
        if (!v) return true;
        long long n = 0;
        const long long hi = a == "--grid" ? 100 : 4096;
        if (!ParseInt(*v, 1, hi, n)) {
            error = a + " takes a whole number from 1 to " + std::to_string(hi) + ", not \"" + *v + "\"";
            return true;
        }
        (a == "--careers" ? o.careers : a == "--grid" ? o.grid : o.jobs) = static_cast<int>(n);
        return true;
    }
    if (a == "--course") {
        const std::string* v = value("--course");
        if (!v) return true;
        long long n = 0;
        if (*v == "random") {
            o.course = 0;
        } else if (ParseInt(*v, 1, 5, n)) {
            o.course = static_cast<int>(n);
        } else {
            error = "--course takes 1 to 5 or random, not \"" + *v + "\"";
        }
        return true;
    }
    if (a == "--levels") {
        const std::string* v = value("--levels");
        if (!v) return true;
        const std::size_t c1 = v->find(','), c2 = c1 == std::string::npos ? c1 : v->find(',', c1 + 1);
        long long t = 0, r = 0, g = 0;
        if (c2 == std::string::npos || !ParseInt(v->substr(0, c1), 0, 100, t) ||
            !ParseInt(v->substr(c1 + 1, c2 - c1 - 1), 0, 100, r) || !ParseInt(v->substr(c2 + 1), 0, 100, g)) {
            error = "--levels takes SIZE,TOPUP,GOLD, each from 0 to 100, not \"" + *v + "\"";
            return true;
        }
        o.levels = {static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(g)};
        return true;
    }
    return false;
}

// What only goes with --sim, and what does not go with it.
bool CheckSimOptions(const Options& o, std::string& error) {
    if (!o.sim) {
        if (o.career || !o.out.empty() || !o.personaSets.empty() || o.grid > 0 || o.jobs > 0 || o.course > 0 ||
            o.careers != 8 || o.levels != std::array<int32_t, 3>{} || o.persona != "casual") {
            error = "--persona, --set, --career, --careers, --course, --levels, --grid, --jobs and --out are for --sim, "
                    "which is not given";
            return false;
        }
        return true;
    }
    if (o.out.empty()) {
        error = "--sim needs --out DIR for its CSV files";
    } else if (o.career && o.grid > 0) {
        error = "--grid plays fixed levels and cannot go with --career";
    } else if (!o.screenshot.empty()) {
        error = "--sim cannot go with --screenshot";
    } else {
        return true;
    }
    return false;
}

}  // namespace

const char* Usage() {
    return "usage: brimlet [options]\n"
           "  --headless            run without a window or sound device\n"
           "  --autoplay            let the bot play, headless (taps through the screen like a player)\n"
           "  --runs N              runs for the bot to play (1 to 1000000, default 1)\n"
           "  --seed S              seed for the game's random numbers (default: from the clock)\n"
           "  --reaction SECONDS    the bot's average reaction time (0.05 to 5, default 0.32)\n"
           "  --error-rate P        the bot's chance of tapping the wrong lane (0 to 1, default 0.02)\n"
           "  --continue-rate P     the bot's chance of taking a continue (0 to 1, default 0.3)\n"
           "  --shop POLICY         what the bot buys in the lobby between runs, pressing the cards:\n"
           "                        none (default), cheapest (saves for the cheapest next level),\n"
           "                        balance (the lowest of the three levels) or gauge (gauge size and\n"
           "                        top-up first, then gold gain)\n"
           "  --lint                print the content lint's design findings (switch-then-count pairs,\n"
           "                        late tile kinds, weights that never draw, hard groups) and stop\n"
           "  --sim                 the balance simulator: plays many runs over every core and writes\n"
           "                        runs.csv and falls.csv under --out (see docs/balance.md)\n"
           "  --persona NAME|FILE   with --sim: new, casual (default), expert, perfect, or a file of\n"
           "                        name=value lines on top of the defaults\n"
           "  --set NAME=VALUE      with --sim: one persona field (reaction, error.switch, shop, ...)\n"
           "  --career              with --sim: each career banks every run and buys upgrades\n"
           "  --careers N           careers side by side (default 8); --runs is each one's runs\n"
           "  --course N|random     with --sim: play only pattern file N (1 to 5; default random)\n"
           "  --levels S,T,G        with --sim: gauge size, top-up and gold gain levels (default 0,0,0)\n"
           "  --grid STEP           with --sim: --runs runs at every gauge size x top-up pair, STEP apart\n"
           "  --jobs N              with --sim: worker processes at once (default: one a core)\n"
           "  --out DIR             with --sim: where runs.csv and falls.csv go\n"
           "  --fps N               frames per second of game time in headless runs (10 to 1000, default 60)\n"
           "  --lang ko|en          the language of the texts (default: the system's)\n"
           "  --content DIR         read the game's content from DIR\n"
           "  --data-dir DIR        keep the profile in DIR (default: the user's data folder;\n"
           "                        the bot and screenshots keep theirs in memory unless this is given)\n"
           "  --quiet               the bot prints only its summary line\n"
           "  --print-scene         print the game scene's object tree and stop\n"
           "  --size WxH            window size in screen coordinates (default 450x800)\n"
           "  --screenshot FILE     run --frames frames in a window at 60 frames a second, draw the\n"
           "                        last one and write it to FILE as a PNG, then stop\n"
           "  --frames N            frames to run for --screenshot (1 to 100000, default 120)\n"
           "  --taps LIST           scripted presses for --screenshot, comma-separated: L and R press\n"
           "                        the centre of the left and right half, S the centre of the screen,\n"
           "                        Return and Escape are keys, - waits; tap i (from 0) happens at\n"
           "                        frame 60 + 30 * i, so \"S,L,R\" taps at frames 60, 90 and 120\n"
           "  --measure             with --screenshot: draw every frame and print the mean update and\n"
           "                        drawing times and the draw calls a frame\n"
           "  --sound               with --screenshot: play the sound too, running the frames in real time\n"
           "                        (--autoplay with --screenshot lets the bot play the run)\n"
           "  --help                this text\n"
           "\n"
           "Without --headless the game opens a window: the mouse taps, Left or A and Right or D tap\n"
           "the left and right half, Return is Return and Escape asks to quit in the lobby.\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    bool framesGiven = false, tapsGiven = false;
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
        } else if (a == "--measure") {
            o.measure = true;
        } else if (a == "--sound") {
            o.sound = true;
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
        } else if (ParseSimOption(a, value, o, error)) {
            if (!error.empty()) return std::nullopt;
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
        } else if (a == "--screenshot") {
            const std::string* v = value("--screenshot");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
            o.screenshot = *v;
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            long long n = 0;
            if (!v) return std::nullopt;
            if (!ParseInt(*v, 1, 100000, n)) {
                error = "--frames takes a whole number from 1 to 100000, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
            framesGiven = true;
        } else if (a == "--taps") {
            const std::string* v = value("--taps");
            if (!v) return std::nullopt;
            if (!ParseTaps(*v, o.taps, error)) return std::nullopt;
            tapsGiven = true;
        } else if (a == "--size") {
            const std::string* v = value("--size");
            if (!v) return std::nullopt;
            const std::size_t x = v->find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v->substr(0, x), 100, 8192, w) ||
                !ParseInt(v->substr(x + 1), 100, 8192, h)) {
                error = "--size takes WIDTHxHEIGHT, each from 100 to 8192, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if ((framesGiven || tapsGiven || o.measure || o.sound) && o.screenshot.empty()) {
        error = std::string(framesGiven ? "--frames" : tapsGiven ? "--taps" : o.measure ? "--measure" : "--sound") +
                " is for --screenshot, which is not given";
        return std::nullopt;
    }
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot draws in a window and cannot go with --headless";
        return std::nullopt;
    }
    if (!CheckSimOptions(o, error)) return std::nullopt;
    if (!o.taps.empty() && TapFrame(o.taps.size() - 1) >= o.frames) {
        error = "--taps: tap " + std::to_string(o.taps.size()) + " would happen at frame " +
                std::to_string(TapFrame(o.taps.size() - 1)) + ", after the last of the " + std::to_string(o.frames) +
                " frames (--frames)";
        return std::nullopt;
    }
    return o;
}

}  // namespace brimlet
