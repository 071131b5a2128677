// The board service's answers (shell/BoardJson.h) and the display names'
// word list (shell/DisplayNames.h): each is refused or read; a string the
// reader took, quoted again, reads back the same.
#include "FuzzInput.h"
#include "shell/BoardJson.h"
#include "shell/DisplayNames.h"

namespace {

void CheckStrings(const brimlet::JsonValue& v) {
    using brimlet::fuzz::Require;
    if (v.IsString()) {
        brimlet::JsonValue again;
        Require(brimlet::ParseJson(brimlet::JsonQuote(v.text), again) && again.text == v.text,
                "a string read and quoted reads the same");
    }
    for (const auto& item : v.items) CheckStrings(item);
    for (const auto& field : v.values) CheckStrings(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    const std::string_view text = brimlet::fuzz::AsText(data, size);
    brimlet::JsonValue value;
    if (brimlet::ParseJson(text, value)) CheckStrings(value);
    engine::TableProblem problem;
    if (auto names = brimlet::ParseDisplayNames(text, "Names", problem)) {
        Require(!names->adjectives.empty() && !names->nouns.empty(), "a list that reads has both kinds of words");
        const brimlet::NameIndices drawn = names->Draw(size * 2654435761u);
        Require(names->Valid(drawn), "a drawn name is in range");
    } else {
        Require(!problem.message.empty(), "a refused list says why");
    }
    return 0;
}
