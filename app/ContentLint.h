// Design lint of the courses, run after the content check has passed: what
// loads fine but plays badly. Warnings for what a designer should look at,
// an error only where a course is plainly unplayable.
//
//  - a group that lays switch tiles and count tiles: a switch can land just
//    before a count about to slide, and the tile then reads two ways at once;
//  - a tile kind whose first appearance lies beyond where a slow player's runs
//    usually end (LintLimits::slowMedianFall), so most players never meet it;
//  - a weight that never draws (0, or too small for the group's length);
//  - a group (not the last, which repeats) whose drain outruns the top-ups for
//    so many tiles that a full gauge cannot carry even a fast player through
//    at the highest levels: an error; at level 0 for a steady player: a warning.
#pragma once

#include <string>
#include <vector>

#include "app/ContentCheck.h"

namespace engine {
class Resources;
}

namespace brimlet {

struct LintLimits {
    // Course index where half of the "new" persona's runs have ended, from
    // `brimlet --sim --persona new --runs 1000` (docs/balance.md).
    int slowMedianFall = 62;
    float fastStand = 0.20f;    // seconds a fast player stands per tile
    float steadyStand = 0.42f;  // seconds a steady (casual) player stands per tile
    double minDraws = 0.05;     // expected draws in a group below which a weight counts as never drawing
};

// Adds the lint's findings to `report.lint`, and sets `report.error` when a course is unplayable.
// Expects content that CheckContent has passed.
void LintContent(const engine::Resources& resources, ContentReport& report, const LintLimits& limits = {});

}  // namespace brimlet
