// The floor of the start-up figure: the least a game can do to put a frame
// on the screen. It opens the same window as the game (the same size,
// context, multisampling and swap interval, through the same window code),
// clears it, shows that one frame and exits. scripts/startup times it beside
// the game, so the game's start is read as a ratio to what any program pays
// for a window on this machine.
//
// It answers the timer the way the game does (BRIMLET_STARTUP_FD, a pipe):
// "frame" and "lobby", both after its only frame.
#include <GLES3/gl3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/gl/Window.h"

int main() {
    engine::gl::WindowConfig config;  // the game's defaults: 450 x 800, vsync
    config.title = "Brimlet";
    config.samples = 0;  // as the game opens it: it multisamples in a framebuffer of its own
    std::string error;
    auto window = engine::gl::Window::Open(config, error);
    if (!window) {
        std::fprintf(stderr, "brimlet_startup_floor: %s\n", error.c_str());
        return 1;
    }
    window->Poll();
    const engine::Vector2 size = window->FramebufferSize();
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glClearColor(0.55f, 0.75f, 0.95f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->SwapBuffers();
    if (const char* fd = std::getenv("BRIMLET_STARTUP_FD"); fd && *fd) {
        const char* lines = "frame\nlobby\n";
        if (::write(std::atoi(fd), lines, std::strlen(lines)) < 0) {
            std::fprintf(stderr, "brimlet_startup_floor: BRIMLET_STARTUP_FD: write failed\n");
            return 1;
        }
    }
    return 0;
}
