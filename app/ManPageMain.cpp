// brimlet_manpage <out.6> [date]: writes the man page the package installs.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/ManPage.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: brimlet_manpage <out.6> [YYYY-MM-DD]\n");
        return 2;
    }
    const std::string page = brimlet::ManPage(argc == 3 ? argv[2] : "2026-12-24");
    std::ofstream out(argv[1], std::ios::trunc);
    out << page;
    // Closing first flushes what is still buffered, so the check below sees a failed write, such
    // as on a full disk, as well as a file that did not open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "brimlet_manpage: %s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
