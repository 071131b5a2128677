/*
 * Turns the command line into Options by way of one table. ParseOptions looks each option up with
 * FindRow and runs the row's action, which checks the value and stores it in a shared Parsing; the
 * simulator's rows go on to ParseSimOption. Rules between options are checked after the loop, so
 * their order on the command line does not matter. Usage and OptionHelps read the same table, so a
 * new row shows up in the help and the man page too. A bad command line stops with a message in
 * `error`, while the settings file only gathers warnings.
 */
#include "app/Options.h"

#include "app/Buttons.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace brimlet {

namespace {

// Reads the whole string as a decimal number from lo to hi, both included. from_chars takes no
// leading blanks or plus sign; an empty string or a number too big for the type fails through ec,
// and "12x" fails because ptr stops before the end. `out` may hold the number even when the range
// check fails ("500" with hi 100), so callers read into a local and copy it on success.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

// An unsigned from_chars accepts no minus sign, so "-1" fails instead of wrapping round to a huge
// number. A number past 64 bits fails too; below that there is no range to check.
bool ParseUnsigned(const std::string& s, uint64_t& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && ptr == end;
}

// `out` is written only when every check has passed, so Float can hand over an option's field
// directly.
bool ParseFloat(const std::string& s, float lo, float hi, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // strtof also reads "nan" and "inf". isfinite turns them away, and NaN needs it, since it
    // compares false with both bounds. The end pointer catches trailing text such as "0.3s".
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// "S, L,R,-,Return": names separated by commas, blanks around them allowed.
bool ParseTaps(const std::string& list, std::vector<Tap>& taps, std::vector<std::string>& buttons,
               std::string& error) {
    // The two lists grow in step, one entry a name, so buttons[i] belongs to taps[i]. Clearing
    // both lets a second --taps replace the first instead of adding to it.
    taps.clear();
    buttons.clear();
    std::size_t start = 0;
    for (int number = 1;; ++number) {
        const std::size_t comma = list.find(',', start);
        // In "S, L" the comma is at 1, so the second piece starts at 2 as " L" and is trimmed to
        // "L". After a trailing comma `start` equals the list's size, which substr allows; the
        // empty name it gives goes through the same checks as the others.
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
        } else if (IsButtonName(name)) {
            // The key names are tried first, so a button could not be reached by a name such as L
            // or Return.
            taps.push_back(Tap::Button);
        } else {
            // `number` counts from 1 for the reader of the message, while the help counts taps
            // from 0 for the frame formula.
            error = "--taps: tap " + std::to_string(number) + " is \"" + name +
                    "\", which is neither a key nor a button; each tap is L, R, S, Return, Escape, -, a button (" +
                    ButtonNameList() + ") or a path of names under the canvas in the --print-scene tree "
                    "(Lobby/Ranking)";
            return false;
        }
        // A key or a wait gets an empty string to hold its place, which keeps the indexes of both
        // lists equal.
        buttons.push_back(taps.back() == Tap::Button ? name : std::string());
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The bot's and the simulator's options, kept together. Returns whether `a`
// is one of them; a bad value leaves `error` set.
template <class Value>
bool ParseSimOption(const std::string& a, Value& value, Options& o, std::string& error) {
    // `value` gives a pointer to the option's value, or null when there is none; the option still
    // counts as recognised then. A true result therefore does not mean success, and the caller has
    // to look at `error` as well.
    if (a == "--shop") {
        const std::string* v = value("--shop");
        if (!v) return true;
        const auto policy = ParseShopPolicy(*v);
        if (!policy) {
            error = "--shop takes none, cheapest, balance or gauge, not \"" + *v + "\"";
            return true;
        }
        o.shop = *policy;
        // The flag tells a given "none" from the default, which is the same policy.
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
            // The pairs are kept as text in the order given, and repeated --set options add up,
            // while a second --persona replaces the first. Only the '=' has been checked at this
            // point, not the field's name or its value.
            o.personaSets.push_back(*v);
        }
        return true;
    }
    if (a == "--careers" || a == "--grid" || a == "--jobs") {
        const std::string* v = value(a.c_str());
        if (!v) return true;
        long long n = 0;
        // --grid is a step between levels, which end at 100; the two counts share the higher
        // limit. Starting at 1 leaves 0 free to mean "not given", as CheckSimOptions reads grid
        // and jobs.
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
            // 0 stands for a random course, and CheckSimOptions also reads it as the option not
            // being given.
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
        // For "3,0,12" c1 is 1 and c2 is 3, so the pieces are "3", "0" and "12". Without a first
        // comma c2 becomes npos as well, so one test on c2 covers both. A third comma stays in the
        // last piece, where ParseInt fails on it.
        const std::size_t c1 = v->find(','), c2 = c1 == std::string::npos ? c1 : v->find(',', c1 + 1);
        long long t = 0, r = 0, g = 0;
        if (c2 == std::string::npos || !ParseInt(v->substr(0, c1), 0, 100, t) ||
            !ParseInt(v->substr(c1 + 1, c2 - c1 - 1), 0, 100, r) || !ParseInt(v->substr(c2 + 1), 0, 100, g)) {
            error = "--levels takes SIZE,TOPUP,GOLD, each from 0 to 100, not \"" + *v + "\"";
            return true;
        }
        // Stored only once all three numbers have parsed, so a bad list changes no level. The
        // order is gauge size, top-up, gold gain.
        o.levels = {static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(g)};
        return true;
    }
    return false;
}

// What only goes with --sim, and what does not go with it.
bool CheckSimOptions(const Options& o, std::string& error) {
    // What was given is told from the fields' values, not from flags, so --careers 8 or --persona
    // casual passes here as if left out. The 8, the "casual" and the zeros have to match the
    // defaults in Options: if one side changed alone, a plain start of the game would fail with
    // this message.
    if (!o.sim) {
        if (o.career || !o.out.empty() || !o.personaSets.empty() || o.grid > 0 || o.jobs > 0 || o.course > 0 ||
            o.careers != 8 || o.levels != std::array<int32_t, 3>{} || o.persona != "casual") {
            error = "--persona, --set, --career, --careers, --course, --levels, --grid, --jobs and --out are for --sim, "
                    "which is not given";
            return false;
        }
        return true;
    }
    // The first rule broken is the one reported. --grid and --career exclude each other because a
    // grid holds the levels fixed, while a career raises them by buying upgrades.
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

namespace {

// What the parse actions share while the arguments are read: the options,
// and which of those that only go with --screenshot were given.
struct Parsing {
    Options o;
    // Flags are needed because a value alone could not tell --frames 120 from the default.
    // ParseOptions copies framesGiven into the options at the end; tapsGiven serves only its
    // checks.
    bool framesGiven = false, tapsGiven = false;
};

// The number is narrowed to int after the range check, so `hi` must fit an int, as the table's
// largest, 1000000, does. On failure `out` keeps its old value.
bool Int(const std::string& name, const std::string& v, long long lo, long long hi, int& out, std::string& error) {
    long long n = 0;
    if (!ParseInt(v, lo, hi, n)) {
        error = name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + v + "\"";
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// Both bounds are included: "0.05" passes for --reaction. The message does not give the range, so
// the option's help text has to.
bool Float(const std::string& name, const std::string& v, float lo, float hi, float& out, std::string& error) {
    if (!ParseFloat(v, lo, hi, out)) {
        error = name + " is out of range or not a number: \"" + v + "\"";
        return false;
    }
    return true;
}

// Only an empty name is refused, since an empty field can mean "not given", as ParseOptions reads
// replayOut. Whether the folder exists is not looked at here.
bool Folder(const std::string& name, const std::string& v, std::string& out, std::string& error) {
    if (v.empty()) {
        error = name + " needs a folder";
        return false;
    }
    out = v;
    return true;
}

// The bot's and the simulator's rows hand their value to ParseSimOption.
bool Sim(const char* name, Parsing& p, const std::string& v, std::string& error) {
    // ParseOptions has already fetched the value, so this lookup ignores the name and never
    // returns null. A switch gets an empty string, which it does not read.
    auto value = [&](const char*) { return &v; };
    ParseSimOption(name, value, p.o, error);
    // Success is judged by `error` alone, so the string passed to ParseOptions has to be empty at
    // the start, or the first of these rows would stop the parse. A new row also needs its branch
    // in ParseSimOption: a name unknown there would pass without any effect.
    return error.empty();
}

// --taps's help, with the buttons' names.
const char* TapsHelp() {
    // The string is static because the table keeps only the pointer; the c_str() of a local would
    // dangle by the time --help reads it. It is built while kRows is initialised, so
    // ButtonNameList runs then too and cannot count on anything main sets up.
    static const std::string text =
        "scripted presses for --screenshot or --headless, comma-separated: L and R press the centre of the left and "
        "right half, S the centre of the screen, Return and Escape are keys, - waits, and a button's name presses the "
        "centre of that button where it is shown on top: " + ButtonNameList() + ", or a path of names under the canvas "
        "as --print-scene shows them (CharacterPanel/Card/ShopButton); tap i (from 0) happens at frame 60 + 30 * i, so "
        "\"S,L,R\" taps at frames 60, 90 and 120; a button not shown then stops the run with an error";
    return text.c_str();
}

using Action = bool (*)(Parsing&, const std::string& value, std::string& error);

// One row an option: its name, its argument's name (empty for a switch), the
// help text (one paragraph; --help and the man page wrap it) and what it does
// to the options. --help, the man page and the parser all read this table.
struct Row {
    const char* name;
    const char* argument;
    const char* help;
    // A plain function pointer, so the rows' lambdas cannot capture; what they change has to be
    // reached through Parsing. False stops the parse, with the reason in `error`.
    Action parse;
};

// The order here is the order in --help and the man page. A non-empty argument name is also what
// makes ParseOptions take the next argument as the value, so changing it changes the parsing and
// not only the help. A plain switch returns the value of its own assignment, true, as its success.
const Row kRows[] = {
    {"--headless", "", "run without a window or sound device",
     [](Parsing& p, const std::string&, std::string&) { return p.o.headless = true; }},
    {"--autoplay", "", "let the bot play, headless (taps through the screen like a player)",
     [](Parsing& p, const std::string&, std::string&) { return p.o.autoplay = true; }},
    {"--runs", "N", "runs for the bot to play (1 to 1000000, default 1)",
     [](Parsing& p, const std::string& v, std::string& e) { return Int("--runs", v, 1, 1000000, p.o.runs, e); }},
    {"--seed", "S", "seed for the game's random numbers (default: from the clock)",
     [](Parsing& p, const std::string& v, std::string& e) {
         // For "12x" the seed may already hold 12 when this fails, but the failed parse returns no
         // options at all.
         if (!ParseUnsigned(v, p.o.seed)) {
             e = "--seed takes a whole number from 0 up, not \"" + v + "\"";
             return false;
         }
         // An assignment, not a comparison: it sets the flag and returns true. The flag is needed
         // because 0 is a valid seed and cannot stand for "not given".
         return p.o.seedGiven = true;
     }},
    {"--reaction", "SECONDS", "the bot's average reaction time (0.05 to 5, default 0.32)",
     [](Parsing& p, const std::string& v, std::string& e) { return Float("--reaction", v, 0.05f, 5.0f, p.o.reaction, e); }},
    {"--error-rate", "P", "the bot's chance of tapping the wrong lane (0 to 1, default 0.02)",
     [](Parsing& p, const std::string& v, std::string& e) { return Float("--error-rate", v, 0.0f, 1.0f, p.o.errorRate, e); }},
    {"--continue-rate", "P", "the bot's chance of taking a continue (0 to 1, default 0.3)",
     [](Parsing& p, const std::string& v, std::string& e) {
         return Float("--continue-rate", v, 0.0f, 1.0f, p.o.continueRate, e);
     }},
    {"--shop", "POLICY",
     "what the bot buys in the lobby between runs, pressing the cards: none (default), cheapest (saves for the "
     "cheapest next level), balance (the lowest of the three levels) or gauge (gauge size and top-up first, then gold "
     "gain)",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--shop", p, v, e); }},
    {"--lint", "",
     "print the content lint's design findings (switch-then-count pairs, late tile kinds, weights that never draw, "
     "hard groups) and stop",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--lint", p, v, e); }},
    {"--sim", "",
     "the balance simulator: plays many runs over every core and writes runs.csv and falls.csv under --out (see "
     "docs/balance.md)",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--sim", p, v, e); }},
    {"--persona", "NAME|FILE",
     "with --sim: new, casual (default), expert, perfect, or a file of name=value lines on top of the defaults",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--persona", p, v, e); }},
    {"--set", "NAME=VALUE", "with --sim: one persona field (reaction, error.switch, shop, ...)",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--set", p, v, e); }},
    {"--career", "", "with --sim: each career banks every run and buys upgrades",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--career", p, v, e); }},
    {"--careers", "N", "with --sim: careers side by side (1 to 4096, default 8); --runs is each one's runs",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--careers", p, v, e); }},
    {"--course", "N|random", "with --sim: play only pattern file N (1 to 5; default random)",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--course", p, v, e); }},
    {"--levels", "S,T,G", "with --sim: gauge size, top-up and gold gain levels (each 0 to 100, default 0,0,0)",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--levels", p, v, e); }},
    {"--grid", "STEP", "with --sim: --runs runs at every gauge size x top-up pair, STEP (1 to 100) apart",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--grid", p, v, e); }},
    {"--jobs", "N", "with --sim: worker processes at once (1 to 4096, default: one a core)",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--jobs", p, v, e); }},
    {"--out", "DIR", "with --sim: where runs.csv and falls.csv go",
     [](Parsing& p, const std::string& v, std::string& e) { return Sim("--out", p, v, e); }},
    {"--fps", "N", "frames per second of game time in headless runs (10 to 1000, default 60)",
     [](Parsing& p, const std::string& v, std::string& e) { return Float("--fps", v, 10.0f, 1000.0f, p.o.frameRate, e); }},
    {"--lang", "ko|en", "the language of the texts (default: the system's)",
     [](Parsing& p, const std::string& v, std::string& e) {
         if (v != "ko" && v != "en") {
             e = "--lang takes ko or en, not \"" + v + "\"";
             return false;
         }
         p.o.language = v;
         return true;
     }},
    {"--content", "DIR", "read the game's content from DIR",
     [](Parsing& p, const std::string& v, std::string& e) { return Folder("--content", v, p.o.contentDir, e); }},
    {"--data-dir", "DIR",
     "keep the profile in DIR (default: the user's data folder; the bot and screenshots keep theirs in memory unless "
     "this is given)",
     [](Parsing& p, const std::string& v, std::string& e) { return Folder("--data-dir", v, p.o.dataDir, e); }},
    {"--quiet", "", "the bot prints only its summary line",
     [](Parsing& p, const std::string&, std::string&) { return p.o.quiet = true; }},
    {"--print-scene", "",
     "print the game scene's object tree and stop; with --headless and --taps, print the tree as it stands after the "
     "frames (which objects are hidden)",
     [](Parsing& p, const std::string&, std::string&) { return p.o.printScene = true; }},
    {"--size", "WxH", "window size in screen coordinates (default 450x800)",
     [](Parsing& p, const std::string& v, std::string& e) {
         // "450x800" splits at index 3 into "450" and "800". Only the first lower-case x splits,
         // so "450x800x2" fails on "800x2".
         const std::size_t x = v.find('x');
         long long w = 0, h = 0;
         if (x == std::string::npos || !ParseInt(v.substr(0, x), 100, 8192, w) || !ParseInt(v.substr(x + 1), 100, 8192, h)) {
             e = "--size takes WIDTHxHEIGHT, each from 100 to 8192, not \"" + v + "\"";
             return false;
         }
         p.o.windowWidth = static_cast<int>(w);
         p.o.windowHeight = static_cast<int>(h);
         return true;
     }},
    {"--screenshot", "FILE",
     "run --frames frames in a window at 60 frames a second, draw the last one and write it to FILE as a PNG, then stop",
     [](Parsing& p, const std::string& v, std::string& e) {
         // An empty name is refused because the checks in ParseOptions read an empty `screenshot`
         // as the option not being given.
         if (v.empty()) {
             e = "--screenshot needs a file name";
             return false;
         }
         p.o.screenshot = v;
         return true;
     }},
    {"--frames", "N", "frames to run for --screenshot, or --headless with --taps (1 to 100000, default 120)",
     [](Parsing& p, const std::string& v, std::string& e) {
         // Int's result is both the flag and the action's success, so a bad number leaves the flag
         // false and ends the parse.
         return p.framesGiven = Int("--frames", v, 1, 100000, p.o.frames, e);
     }},
    {"--taps", "LIST", TapsHelp(),
     [](Parsing& p, const std::string& v, std::string& e) {
         return p.tapsGiven = ParseTaps(v, p.o.taps, p.o.tapButtons, e);
     }},
    {"--measure", "",
     "with --screenshot: draw every frame and print the mean update and drawing times and the draw calls a frame",
     [](Parsing& p, const std::string&, std::string&) { return p.o.measure = true; }},
    {"--sound", "",
     "with --screenshot: play the sound too, running the frames in real time (--autoplay with --screenshot lets the "
     "bot play the run)",
     [](Parsing& p, const std::string&, std::string&) { return p.o.sound = true; }},
    {"--contrast", "",
     "with --screenshot: after the picture, print each text's contrast against what lies behind its glyphs (drawn "
     "again without the texts) and exit with 4 when one is below 4.5:1 (3:1 for large text)",
     [](Parsing& p, const std::string&, std::string&) { return p.o.contrast = true; }},
    {"--splash-hold", "SECONDS",
     "the least time the splash shows, from the start of the program (loading overlaps it; 0 to 10, default 0.6 in a "
     "player's window, 0 for --screenshot and headless, whose taps keep their frames); BRIMLET_SPLASH_HOLD sets it too, for start-up measurements",
     [](Parsing& p, const std::string& v, std::string& e) {
         return Float("--splash-hold", v, 0.0f, 10.0f, p.o.splashHold, e);
     }},
    // The board service.
    {"--board", "ADDRESS",
     "the board service, e.g. http://127.0.0.1:8787; \"\": scores stay on this device (default: board= in the data "
     "folder's settings.txt)",
     [](Parsing& p, const std::string& v, std::string& e) {
         // rfind from position 0 can only match at the very start, which makes it a prefix test.
         // An empty value and "/" pass without the prefix.
         if (!v.empty() && v != "/" && v.rfind("http://", 0) != 0) {
             e = "--board takes an http:// address or \"\", not \"" + v + "\" (https goes through a proxy in front of "
                 "the service)";
             return false;
         }
         p.o.board = v;
         // --board "" is a real choice, so a flag and not the empty string has to record that the
         // option was given.
         return p.o.boardGiven = true;
     }},
    // Replays.
    {"--replay", "FILE",
     "play the run recorded in FILE (a replay, as the game hands to the leaderboard) in the game's window, as it was "
     "played; with --screenshot, into the picture, stopping after --frames frames of it; the profile is left alone",
     [](Parsing& p, const std::string& v, std::string& e) {
         if (v.empty()) {
             e = "--replay needs a file name";
             return false;
         }
         p.o.replay = v;
         return true;
     }},
    {"--speed", "N", "with --replay: times normal speed the replay plays at (0.25 to 16, default 1)",
     [](Parsing& p, const std::string& v, std::string& e) {
         // The flag lets ParseOptions refuse --speed without --replay even when the speed given is
         // the default 1.
         return p.o.speedGiven = Float("--speed", v, 0.25f, 16.0f, p.o.speed, e);
     }},
    {"--replay-out", "DIR",
     "with --autoplay: write the replay of each run the bot banks into DIR, as run-N.brr (N from 1)",
     [](Parsing& p, const std::string& v, std::string& e) { return Folder("--replay-out", v, p.o.replayOut, e); }},
    {"--version", "", "print the version and the commit the game was built from, and stop",
     [](Parsing& p, const std::string&, std::string&) { return p.o.version = true; }},
    {"--help", "", "this text (-h too)", [](Parsing& p, const std::string&, std::string&) { return p.o.help = true; }},
};

// Returns a pointer into the static table, or null for an unknown name. Names have to match in
// full: there are no abbreviations and no --name=value form. -h is turned into --help first, so it
// needs no row of its own.
const Row* FindRow(const std::string& name) {
    const std::string wanted = name == "-h" ? "--help" : name;
    for (const Row& row : kRows) {
        if (wanted == row.name) return &row;
    }
    return nullptr;
}

// Words of `text` filled into lines of at most `width` characters, each
// after `indent`; the first line's indent is the caller's.
std::string Wrap(const std::string& text, std::size_t width, const std::string& indent) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the blank before the word. With width 5, "aa bb cc" fills the first line to
        // exactly 5, then 5 + 1 + 2 = 8 sends "cc" to the next. A word longer than `width` stands
        // alone on an overlong line, and the test for an empty line keeps a blank line from being
        // written before it. The indent is not counted in the width.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n" + indent;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    // The last line is still in `line` when the loop ends. Even an empty text gives a newline.
    return out + line + "\n";
}

}  // namespace

const char* Usage() {
    // Built once, on the first call, and static so that the returned pointer stays valid.
    static const std::string text = [] {
        constexpr std::size_t kColumn = 24, kWidth = 72;
        std::string t = "usage: brimlet [options]\n";
        for (const Row& row : kRows) {
            std::string head = std::string("  ") + row.name + (*row.argument ? std::string(" ") + row.argument : "");
            // At least two blanks part the name from the help. "  --seed S" has 10 characters and
            // is padded by 14 to the column; "  --splash-hold SECONDS" has 23, and 25 is over 24,
            // so its help starts on the next line, at the same column.
            head += head.size() + 2 <= kColumn ? std::string(kColumn - head.size(), ' ') : "\n" + std::string(kColumn, ' ');
            t += head + Wrap(row.help, kWidth, std::string(kColumn, ' '));
        }
        // The paragraph has no indent, so its width is 24 + 72 = 96, which gives it the same right
        // edge as the table.
        return t + "\n" + Wrap(ControlsText(), kColumn + kWidth, "");
    }();
    return text.c_str();
}

const char* ControlsText() {
    // Written by hand, not made from kWindowKeys in app/Keys.h, so a change to the keys there
    // needs one here. It holds no line breaks: Usage wraps it, and Roff expects a single line.
    return "Without --headless the game opens a window: the mouse taps, Left or A and Right or D tap the left and right "
           "half, Return is Return and Escape asks to quit in the lobby. A gamepad plays too: the left and right shoulder "
           "buttons or the d-pad hop left and right, A or Start is Return, B or Back is Escape.";
}

std::vector<OptionHelp> OptionHelps() {
    std::vector<OptionHelp> helps;
    // The help goes out as whole paragraphs, since roff fills the lines of the man page itself.
    for (const Row& row : kRows) helps.push_back({row.name, row.argument, row.help});
    return helps;
}

// Reading never fails: a bad line adds a warning and the next one is read. `file` is only used to
// start the warnings. When a setting comes twice, the later line wins.
PlayerSettings ParsePlayerSettings(const std::string& text, const std::string& file, std::vector<std::string>& warnings) {
    PlayerSettings settings;
    std::size_t start = 0;
    // Blank lines and comments are counted too, so the number in a warning is the line's place in
    // the file. A newline at the very end leaves `start` at the text's size and adds no empty
    // line.
    for (int lineNo = 1; start < text.size(); ++lineNo) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // With CR LF line ends the '\r' would otherwise become part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        // Nothing is trimmed, so "board = x" has the name "board " with its blank and is warned
        // about as unknown. The split is at the first '=', and a value may hold more of them.
        const std::string name = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        const std::string where = file + ":" + std::to_string(lineNo) + ": ";
        if (eq == std::string::npos) {
            warnings.push_back(where + "expected name=value; the line is passed over");
        } else if (name == "board") {
            // "/", which --board takes, gets the warning here.
            if (!value.empty() && value.rfind("http://", 0) != 0) {
                warnings.push_back(where + "field 'board': expected an http:// address or nothing, not \"" + value +
                                   "\"; scores stay on this device");
                // This also drops the address of an earlier board= line, so that the warning's
                // "scores stay on this device" holds.
                settings.board.clear();
            } else {
                settings.board = value;
            }
            // Set for a bad address too: the file did name a board, and the result is an empty
            // one.
            settings.boardGiven = true;
        } else {
            warnings.push_back(where + "field '" + name + "': not a setting of the game; the line is passed over");
        }
    }
    return settings;
}

// `args` must not hold the program's name, since the first entry is already looked up as an
// option. --help and --version only set flags like the other switches, so the checks after the
// loop can still refuse the command line.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Parsing p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Row* row = FindRow(args[i]);
        if (!row) {
            error = "unknown option \"" + args[i] + "\"";
            return std::nullopt;
        }
        std::string value;
        if (*row->argument) {
            if (i + 1 >= args.size()) {
                error = std::string(row->name) + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like: in "--out --sim" the folder is
            // "--sim", and the simulator is not switched on.
            value = args[++i];
        }
        if (!row->parse(p, value, error)) return std::nullopt;
    }
    p.o.framesGiven = p.framesGiven;
    const Options& o = p.o;
    // A headless run plays scripted taps (and no bot) for --frames frames.
    const bool headlessTaps = o.headless && p.tapsGiven && !o.autoplay;
    // "--headless --taps S --frames 200" passes. "--headless --frames 200" does not, as there are
    // no taps to play, and adding --autoplay to the first makes it fail too, because the bot does
    // the tapping then.
    if ((p.framesGiven || p.tapsGiven) && o.screenshot.empty() && !headlessTaps) {
        error = std::string(p.framesGiven ? "--frames" : "--taps") +
                (o.headless ? " is for --screenshot, or for --headless with --taps and without --autoplay"
                            : " is for --screenshot or --headless, neither of which is given");
        return std::nullopt;
    }
    // When several of these were given, the message names the first in this order.
    if ((o.measure || o.sound || o.contrast) && o.screenshot.empty()) {
        error = std::string(o.measure ? "--measure" : o.sound ? "--sound" : "--contrast") +
                " is for --screenshot, which is not given";
        return std::nullopt;
    }
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot draws in a window and cannot go with --headless";
        return std::nullopt;
    }
    if (!CheckSimOptions(o, error)) return std::nullopt;
    if (o.speedGiven && o.replay.empty()) {
        error = "--speed is for --replay, which is not given";
        return std::nullopt;
    }
    // --screenshot is left out of this list, since a replay can be drawn into the picture.
    if (!o.replay.empty() && (o.autoplay || o.headless || o.sim || o.printScene)) {
        error = "--replay plays in the window or into --screenshot and cannot go with --autoplay, --headless, --sim or "
                "--print-scene";
        return std::nullopt;
    }
    if (!o.replayOut.empty() && (!o.autoplay || o.sim)) {
        error = "--replay-out is for the bot's runs: it needs --autoplay (and not --sim)";
        return std::nullopt;
    }
    // The last tap is the one tested. Frames count from 0, so with the default 120 the last is
    // 119: "S,L,R" puts its third tap at 60 + 30 * 2 = 120 and is refused, while --frames 121 lets
    // it through. The test for an empty list comes first, because size() - 1 would wrap round to a
    // huge index.
    if (!o.taps.empty() && TapFrame(o.taps.size() - 1) >= o.frames) {
        error = "--taps: tap " + std::to_string(o.taps.size()) + " would happen at frame " +
                std::to_string(TapFrame(o.taps.size() - 1)) + ", after the last of the " + std::to_string(o.frames) +
                " frames (--frames)";
        return std::nullopt;
    }
    return o;
}

}  // namespace brimlet
