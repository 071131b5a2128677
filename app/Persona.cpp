/*
 * Turns named text values into bot settings and back. One table of numeric fields, each with its
 * range and a way to reach its member, serves both directions: SetPersonaField checks and stores
 * through it, DescribePersona prints through it. Lines of a settings file and the built-in
 * personas all pass through SetPersonaField, so they obey the same names and ranges. The shop and
 * read_shown fields are not plain numbers, so both functions handle them by hand, outside the
 * table.
 */
#include "app/Persona.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace brimlet {

namespace {

// One numeric setting, with the inclusive range it accepts. ref returns a reference into the
// settings it is given, so one entry both reads and writes, and the reference lasts only as long
// as those settings.
struct FloatField {
    std::string name;
    float lo, hi;
    std::function<float&(BotSettings&)> ref;
};

// Builds the table afresh on each call: the fixed fields first, then an error and a hesitate field
// for each tile kind, such as error.glass. A row added here can at once be set, loaded and
// described.
std::vector<FloatField> FloatFields() {
    std::vector<FloatField> f{
        {"reaction", 0.05f, 5.0f, [](BotSettings& s) -> float& { return s.reaction; }},
        {"reaction_spread", 0.0f, 0.95f, [](BotSettings& s) -> float& { return s.reactionSpread; }},
        {"reaction_sigma", 0.0f, 2.0f, [](BotSettings& s) -> float& { return s.reactionSigma; }},
        {"error", 0.0f, 1.0f, [](BotSettings& s) -> float& { return s.errorRate; }},
        {"hesitate", 0.0f, 1.0f, [](BotSettings& s) -> float& { return s.hesitateRate; }},
        {"tap_ahead", 0.0f, 1.0f, [](BotSettings& s) -> float& { return s.tapAhead; }},
        {"tap_ahead_at", 0.0f, 1.0f, [](BotSettings& s) -> float& { return s.tapAheadAt; }},
        {"reread", 0.0f, 1.0f, [](BotSettings& s) -> float& { return s.reread; }},
        {"continue", 0.0f, 1.0f, [](BotSettings& s) -> float& { return s.continueRate; }},
        {"give_up", 0.0f, 3000.0f, [](BotSettings& s) -> float& { return s.giveUpAfter; }},
    };
    for (std::size_t k = 0; k < kTileKinds; ++k) {
        const std::string kind = TileKindName(static_cast<TileKind>(k));
        // k is captured by value because the lambda is called after the loop has ended.
        f.push_back({"error." + kind, 0.0f, 1.0f, [k](BotSettings& s) -> float& { return s.kindError[k]; }});
        f.push_back({"hesitate." + kind, 0.0f, 1.0f, [k](BotSettings& s) -> float& { return s.kindHesitate[k]; }});
    }
    return f;
}

// Strips both ends and leaves inner blanks alone. The carriage return counts as blank because
// files are read in binary, so a line ending in CR LF still carries its CR after getline.
std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Starts from default BotSettings, so a field that a persona does not list keeps its default
// there.
BotSettings With(std::initializer_list<std::pair<const char*, const char*>> fields) {
    BotSettings s;
    std::string error;
    for (const auto& [name, value] : fields) {
        if (!SetPersonaField(s, name, value, error)) std::abort();  // a typo in the table below
    }
    return s;
}

}  // namespace

// Names match exactly, including case. The settings change only when the value is accepted.
bool SetPersonaField(BotSettings& s, const std::string& field, const std::string& value, std::string& error) {
    if (field == "shop") {
        const auto p = ParseShopPolicy(value);
        if (!p) {
            error = "shop takes none, cheapest, balance or gauge, not \"" + value + "\"";
            return false;
        }
        s.shop = *p;
        return true;
    }
    if (field == "read_shown") {
        if (value != "0" && value != "1") {
            error = "read_shown takes 0 or 1, not \"" + value + "\"";
            return false;
        }
        s.readShown = value == "1";
        return true;
    }
    for (const FloatField& f : FloatFields()) {
        if (field != f.name) continue;
        char* end = nullptr;
        const float v = value.empty() ? NAN : std::strtof(value.c_str(), &end);
        // The whole text must be one finite number in range: "0.3x" stops strtof early, and "nan"
        // and "inf" fail isfinite. For error, "1" passes and "1.5" does not. The empty test comes
        // first because end is still null then.
        if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(v) || v < f.lo || v > f.hi) {
            std::ostringstream why;
            why << field << " takes a number from " << f.lo << " to " << f.hi << ", not \"" << value << "\"";
            error = why.str();
            return false;
        }
        f.ref(s) = v;
        return true;
    }
    error = "unknown field \"" + field + "\"";
    return false;
}

bool ApplyPersonaText(BotSettings& s, const std::string& text, const std::string& fileName, std::string& error) {
    std::istringstream in(text);
    std::string line;
    BotSettings out = s;
    // Skipped lines are counted too, since continue still runs the increment, so the number in an
    // error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Splits at the first '='. A # further along a line is part of the value, so "reaction=0.5
        // # slow" is refused. When a field appears twice, the later line wins.
        const std::size_t eq = t.find('=');
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        if (eq == std::string::npos) {
            error = where + "\"" + t + "\" is not name=value";
            return false;
        }
        const std::string field = Trim(t.substr(0, eq));
        std::string why;
        if (!SetPersonaField(out, field, Trim(t.substr(eq + 1)), why)) {
            error = where + "field \"" + field + "\": " + why;
            return false;
        }
    }
    s = out;  // all or nothing
    return true;
}

bool LoadPersonaFile(BotSettings& s, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file gives empty text, which succeeds and leaves the settings as they were.
    text << in.rdbuf();
    return ApplyPersonaText(s, text.str(), path, error);
}

std::string DescribePersona(const BotSettings& s) {
    std::ostringstream out;
    // ref needs settings it may modify, so the fields are read from a copy.
    BotSettings copy = s;
    for (const FloatField& f : FloatFields()) out << f.name << "=" << f.ref(copy) << "\n";
    out << "read_shown=" << (s.readShown ? 1 : 0) << "\n";
    out << "shop=" << ShopPolicyName(s.shop) << "\n";
    return out.str();
}

// Built once, on the first call; the returned reference stays valid from then on.
const std::vector<Persona>& BuiltInPersonas() {
    // Figures from watching people play: a first-timer is slow, reads every
    // new kind of tile badly and seldom rereads; an expert rereads every
    // time; "perfect" never errs and only shows what the gauge allows.
    static const std::vector<Persona> personas{
        {"new", With({{"reaction", "0.55"}, {"reaction_sigma", "0.35"}, {"error", "0.004"}, {"hesitate", "0.03"},
                      {"error.hidden", "0.12"}, {"error.glass", "0.03"}, {"error.decoy", "0.10"},
                      {"error.switch", "0.08"}, {"error.slide", "0.10"}, {"error.count", "0.03"},
                      {"error.longhop", "0.03"}, {"hesitate.hidden", "0.30"}, {"hesitate.decoy", "0.30"},
                      {"hesitate.switch", "0.25"}, {"hesitate.slide", "0.30"}, {"hesitate.count", "0.10"},
                      {"hesitate.longhop", "0.10"}, {"reread", "0.3"}, {"read_shown", "1"}, {"continue", "0.5"},
                      {"shop", "cheapest"}})},
        {"casual", With({{"reaction", "0.42"}, {"reaction_sigma", "0.25"}, {"error", "0.002"}, {"hesitate", "0.02"},
                         {"error.hidden", "0.05"}, {"error.glass", "0.02"}, {"error.decoy", "0.04"},
                         {"error.switch", "0.03"}, {"error.slide", "0.04"}, {"error.count", "0.01"},
                         {"error.longhop", "0.01"}, {"hesitate.hidden", "0.15"}, {"hesitate.decoy", "0.15"},
                         {"hesitate.switch", "0.10"}, {"hesitate.slide", "0.15"}, {"hesitate.count", "0.05"},
                         {"hesitate.longhop", "0.05"}, {"reread", "0.7"},
                         {"read_shown", "1"}, {"continue", "0.3"}, {"shop", "balance"}})},
        {"expert", With({{"reaction", "0.30"}, {"reaction_sigma", "0.15"}, {"error", "0.001"}, {"hesitate", "0.01"},
                         {"error.hidden", "0.015"}, {"error.glass", "0.005"}, {"error.decoy", "0.01"},
                         {"error.switch", "0.01"}, {"error.slide", "0.01"}, {"error.count", "0.003"},
                         {"hesitate.hidden", "0.05"}, {"hesitate.decoy", "0.05"}, {"hesitate.switch", "0.04"},
                         {"hesitate.slide", "0.05"}, {"reread", "1"}, {"read_shown", "1"},
                         {"continue", "0.2"}, {"shop", "gauge"}})},
        {"perfect", With({{"reaction", "0.25"}, {"reaction_spread", "0"}, {"error", "0"}, {"hesitate", "0"},
                          {"reread", "1"}, {"continue", "1"}, {"shop", "gauge"}})},
    };
    return personas;
}

// Returns a copy, so a caller can adjust its settings without touching the shared table.
std::optional<Persona> FindPersona(const std::string& name) {
    for (const Persona& p : BuiltInPersonas()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

}  // namespace brimlet
