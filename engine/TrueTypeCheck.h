// The check a TrueType file passes before the rasteriser sees it.
//
// stb_truetype reads a font the way a well-made one is laid out: it follows
// every offset, count and length inside the tables without asking whether
// they stay inside the file, recurses into composite glyphs without a
// limit, and asserts on formats it does not know. A damaged or hostile file
// would make it read past the end of the bytes, run out of stack, or stop
// the game. So before a font is handed to it, this check walks every part
// that the game's use of it reaches (the table directory, head, maxp, hhea,
// hmtx, the cmap subtable it will use, loca, every glyph in glyf and the
// kern table) and refuses the file, naming the table and what is wrong,
// unless each read stays inside its table and each composite glyph ends.
// What stb_truetype reads besides (GPOS pair adjustments, CFF outlines) the
// game does not use: a CFF font is refused, and Font never asks for GPOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

struct TrueTypeLayout {
    std::size_t start = 0;  // where the font starts (past a collection header)
    std::size_t kern = 0;   // the kern table's first pair list, 0 when there is none to use
    uint32_t kernPairs = 0;
    int numGlyphs = 0;
};

// Limits that no real interface font comes near; past them a glyph is taken
// for damage (or an attempt to make drawing it take minutes).
inline constexpr int kMaxGlyphPoints = 8192;      // outline points of one glyph, components included
inline constexpr int kMaxComponentDepth = 8;      // composite glyphs inside composite glyphs

// Checks the first font of `data`; on failure returns false and says what is
// wrong in `why` (e.g. "cmap: subtable of format 4 runs past the table").
// `outlines` false leaves out the walk over every glyph's outline (by far
// the costliest part), for bytes known to have passed it before
// (FontVerdicts in engine/Font.h); everything else is checked all the same.
bool CheckTrueType(const unsigned char* data, std::size_t size, TrueTypeLayout& layout, std::string& why,
                   bool outlines = true);

}  // namespace engine
