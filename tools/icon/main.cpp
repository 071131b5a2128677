// brimlet_icon <size> <out.png>: paints the game's icon at `size` pixels a
// side with the art's own painter and writes it as a PNG. The build runs it
// for the desktop menu's icons; the browser build for its manifest's.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "art/AppIcon.h"
#include "tools/icon/Png.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brimlet_icon <size> <out.png>\n");
        return 2;
    }
    int size = 0;
    const char* end = argv[1] + std::strlen(argv[1]);
    const auto [ptr, ec] = std::from_chars(argv[1], end, size);
    if (ec != std::errc() || ptr != end || size < 8 || size > 2048) {
        std::fprintf(stderr, "brimlet_icon: size '%s' is not a whole number of pixels from 8 to 2048\n", argv[1]);
        return 2;
    }
    const auto picture = brimlet::art::AppIcon(size);
    const auto png = icon::EncodePng(picture->width, picture->height, picture->rgba);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "brimlet_icon: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
