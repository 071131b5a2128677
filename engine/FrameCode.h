// The code of a frame, kept together.
//
// Between two steps of the game the drawing, the sound and whatever else the
// device runs push the game's code out of the caches, and a step that then
// fetches its code line by line waits on each in turn: on a phone, or a
// desktop under load, that wait is most of a step. So the functions a step
// runs in every frame of a run are marked ENGINE_FRAME_CODE: they sit side by
// side in one section of the program, and the step asks for all of it at
// once before it starts (PrefetchFrameCode), the lines arriving together.
//
// Mark only what runs every frame; a function that runs now and then costs
// every frame its lines. Where the build has no such sections (the browser's
// WebAssembly), the mark is nothing and the prefetch does nothing.
#pragma once

#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define ENGINE_FRAME_CODE __attribute__((section("engine_frame_code")))
#define ENGINE_HAS_FRAME_CODE 1
#else
#define ENGINE_FRAME_CODE
#define ENGINE_HAS_FRAME_CODE 0
#endif

namespace engine {

// Asks for every line of the marked code, not waiting for any.
void PrefetchFrameCode();
// How many bytes are marked (0 where the build cannot mark).
unsigned long FrameCodeBytes();

}  // namespace engine
