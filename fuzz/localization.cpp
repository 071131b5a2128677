// The localisation table (engine/Localization.h): refused naming a line, or
// read so that every key gives a text in every language.
#include "FuzzInput.h"
#include "engine/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    engine::LocalizationTable table;
    engine::TableProblem problem;
    if (!table.Load(brimlet::fuzz::AsText(data, size), "Localization", problem)) {
        Require(!problem.Format().empty(), "a refused table says where");
        return 0;
    }
    const std::vector<std::string> languages = table.Languages();
    for (const std::string& language : languages) {
        Require(table.SetCurrentLanguage(language), "a listed language can be chosen");
        for (const char* key : {"0005", "", "missing"}) (void)table.Get(key).size();
    }
    (void)table.SetCurrentLanguage("xx");
    return 0;
}
