// The floor of the start-up figure: the least a game can do to put a frame
// on the screen. It opens the same window as the game (the same size,
// context, multisampling and swap interval, through the same window code),
// clears it, shows that one frame and exits. scripts/startup times it beside
// the game, so the game's start is read as a ratio to what any program pays
// for a window on this machine.
//
// With --draw it is the least a game that draws pictures can do: its one
// frame is a picture drawn with one linked program (a texture, blended over
// the clear colour). On software GL that is what makes the driver bring in
// its shader compiler and its buffers, which every game pays and a bare
// clear does not; scripts/startup weighs the game's memory against both.
//
// It answers the timer the way the game does (BRIMLET_STARTUP_FD, a pipe):
// "frame" and "lobby", both after its only frame.
#include <GLES3/gl3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gl/Window.h"

namespace {

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A 512 x 512 picture drawn over the whole frame with one program.
bool DrawPicture() {
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, R"(#version 300 es
        layout(location = 0) in vec2 a_position;
        out vec2 v_uv;
        void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); })"));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, R"(#version 300 es
        precision mediump float;
        uniform sampler2D u_picture;
        in vec2 v_uv;
        out vec4 o_color;
        void main() { o_color = texture(u_picture, v_uv); })"));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    constexpr int kSide = 512;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kSide * kSide) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const auto at = static_cast<unsigned>(i / 4);
        pixels[i] = static_cast<unsigned char>(at % kSide / 2);
        pixels[i + 1] = static_cast<unsigned char>(at / kSide / 2);
        pixels[i + 2] = 200;
        pixels[i + 3] = 160;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0, vertices = 0;
    glGenVertexArrays(1, &vertices);
    glBindVertexArray(vertices);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_picture"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    const bool draw = argc == 2 && std::strcmp(argv[1], "--draw") == 0;
    if (argc > 1 && !draw) {
        std::fprintf(stderr, "brimlet_startup_floor: \"%s\": the only option is --draw\n", argv[1]);
        return 2;
    }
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
    if (draw && !DrawPicture()) {
        std::fprintf(stderr, "brimlet_startup_floor: --draw: the picture could not be drawn\n");
        return 1;
    }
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
