#include "app/Version.h"

namespace brimlet {

const char* Version() { return BRIMLET_VERSION; }

// The build writes the commit into this file each time it runs (cmake/Commit.cmake).
const char* BuildCommit() {
    return
#include BRIMLET_COMMIT_FILE
        ;
}

}  // namespace brimlet
