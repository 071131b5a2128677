// brimlet_glyphs <out.sdf> [<regular.ttf> <bold.ttf>]: rasterises the glyphs
// every atlas starts with (engine/Font.h: AddAsciiGlyphs) and writes them as
// a glyph field file, so the game starts without making distance fields. The
// faces are the game's own choice of font files (engine::LoadFontFaces),
// or the two files given. The game takes the file only for the very font
// files it was made from; with no font at hand the file names no face and
// the game makes its glyphs itself, as it does without the file.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Font.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: brimlet_glyphs <out.sdf> [<regular.ttf> <bold.ttf>]\n");
        return 2;
    }
    std::string error;
    engine::FontFaces faces;
    if (argc == 4) {
        faces.regular = engine::Font::Load(argv[2], error);
        if (faces.regular) faces.bold = engine::Font::Load(argv[3], error);
        if (!faces.regular || !faces.bold) {
            std::fprintf(stderr, "brimlet_glyphs: %s\n", error.c_str());
            return 1;
        }
    } else {
        faces = engine::LoadFontFaces(error);
        if (!faces.regular) std::fprintf(stderr, "brimlet_glyphs: %s; the file names no face\n", error.c_str());
    }
    engine::GlyphAtlas atlas;  // the size every atlas starts at
    engine::AddAsciiGlyphs(atlas, faces);
    std::vector<const engine::Font*> named;
    for (const engine::Font* face : {faces.regular.get(), faces.bold.get()}) {
        if (face) named.push_back(face);
    }
    const std::vector<uint8_t> file = atlas.Save(named);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "brimlet_glyphs: %s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
