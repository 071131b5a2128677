// Which build of the game this is: the version (the package's too) and the
// commit it was built from, for --version, the man page and bug reports.
#pragma once

namespace brimlet {

const char* Version();      // "1.0.0"
const char* BuildCommit();  // "3f2a9c1d0b4e", "…-modified" for a tree with changes, "unknown" outside git

}  // namespace brimlet
