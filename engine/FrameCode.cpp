#include "engine/FrameCode.h"

#if ENGINE_HAS_FRAME_CODE
// The linker names the ends of a section whose name is an identifier. Weak:
// a program that links no marked code has no such section.
extern "C" const char __start_engine_frame_code[] __attribute__((weak));
extern "C" const char __stop_engine_frame_code[] __attribute__((weak));
#endif

namespace engine {

void PrefetchFrameCode() {
#if ENGINE_HAS_FRAME_CODE
    const char* from = __start_engine_frame_code;
    const char* to = __stop_engine_frame_code;
    if (!from || !to) return;
    for (const char* line = from; line < to; line += 64) __builtin_prefetch(line, 0, 3);
#endif
}

unsigned long FrameCodeBytes() {
#if ENGINE_HAS_FRAME_CODE
    if (__start_engine_frame_code && __stop_engine_frame_code) {
        return static_cast<unsigned long>(__stop_engine_frame_code - __start_engine_frame_code);
    }
#endif
    return 0;
}

}  // namespace engine
