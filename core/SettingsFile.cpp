/*
 * Turns the text of a settings file into a complete Settings record, or into one TableProblem
 * saying where and why it stopped. ParseSettings walks the text line by line, looks the name up in
 * two field tables and writes the value through the matching member pointer. The first problem
 * ends the parse, so a partly filled record is never returned.
 */
#include "core/SettingsFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace brimlet {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// strtof needs a terminated string, hence the copy. The end pointer must reach the end of that
// copy, so "18.5x" is refused, and the isfinite test refuses "inf", "nan" and values too large for
// a float, such as 1e50.
std::optional<float> ParseFloat(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    const std::string copy(s);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct FloatField {
    const char* name;
    float Settings::*member;
};
struct ArrayField {
    const char* name;
    std::array<int32_t, 3> Settings::*member;
};

// The array size must equal the number of entries: one too few leaves a null name for
// ParseSettings to compare with a string. A name listed here is also required by the missing-field
// check.
constexpr std::array<FloatField, 7> kFloats{{
    {"BasicBalance", &Settings::BasicBalance},
    {"BasicArray", &Settings::BasicArray},
    {"DecreaseBalance", &Settings::DecreaseBalance},
    {"DecreaseArray", &Settings::DecreaseArray},
    {"RecoveryBalance", &Settings::RecoveryBalance},
    {"RecoveryArray", &Settings::RecoveryArray},
    {"ElapsedTime", &Settings::ElapsedTime},
}};
constexpr std::array<ArrayField, 6> kArrays{{
    {"MoneyPercents", &Settings::MoneyPercents},
    {"MoneyValues", &Settings::MoneyValues},
    {"MoneyProbability", &Settings::MoneyProbability},
    {"CoinPercents", &Settings::CoinPercents},
    {"CoinValues", &Settings::CoinValues},
    {"CoinProbability", &Settings::CoinProbability},
}};

}  // namespace

std::optional<Settings> ParseSettings(std::string_view text, std::string_view file, engine::TableProblem& error) {
    Settings s;
    std::map<std::string, int, std::less<>> seen;  // field -> line
    int line = 0;
    std::size_t pos = 0;
    auto fail = [&](int at, std::string field, std::string message) {
        error = engine::TableProblem{std::string(file), at, std::move(field), std::move(message)};
        return std::nullopt;
    };
    while (pos <= text.size()) {
        // Without a final line feed, find gives npos, min turns that into the text size, and pos
        // then passes the end and stops the loop.
        const std::size_t nl = std::min(text.find('\n', pos), text.size());
        const std::string_view raw = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++line;
        if (raw.empty() || raw.front() == '#') continue;
        const std::size_t eq = raw.find('=');
        if (eq == std::string_view::npos) return fail(line, "", "expected Name=value");
        const std::string name(Trim(raw.substr(0, eq)));
        const std::string_view value = Trim(raw.substr(eq + 1));
        // Tested before the value is read, so a repeated name is reported as such even when its
        // second value is malformed.
        if (seen.count(name)) {
            return fail(line, name, "given twice (first on line " + std::to_string(seen[name]) + ")");
        }
        bool known = false;
        for (const auto& f : kFloats) {
            if (name != f.name) continue;
            known = true;
            const auto v = ParseFloat(value);
            if (!v) return fail(line, name, "\"" + std::string(value) + "\" is not a number");
            s.*f.member = *v;
        }
        for (const auto& f : kArrays) {
            if (name != f.name) continue;
            known = true;
            std::array<int32_t, 3> values{};
            std::string_view rest = value;
            // For "50,30,20" the rest shrinks to "30,20", then "20", then nothing. "50,30" fails
            // in the second pass for want of a comma, and "1,2,3,4" leaves "4" for the check
            // below.
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t comma = rest.find(',');
                const auto v = engine::ParseTableInteger(rest.substr(0, comma));
                if (!v) return fail(line, name, "expected three whole numbers separated by commas");
                values[k] = *v;
                if (k < 2 && comma == std::string_view::npos) {
                    return fail(line, name, "expected three whole numbers separated by commas");
                }
                rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
            if (!Trim(rest).empty()) return fail(line, name, "expected three whole numbers, found more");
            s.*f.member = values;
        }
        if (!known) return fail(line, name, "not a field of the tuning record");
        seen[name] = line;
    }
    for (const auto& f : kFloats) {
        if (!seen.count(f.name)) return fail(0, f.name, "missing");
    }
    for (const auto& f : kArrays) {
        if (!seen.count(f.name)) return fail(0, f.name, "missing");
    }
    return s;
}

}  // namespace brimlet
