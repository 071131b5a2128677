// The content harnesses' shared part: the game's real content with one file
// replaced by the input, put through the start-up check; content that
// passes is then read by the game's own loaders, which trust it.
#pragma once

#include "FuzzInput.h"
#include "app/ContentCheck.h"
#include "core/GameDef.h"
#include "course/Patterns.h"
#include "engine/Resources.h"

#include <initializer_list>
#include <vector>

namespace brimlet::fuzz {

// The real content, read once into memory, so each input costs no file reads.
inline engine::Resources& RealContent() {
    static engine::Resources* resources = [] {
        auto* r = new engine::Resources();
        engine::Resources disk;
        disk.AddRoot(BRIMLET_CONTENT_DIR);
        for (const std::string& path : {std::string("Settings"), std::string("Localization"),
                                        std::string("Upgrade_Bal_Total"), std::string("Upgrade_Bal_Recover"),
                                        std::string("Upgrade_Bal_Gold_Gain")}) {
            r->Put(path, disk.LoadText(path).value_or(""));
        }
        for (int i = 1; i <= GameDef::PATTERN_MAX; ++i) {
            r->Put(Patterns::FileName(i), disk.LoadText(Patterns::FileName(i)).value_or(""));
        }
        return r;
    }();
    return *resources;
}

// Whether the real content with `files` (resource paths) replaced by `text`
// passes the start-up check.
inline bool CheckWith(std::initializer_list<std::string> files, std::string_view text) {
    engine::Resources& resources = RealContent();
    std::vector<std::string> kept;
    for (const std::string& file : files) {
        kept.push_back(*resources.LoadText(file));
        resources.Put(file, std::string(text));
    }
    const bool ok = CheckContent(resources).Ok();
    std::size_t i = 0;
    for (const std::string& file : files) resources.Put(file, kept[i++]);
    return ok;
}

}  // namespace brimlet::fuzz
