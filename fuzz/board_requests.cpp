// The board service's request parsers (board/Requests.h), each given the same
// input: a name body, an Authorization header, a count, a period, an
// Accept-Encoding header, a site path and a name list. Whatever a parser
// accepts must hold what the service then relies on: indices in range, ids of
// hex digits, counts in their bounds, and a site path that cannot leave the
// site's folder.
#include "FuzzInput.h"
#include "board/Requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    const std::string_view text = brimlet::fuzz::AsText(data, size);
    std::string why;

    const board::NameCounts counts{.adjectives = 40, .nouns = 30};
    board::Name name;
    if (board::ParseNameBody(text, counts, name, why)) {
        Require(name.adjective >= 0 && name.adjective < counts.adjectives && name.noun >= 0 &&
                    name.noun < counts.nouns,
                "an accepted name is inside the word lists");
    } else {
        Require(!why.empty(), "a refused name says why");
    }

    board::Credentials credentials;
    if (board::ParseBearer(text, credentials, why)) {
        Require(board::IsHex(credentials.player, board::kPlayerIdDigits) &&
                    board::IsHex(credentials.secret, board::kSecretDigits),
                "accepted credentials are hex of the right lengths");
    }

    int count = 0;
    if (board::ParseCount(text, "top", 10, 1, 100, count, why)) {
        Require(count >= 1 && count <= 100, "an accepted count is in its bounds");
    }
    board::Period period;
    if (board::ParsePeriod(text, period, why)) Require(text.empty() || text == "all" || text == "today", "a period");

    board::AcceptedEncodings(text);

    if (std::optional<std::string> relative = board::SiteRelativePath(text)) {
        Require(!relative->empty() && relative->front() != '/', "a site path is relative");
        Require(relative->find('\0') == std::string::npos && relative->find('\\') == std::string::npos,
                "a site path has no NUL or backslash");
        std::string_view rest = *relative;
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string_view segment = rest.substr(0, slash);
            Require(!segment.empty() && segment.front() != '.', "no empty, dot or dot-dot segment");
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
    }

    board::NameCounts listed;
    if (board::ParseNames(text, listed, why)) {
        Require(listed.adjectives > 0 && listed.nouns > 0, "an accepted list has both kinds");
    } else {
        Require(!why.empty(), "a refused list says why");
    }
    return 0;
}
