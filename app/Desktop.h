// The hosts that draw: the desktop window (in the browser, the page), and
// the screenshot run that plays scripted taps and writes the last frame to a
// PNG. Each opens the window and renderer the same way and is a thin host of
// the frame driver (engine/FrameDriver.h), which runs their frames.
#pragma once

#include <functional>

#include "app/Options.h"

namespace engine {
class Engine;
struct FontFaces;
}  // namespace engine

namespace brimlet {

// Plays until the window is closed or the game quits. Returns the exit code
// (1 when no window can be opened). `lobbyShown` runs once, after the first
// frame of the lobby has been shown: work the lobby's first frame does not
// need waits for it rather than compete with the start.
int RunWindow(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
              const std::function<void()>& lobbyShown = {});

// Runs `options.frames` frames without a window with `options.taps` and no
// bot; with --print-scene prints the scene's tree as it then stands.
// Returns the exit code (1 when a tap's button is not shown).
int RunHeadlessTaps(engine::Engine& engine, const Options& options);

struct BotSettings;
struct Replay;

// Plays `replay` in the window at `options.speed` times normal speed, once
// the game has reached its lobby, and stops a moment after the run is
// banked; with `options.screenshot`, into the picture instead (after
// `options.frames` frames of the run when given, else at its end). Returns
// the exit code.
int RunReplay(engine::Engine& engine, const engine::FontFaces& faces, const Options& options, const Replay& replay);

// Runs `options.frames` frames of 1/60 s with `options.taps` (and the bot,
// with `options.autoplay`), draws the last frame and writes
// `options.screenshot`. Returns the exit code.
int RunScreenshot(engine::Engine& engine, const engine::FontFaces& faces, const Options& options,
                  const BotSettings& bot);

}  // namespace brimlet
