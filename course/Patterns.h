// The pattern sequencer of one pattern file.
//
// Consecutive lines with the same `array` form a group that takes over the
// course from tile number `array` on; every tile laid while a group is current
// draws one of its patterns, weighted by `percent`. When the file runs out, its
// last group is copied 30 tiles further on, again and again, for as long as
// the run lasts; the copies stay for later runs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/Pattern.h"

namespace engine {
class Random;
class Resources;
}  // namespace engine

namespace brimlet {

class Patterns {
public:
    // Loads the file now; a missing or unreadable file gives an empty list
    // (start-up has checked the content before this runs).
    Patterns(const engine::Resources& resources, engine::Random& random, std::string_view fileName);
    // From already parsed patterns (tests, tools).
    Patterns(std::vector<Pattern> list, engine::Random& random);

    // The resource name of pattern file `number` (1 to GameDef::PATTERN_MAX), "Stage/Pattern_01" and on.
    static std::string FileName(int32_t number);

    // Parses a pattern file's text by the table rules (header line skipped,
    // the piece after the last line feed ignored); nullopt if a line is not
    // seven integers.
    static std::optional<std::vector<Pattern>> LoadPatterns(std::string_view text);

    // Ready for a new run.
    void Init();
    // The pattern of the tile with 0-based course index `tileIndex`; called
    // once per new tile, in course order.
    const Pattern& GetPattern(int32_t tileIndex);

    bool Empty() const { return m_list.empty(); }
    std::size_t Size() const { return m_list.size(); }
    const Pattern& At(std::size_t i) const { return m_list[i]; }

private:
    void CreatePattern();

    // Deque: tiles keep references to patterns while repetition appends.
    std::deque<Pattern> m_list;
    std::vector<const Pattern*> m_group;
    int32_t m_index = 0;
    int64_t m_total = 0;  // the current group's weights
    engine::Random* m_random;
};

}  // namespace brimlet
