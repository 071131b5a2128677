// Start-up check of the game's content: the five pattern files, the three
// upgrade tables and the tuning record. The game's own loaders read these by
// the table rules and trust them; this check makes sure they can, and names
// the file, line and field of the first thing that is wrong.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Resources;
}

namespace brimlet {

struct ContentReport {
    std::string error;  // empty when the content is fine
    std::vector<std::string> warnings;
    std::vector<std::string> lint;  // design findings on content that loads fine (app/ContentLint.h)
    bool Ok() const { return error.empty(); }
};

ContentReport CheckContent(const engine::Resources& resources);

}  // namespace brimlet
