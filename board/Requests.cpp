/*
 * Turns untrusted request text (headers, a JSON body, query values, paths) and the CSV of names
 * into checked values. The functions share no state; the link between them is that ParseNames
 * counts the adjectives and nouns, and ParseNameBody holds a player's chosen indices against those
 * counts. Parsers that can refuse return false with a reason in why, and apart from ParseNames
 * they leave their output untouched then.
 */
#include "board/Requests.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <ctime>

namespace board {
namespace {

// Returns a view into the same text, so it lives no longer than that text. Removing '\r' lets CSV
// files with Windows line ends parse.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

// Counts the rows of each kind; the name columns are not looked at. The counts are cleared first
// and may be partly filled when it returns false.
bool ParseNames(std::string_view csv, NameCounts& counts, std::string& why) {
    counts = {};
    int line = 0;
    bool header = true;
    while (!csv.empty()) {
        std::size_t end = csv.find('\n');
        std::string_view row = csv.substr(0, end);
        // Without a newline this was the last row, and the emptied view ends the loop.
        csv = end == std::string_view::npos ? std::string_view{} : csv.substr(end + 1);
        ++line;
        // A UTF-8 byte order mark would otherwise stick to the first field, and "kind" would not
        // match.
        if (line == 1 && row.starts_with("\xEF\xBB\xBF")) row.remove_prefix(3);
        row = Trim(row);
        // Blank lines are skipped, even before the header, but still counted so that messages give
        // the real line number.
        if (row.empty()) continue;
        std::string_view kind = Trim(row.substr(0, row.find(',')));
        if (header) {
            if (kind != "kind") {
                why = "line " + std::to_string(line) + ": the first line is the header kind,ko,en";
                return false;
            }
            header = false;
            continue;
        }
        if (kind == "adj") {
            ++counts.adjectives;
        } else if (kind == "noun") {
            ++counts.nouns;
        } else {
            // The quoted field is cut to 40 bytes to keep the message short.
            why = "line " + std::to_string(line) + ", field kind: \"" + std::string(kind.substr(0, 40)) +
                  "\" is neither adj nor noun";
            return false;
        }
    }
    // Reached with header still set when the text was empty or had just blank lines.
    if (header) {
        why = "no header line kind,ko,en";
        return false;
    }
    if (counts.adjectives == 0 || counts.nouns == 0) {
        why = "it needs at least one adj and one noun";
        return false;
    }
    return true;
}

bool ParseNameBody(std::string_view body, const NameCounts& counts, Name& name, std::string& why) {
    // With exceptions off, malformed JSON gives a discarded value, tested below.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        why = "the body is not a JSON object";
        return false;
    }
    auto found = json.find("name");
    if (found == json.end() || !found->is_array() || found->size() != 2) {
        why = "name is not a pair [adjective, noun]";
        return false;
    }
    const nlohmann::json& adjective = (*found)[0];
    const nlohmann::json& noun = (*found)[1];
    // A number written as 1.0 is a float in JSON terms and is refused, even though its value is
    // whole.
    if (!adjective.is_number_integer() || !noun.is_number_integer()) {
        why = "name's indices are not whole numbers";
        return false;
    }
    // Compared as wide integers so that a huge or negative index cannot wrap.
    const std::int64_t a = adjective.is_number_unsigned() && adjective.get<std::uint64_t>() > INT64_MAX
                               ? INT64_MAX
                               : adjective.get<std::int64_t>();
    const std::int64_t n =
        noun.is_number_unsigned() && noun.get<std::uint64_t>() > INT64_MAX ? INT64_MAX : noun.get<std::int64_t>();
    // Indices start at 0: with 50 adjectives, 49 passes and 50 is refused. A clamped huge value
    // fails here as well.
    if (a < 0 || a >= counts.adjectives) {
        why = "name's adjective is out of range (0 to " + std::to_string(counts.adjectives - 1) + ")";
        return false;
    }
    if (n < 0 || n >= counts.nouns) {
        why = "name's noun is out of range (0 to " + std::to_string(counts.nouns - 1) + ")";
        return false;
    }
    name = {.adjective = static_cast<int>(a), .noun = static_cast<int>(n)};
    return true;
}

// Capitals are refused, so one id has one spelling and can be compared as plain text.
bool IsHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Checks the form alone; whether the secret belongs to the player is not decided here. The
// messages never repeat the header, so a secret does not end up in them.
bool ParseBearer(std::string_view header, Credentials& credentials, std::string& why) {
    constexpr std::string_view kScheme = "Bearer ";
    if (header.empty()) {
        why = "no Authorization header";
        return false;
    }
    if (!header.starts_with(kScheme)) {
        why = "Authorization is not Bearer <player>.<secret>";
        return false;
    }
    std::string_view token = Trim(header.substr(kScheme.size()));
    // Splits at the first dot. A second dot would fall into the secret part and fail the hex
    // check.
    std::size_t dot = token.find('.');
    if (dot == std::string_view::npos || !IsHex(token.substr(0, dot), kPlayerIdDigits) ||
        !IsHex(token.substr(dot + 1), kSecretDigits)) {
        why = "Authorization is not Bearer <player>.<secret>";
        return false;
    }
    credentials = {.player = std::string(token.substr(0, dot)), .secret = std::string(token.substr(dot + 1))};
    return true;
}

// A missing period means the all-time board. The words must match exactly, in lower case.
bool ParsePeriod(std::string_view text, Period& period, std::string& why) {
    if (text.empty() || text == "all") {
        period = Period::All;
        return true;
    }
    if (text == "today") {
        period = Period::Today;
        return true;
    }
    why = "period is all or today";
    return false;
}

const char* PeriodName(Period period) { return period == Period::All ? "all" : "today"; }

// Empty text gives the fallback, which is not held against low and high.
bool ParseCount(std::string_view text, std::string_view field, int fallback, int low, int high, int& count,
                std::string& why) {
    if (text.empty()) {
        count = fallback;
        return true;
    }
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too. With
    // a range of 1 to 100, "10x", "+5", "101" and a number too large for int are all refused.
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        why = std::string(field) + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    count = value;
    return true;
}

// Reads an Accept-Encoding list. For "gzip;q=0, *" gzip becomes 0 and any becomes 1, so brotli is
// accepted through the star while gzip stays refused. An empty header accepts neither.
Encodings AcceptedEncodings(std::string_view header) {
    // -1: not named; otherwise whether its q is above zero.
    int brotli = -1, gzip = -1, any = -1;
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view part = Trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        std::size_t semicolon = part.find(';');
        std::string name = Lower(Trim(part.substr(0, semicolon)));
        bool allowed = true;
        // Walks the parameters after the name. Those other than q leave the entry allowed.
        while (semicolon != std::string_view::npos) {
            part = part.substr(semicolon + 1);
            semicolon = part.find(';');
            std::string_view parameter = Trim(part.substr(0, semicolon));
            if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                // q=0, 0.0, 0.000: refused; anything else above zero is allowed.
                std::string_view q = parameter.substr(2);
                // Starts as refused, so a q without a digit from 1 to 9, even an empty one, counts
                // as zero.
                allowed = false;
                for (char c : q) {
                    if (c >= '1' && c <= '9') allowed = true;
                }
            }
        }
        // Other encodings have no slot and are ignored. When a name appears twice, the later entry
        // wins.
        int* slot = name == "br" ? &brotli : (name == "gzip" || name == "x-gzip") ? &gzip : name == "*" ? &any : nullptr;
        if (slot) *slot = allowed ? 1 : 0;
    }
    // An encoding's own entry goes before the star, which decides just for those not named.
    auto ok = [&](int named) { return named == -1 ? any == 1 : named == 1; };
    return {.brotli = ok(brotli), .gzip = ok(gzip)};
}

// Maps a request path to a relative file path, or nullopt when it is refused: "/a/b.css" gives
// "a/b.css", "/a/" gives "a/index.html". The result never starts with a slash.
std::optional<std::string> SiteRelativePath(std::string_view path) {
    if (path.size() > 512 || !path.starts_with('/')) return std::nullopt;
    std::string relative;
    std::string_view rest = path.substr(1);
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        bool last = slash == std::string_view::npos;
        if (segment.empty()) {
            // "/" and "/folder/" name the folder's index; "//" names nothing.
            if (!last) return std::nullopt;
            if (!relative.empty() || !rest.empty()) {
                relative += "index.html";
            }
            break;
        }
        // Refuses "." and "..", which could lead out of the folder, along with hidden files.
        if (segment.front() == '.') return std::nullopt;
        for (char c : segment) {
            // As a signed char, a byte of a UTF-8 name would be negative and fall below 0x20, so
            // it would be refused as a control character.
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return std::nullopt;
        }
        relative += segment;
        if (last) break;
        relative += '/';
        rest = rest.substr(slash + 1);
    }
    // For "/" the loop adds nothing, so the root's index is filled in here.
    if (relative.empty()) relative = "index.html";
    return relative;
}

// Days are in UTC: second 86399 is still 1970-01-01 and 86400 is 1970-01-02. The padded fields
// make text order the same as date order for four-digit years.
std::string DayOf(std::int64_t unixSeconds) {
    std::time_t time = static_cast<std::time_t>(unixSeconds);
    // gmtime_r fills the caller's struct, while gmtime would use one shared between threads.
    std::tm day{};
    gmtime_r(&time, &day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

}  // namespace board
