#pragma once
// Everything the board reads from a request, parsed and checked before any of
// it reaches the store: the JSON bodies, the bearer header, the query
// parameters, the encodings a browser accepts and the path of a site file.
// Each parser takes untrusted text of any size and shape and either fills its
// result or says in `why` what was wrong, for the 400 answer. None of them
// throws, allocates without bound or touches the disk, so they are fuzzed
// alone (fuzz/board.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// How many words of each kind the display-name list holds (content/Names.csv).
struct NameCounts {
    int adjectives = 0;
    int nouns = 0;
};

// A display name: an adjective and a noun, each an index into its kind's rows.
struct Name {
    int adjective = 0;
    int noun = 0;
};

// Reads content/Names.csv: the header `kind,ko,en`, then one word a line whose
// kind is `adj` or `noun`. Fails naming the line and field.
bool ParseNames(std::string_view csv, NameCounts& counts, std::string& why);

// `{"name":[adj,noun]}` with both indices inside `counts`.
bool ParseNameBody(std::string_view body, const NameCounts& counts, Name& name, std::string& why);

// `Bearer <player>.<secret>`: 16 and 32 lower-case hex digits.
struct Credentials {
    std::string player;
    std::string secret;
};
bool ParseBearer(std::string_view header, Credentials& credentials, std::string& why);

// Exactly `length` lower-case hex digits (player ids, secrets, run ids).
bool IsHex(std::string_view text, std::size_t length);

inline constexpr std::size_t kPlayerIdDigits = 16;
inline constexpr std::size_t kSecretDigits = 32;
inline constexpr std::size_t kRunIdDigits = 64;

enum class Period { All, Today };
// `all` or `today`; an absent parameter (empty text) is `all`.
bool ParsePeriod(std::string_view text, Period& period, std::string& why);
const char* PeriodName(Period period);

// A decimal count in [low, high]; an absent parameter (empty text) is
// `fallback`. `field` names the parameter in `why`.
bool ParseCount(std::string_view text, std::string_view field, int fallback, int low, int high, int& count,
                std::string& why);

// Which stored encodings a browser's Accept-Encoding lets us send; q=0 refuses
// one, `*` stands for any not named.
struct Encodings {
    bool brotli = false;
    bool gzip = false;
};
Encodings AcceptedEncodings(std::string_view header);

// The site file a request path names, relative to the site folder ("/" is
// index.html), or nothing when the path could leave the folder or is not a
// plain file name: `..` or `.` segments, backslashes, NUL or other control
// characters, a leading dot (hidden files), or more than 512 characters.
// (The server also resolves links and checks that the file stays inside.)
std::optional<std::string> SiteRelativePath(std::string_view path);

// The UTC day of a time in seconds since 1970, as YYYY-MM-DD.
std::string DayOf(std::int64_t unixSeconds);

}  // namespace board
