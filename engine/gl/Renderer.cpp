#include "engine/gl/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

#include "engine/DrawList.h"
#include "engine/Font.h"
#include "engine/FrameBuilder.h"
#include "engine/Render.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace engine::gl {

namespace {

// --- Shaders ---------------------------------------------------------------

// Colours leave every shader with premultiplied alpha (blending ONE,
// ONE_MINUS_SRC_ALPHA): textures are premultiplied when uploaded, so their
// filtered edges never darken.

// The sky behind everything, and what fog fades into: a gradient up the
// screen from the horizon colour at the bottom to the top colour. Fog uses
// the same gradient at the fragment's height, so the far course melts into
// exactly the sky behind it.
constexpr const char* kSkyFunction = R"(
uniform vec3 u_skyTop;
uniform vec3 u_skyHorizon;
uniform float u_viewHeight;
vec3 SkyAt(float fragY) {
    float t = clamp(fragY / u_viewHeight, 0.0, 1.0);
    return mix(u_skyHorizon, u_skyTop, t * t * (3.0 - 2.0 * t) * 0.85 + t * 0.15);
}
)";

// What every program's vertices hand its fragments. The two programs (the
// meshes', the quads' and sky's) share them, every one written and every
// component read (each fragment shader adds Unread(), which is zero, to its
// colour; each vertex shader writes what it does not need from its own
// inputs, no two the same, so the linker keeps them all apart): a software
// rasteriser then builds one triangle set-up for every draw instead of one
// for each program, each compiled anew at every start. The mesh's colour is
// its face's (flat), the quads' blends across the quad.
constexpr const char* kVaryings[] = {
    "$ vec3 v_world;\n",       // the mesh's point in the world; a quad's position
    "flat $ vec3 v_normal;\n", // a triangle's face is on its last vertex
    "flat $ vec4 v_face;\n",   // the mesh's colour
    "$ vec4 v_color;\n",       // a quad's colour
    "$ vec2 v_uv;\n",
    "$ float v_glyph;\n",      // a quad of text
};

std::string Varyings(const char* direction) {
    std::string out;
    for (const char* line : kVaryings) {
        const std::string text = line;
        const std::size_t at = text.find('$');
        out += text.substr(0, at) + direction + text.substr(at + 1);
    }
    return out;
}

constexpr const char* kUnreadFunction = R"(
uniform float u_none;  // never set: zero, as every uniform starts
float Unread() {
    return u_none * (v_world.x + v_world.y + v_world.z + v_normal.x + v_normal.y + v_normal.z + v_face.x +
                     v_face.y + v_face.z + v_face.w + v_color.x + v_color.y + v_color.z + v_color.w + v_uv.x +
                     v_uv.y + v_glyph + gl_FragCoord.y);
}
)";

constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
// Each drawn copy of the mesh (instance): its placement, the placement's
// normal matrix, its colour and the rectangle of the picture it reads.
layout(location = 4) in mat4 i_model;
layout(location = 8) in mat3 i_normalMatrix;
layout(location = 11) in vec4 i_color;
layout(location = 12) in vec4 i_uvRect;  // offset, scale
uniform mat4 u_viewProjection;
uniform bool u_lying;    // a picture lying on a surface (below)
uniform vec2 u_viewport; // pixels
uniform float u_depthUnit; // polygon offset's unit of depth, in window depth [0, 1]
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = i_normalMatrix * a_normal;
    v_face = a_color * i_color;
    v_uv = i_uvRect.xy + a_uv * i_uvRect.zw;
    v_color = a_color + 1.0;
    v_glyph = a_uv.x + 2.0;
    gl_Position = u_viewProjection * world;
    if (u_lying) {
        // Pulled a hair towards the camera, as glPolygonOffset(-1, -2) would
        // pull it, so that it wins the depth test against the surface it
        // lies on: by its depth's steepest slope in window pixels and two
        // units of depth. Done here, the draw sets up its triangles as every
        // other draw does. The picture's plane in clip space is the one
        // through its centre and along its two sides; its depth's slopes
        // come from that plane's coefficients.
        mat4 m = u_viewProjection * i_model;
        vec4 x = m[0], y = m[1], o = m[3];
        float a = abs(dot(x.yzw, cross(y.yzw, o.yzw)));
        float b = abs(dot(x.xzw, cross(y.xzw, o.xzw)));
        float c = abs(dot(x.xyw, cross(y.xyw, o.xyw)));
        float slope = c > 0.0 ? max(a / u_viewport.x, b / u_viewport.y) / c : 1e30;
        float offset = -slope - 2.0 * u_depthUnit;
        // In window depth [0, 1]; clip depth runs twice as far. Never past
        // the near plane, where the offset depth would have been clamped.
        float z = gl_Position.z + 2.0 * offset * gl_Position.w;
        gl_Position.z = gl_Position.w > 0.0 ? max(z, -gl_Position.w) : z;
    }
}
)";

constexpr const char* kMeshFS = R"(
uniform sampler2D u_texture;
uniform float u_lit;
uniform vec3 u_lightDirection;  // the way the light travels
uniform vec3 u_lightColor;      // times its intensity
uniform vec3 u_ambient;
uniform vec3 u_cameraPosition;
uniform vec2 u_fog;             // start, end (world units from the camera)
out vec4 o_color;
void main() {
    vec4 tint = v_face;
    vec4 c = texture(u_texture, v_uv) * vec4(tint.rgb * tint.a, tint.a);
    if (u_lit > 0.5) {
        float len = length(v_normal);
        vec3 n = len > 1e-5 ? v_normal / len : vec3(0.0, 1.0, 0.0);
        float diffuse = max(dot(n, -u_lightDirection), 0.0);
        c.rgb *= u_ambient + u_lightColor * diffuse;
    }
    float fog = smoothstep(u_fog.x, u_fog.y, distance(v_world, u_cameraPosition));
    c.rgb = mix(c.rgb, SkyAt(gl_FragCoord.y) * c.a, fog);
    o_color = c + Unread();
}
)";

// Quads of the interface and of text in the scene: pictures, or glyphs read
// from the distance-field atlas, chosen per vertex so that text and pictures
// share one batch. The same program draws the sky, as one triangle that
// covers the screen (u_sky): its fragments then read what the quads' read,
// and a software rasteriser sets the two up alike.
constexpr const char* kQuadVS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_glyph;
uniform mat4 u_viewProjection;
uniform bool u_sky;
void main() {
    if (u_sky) {
        vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
        gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
        v_world = vec3(p.x + 1.0, p.y + 2.0, p.x + 3.0);
        v_normal = vec3(p.y + 4.0, p.x + 5.0, p.y + 6.0);
        v_face = vec4(p.x + 7.0, p.y + 8.0, p.x + 9.0, p.y + 10.0);
        v_color = vec4(p.x + 11.0, p.y + 12.0, p.x + 13.0, p.y + 14.0);
        v_uv = vec2(p.x + 15.0, p.y + 16.0);
        v_glyph = p.x + 17.0;
        return;
    }
    v_world = a_position;
    v_normal = a_position + 1.0;
    v_face = a_color + 2.0;
    v_color = a_color;
    v_uv = a_uv;
    v_glyph = a_glyph;
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

constexpr const char* kQuadFS = R"(
uniform sampler2D u_image;
uniform sampler2D u_atlas;
uniform bool u_sky;
out vec4 o_color;
void main() {
    if (u_sky) {
        o_color = vec4(SkyAt(gl_FragCoord.y), 1.0) + Unread();
        return;
    }
    vec4 picture = texture(u_image, v_uv);
    float distance = texture(u_atlas, v_uv).r;
    // About one screen pixel of soft edge, whatever the text's size.
    float edge = max(fwidth(distance) * 0.7, 0.004);
    float cover = smoothstep(0.5 - edge, 0.5 + edge, distance);
    vec4 tint = vec4(v_color.rgb * v_color.a, v_color.a);
    o_color = (v_glyph > 0.5 ? tint * cover : picture * tint) + Unread();
}
)";

std::string VertexSource(const char* body) { return "#version 300 es\n" + Varyings("out") + body; }

std::string FragmentSource(const char* body) {
    return "#version 300 es\nprecision highp float;\n" + Varyings("in") + kSkyFunction + kUnreadFunction + body;
}

// Returns a shader the caller must delete, or 0 with the driver's log in `error` and the shader
// already deleted.
GLuint CompileShader(GLenum type, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed, so the message still ends properly if the driver writes no log.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a program the caller owns, or 0 with `error` set; each way out also gets rid of the
// shaders made on the way. `retrievable` is for programs that SavePrograms will ask the driver for
// afterwards.
GLuint LinkProgram(const std::string& vs, const std::string& fs, std::string& error, bool retrievable = false) {
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    // Must come before the link: the hint only affects links made after it.
    if (retrievable) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; it goes when the program does, so the
    // link result below is not affected.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// --- The program cache -----------------------------------------------------
//
// The file: "BRIMPRG" and a zero, the key (a hash of the driver's vendor,
// renderer and version strings and of every shader's source), the number of
// programs, then each program's binary format, length and bytes, and last a
// hash of everything after the key. Little-endian. (WebGL hands out no
// programs: the browser build has no cache.)
#ifndef __EMSCRIPTEN__

constexpr char kProgramMagic[8] = {'B', 'R', 'I', 'M', 'P', 'R', 'G', '\0'};
// 16 x 1048576 = 16777216 bytes. LoadPrograms refuses a larger file before it allocates memory for
// it.
constexpr std::size_t kMostProgramCacheBytes = 16u << 20;

// Takes one byte at a time, mixing it in and then multiplying with 64-bit wraparound. Passing an
// earlier result as `hash` carries on from it, so hashing two pieces in turn equals hashing them
// joined; a size of 0 returns `hash` unchanged.
uint64_t Hash(const void* bytes, std::size_t size, uint64_t hash = 0xcbf29ce484222325ull) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 0x100000001b3ull;
    return hash;
}

// Asks the driver for its strings, so a context must be current. Since the magic is hashed first,
// changing it changes each key too. The order of the sources counts: the same shaders listed
// differently make another key.
uint64_t ProgramKey(const std::vector<std::string>& sources) {
    uint64_t key = Hash(kProgramMagic, sizeof kProgramMagic);
    for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        // glGetString may return null; that counts as an empty string.
        const std::string value = text ? text : "";
        key = Hash(value.data(), value.size() + 1, key);  // with its end, so "ab" "c" is not "a" "bc"
    }
    for (const std::string& source : sources) key = Hash(source.data(), source.size() + 1, key);
    return key;
}

// Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void Put32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}
// Low half first, so the eight bytes form one little-endian number that Get can read in a single
// call.
void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
// Reads back what Put32 and Put64 wrote. The caller must make sure that `at + bytes` lies within
// `in` and that `bytes` is at most 8. Each char goes through unsigned char first: where char is
// signed, a byte of 0xFF would otherwise set the higher bits of the result as well.
uint64_t Get(const std::string& in, std::size_t at, int bytes) {
    uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(k)])) << (8 * k);
    return v;
}

// The programs of a cache file made for `key`, linked by the driver from
// their binaries; empty when there is no such file or anything about it is
// wrong (then nothing is left behind).
std::vector<GLuint> LoadPrograms(const std::filesystem::path& file, uint64_t key, std::size_t count) {
    // With an error code a missing file, normal on a first run, is a plain result and not an
    // exception.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The smallest file is 28 bytes: magic 8, key 8, count 4 and closing hash 8. The lower limit
    // also keeps the subtractions from the size further down from wrapping below zero.
    if (ec || size > kMostProgramCacheBytes || size < 8 + 8 + 4 + 8) return {};
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
    // Offsets: magic at 0, key at 8, count at 16, the hash in the last 8 bytes. The hash covers
    // everything from byte 16 up to itself; the key is compared directly instead. The tests stop
    // at the first that fails, so the whole file is only hashed once the cheap ones have passed.
    if (bytes.compare(0, sizeof kProgramMagic, kProgramMagic, sizeof kProgramMagic) != 0 || Get(bytes, 8, 8) != key ||
        Get(bytes, 16, 4) != count ||
        Get(bytes, bytes.size() - 8, 8) != Hash(bytes.data() + 16, bytes.size() - 16 - 8)) {
        return {};
    }
    std::vector<GLuint> programs;
    // The first program record starts after 8 + 8 + 4 bytes.
    std::size_t at = 20;
    for (std::size_t i = 0; i < count; ++i) {
        GLint linked = 0;
        // A record's 8-byte head has to end before the closing hash.
        if (at + 8 <= bytes.size() - 8) {
            const auto format = static_cast<GLenum>(Get(bytes, at, 4));
            const std::size_t length = Get(bytes, at + 4, 4);
            at += 8;
            // Written as a subtraction so that a huge `length` cannot overflow a sum; the test
            // above guarantees that `at` has not passed the closing hash.
            if (length <= bytes.size() - 8 - at) {
                const GLuint program = glCreateProgram();
                glProgramBinary(program, format, bytes.data() + at, static_cast<GLsizei>(length));
                glGetProgramiv(program, GL_LINK_STATUS, &linked);
                // Kept before the link result is looked at, so that a refused program is deleted
                // with the others below.
                programs.push_back(program);
                at += length;
            }
        }
        // `linked` is still 0 when a record did not fit in the file, so that case ends here just
        // as a refusal by the driver does. The result is all the programs or none.
        if (!linked) {
            for (GLuint p : programs) glDeleteProgram(p);
            // A driver that refuses its own binary records an error; it is not the game's.
            while (glGetError() != GL_NO_ERROR) {
            }
            return {};
        }
    }
    return programs;
}

// Writes the cache file for `programs`, when the driver hands them out.
// Best effort: a cache that cannot be written is only slower next time.
void SavePrograms(const std::filesystem::path& file, uint64_t key, const std::vector<GLuint>& programs) {
    // Zero formats means the driver has no binary form to give, and no file is written.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) return;
    std::string out(kProgramMagic, sizeof kProgramMagic);
    Put64(out, key);
    Put32(out, static_cast<uint32_t>(programs.size()));
    std::vector<char> binary;
    for (GLuint program : programs) {
        GLint length = 0;
        glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
        // Returning before the file is opened leaves an earlier cache file as it was.
        if (length <= 0 || static_cast<std::size_t>(length) > kMostProgramCacheBytes) return;
        binary.resize(static_cast<std::size_t>(length));
        GLsizei written = 0;
        GLenum format = 0;
        // The driver reports the bytes it really wrote, and that count, not the buffer's size,
        // goes into the file.
        glGetProgramBinary(program, length, &written, &format, binary.data());
        if (written <= 0) return;
        Put32(out, format);
        Put32(out, static_cast<uint32_t>(written));
        out.append(binary.data(), static_cast<std::size_t>(written));
    }
    // Covers the count and the programs, the same range LoadPrograms checks; there the size also
    // holds the hash itself, so it takes off 8 more.
    Put64(out, Hash(out.data() + 16, out.size() - 16));
    std::error_code ec;
    // The result is ignored on purpose: if the directory cannot be made, opening the partial file
    // fails and the check below catches it.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written beside and renamed over: another copy starting never reads half a file.
    const std::filesystem::path partial = file.string() + ".part";
    {
        // The surrounding block ends the stream's life, which flushes and closes the file, before
        // the rename.
        std::ofstream f(partial, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!f) {
            std::filesystem::remove(partial, ec);
            return;
        }
    }
    // Replaces an existing cache file. If that fails the partial file is removed, so none is left
    // lying beside it.
    std::filesystem::rename(partial, file, ec);
    if (ec) std::filesystem::remove(partial, ec);
}
#endif

// --- Small helpers ------------------------------------------------------------

// Inverse transpose of the upper 3 x 3, for normals under any scale.
std::array<float, 9> NormalMatrix(const Matrix4& m) {
    // For a scale of 2 along x alone, the determinant is 2 and the first entry comes to 1 / 2
    // while the second diagonal entry is 2 / 2 = 1: normals shrink along the axis the shape is
    // stretched along, which keeps them at right angles to the surface.
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    const float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A placement flattened to nothing gives all zeros, which the mesh shader turns into an upward
    // normal. The limit is far below ordinary sizes: a uniform scale of 0.001 still has a
    // determinant of 1e-9.
    const float s = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // Column-major cofactor matrix divided by the determinant: the inverse transpose.
    return {A * s, B * s, C * s,
            -(b * i - c * h) * s, (a * i - c * g) * s, -(a * h - b * g) * s,
            (b * f - c * e) * s, -(a * f - c * d) * s, (a * e - b * d) * s};
}

// The next smaller mipmap level of `w` x `h` RGBA pixels, in place: each
// pixel the average of 2 x 2 of the level before (premultiplied colours, as
// a driver makes them; the last row or column of an odd side is taken
// twice). Made here rather than by the driver, which on software GL draws
// them with a shader of its own that costs more the first time than the
// rest of the start. `w` and `h` become the new level's.
void MakeSmallerLevel(std::vector<uint8_t>& rgba, int& w, int& h) {
    // The rule GL uses for level sizes: half, rounded down, but at least 1, so 5 x 1 becomes 2 x
    // 1.
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    const auto at = [](int x, int y, int width) {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    };
    for (int y = 0; y < nh; ++y) {
        // The clamp keeps a side that is already 1 within the picture: for 4 x 1 pixels y0 and y1
        // are both row 0, and each new pixel averages two pixels counted twice.
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            for (std::size_t k = 0; k < 4; ++k) {
                // At most 4 x 255 = 1020. Adding 2 before dividing by 4 rounds to the nearest
                // value: 10 + 11 + 11 + 11 = 43 gives 45 / 4 = 11.
                const unsigned sum = rgba[at(x0, y0, w) + k] + rgba[at(x1, y0, w) + k] + rgba[at(x0, y1, w) + k] +
                                     rgba[at(x1, y1, w) + k];
                // In place: what is written has been read, by this pixel or one before it.
                rgba[at(x, y, nw) + k] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    // The vector keeps its old length; only its first `w * h * 4` bytes belong to the new level,
    // so callers go by the sizes and not by `rgba.size()`.
    w = nw;
    h = nh;
}

// The pixels a picture placed on an interface page takes there, every
// level back to back from the largest: premultiplied, with a margin of the
// picture's own edge pixels (`texture` null: the white square). The room is
// `w` x `h` at level 0 and halves each level (InterfacePages::Room).
void RoomPixels(const Texture* texture, std::vector<uint8_t>& out, std::vector<uint8_t>& scratch, int& w, int& h) {
    w = InterfacePages::Room(InterfacePages::kWhiteSide);
    h = w;
    if (!texture) {
        // White with full alpha is the same premultiplied or not, and its margin is the same
        // white, so filling the whole room is enough.
        scratch.assign(static_cast<std::size_t>(w * h * 4), 255);
    } else {
        const Texture& t = *texture;
        const int m = InterfacePages::kMargin;
        w = InterfacePages::Room(t.width + 2 * m);
        h = InterfacePages::Room(t.height + 2 * m);
        scratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        // Fills the whole room, including whatever lies beyond the picture and its margin, so no
        // stale scratch bytes reach the page.
        for (int row = 0; row < h; ++row) {
            // Rows outside the picture repeat its nearest row: with a margin of 2, room rows 0, 1
            // and 2 read picture row 0 and room row 3 reads row 1. Filtering at the picture's edge
            // then blends with its own colour and not with a neighbour on the page.
            const int sy = std::clamp(row - m, 0, t.height - 1);
            for (int col = 0; col < w; ++col) {
                const int sx = std::clamp(col - m, 0, t.width - 1);
                const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(sx)) * 4;
                const std::size_t to = (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col)) * 4;
                // Premultiplies with rounding: a channel of 200 at alpha 128 becomes (25600 + 127)
                // / 255 = 100.
                const unsigned a = t.rgba[from + 3];
                for (std::size_t k = 0; k < 3; ++k) {
                    scratch[to + k] = static_cast<uint8_t>((t.rgba[from + k] * a + 127) / 255);
                }
                scratch[to + 3] = static_cast<uint8_t>(a);
            }
        }
    }
    // Level 0 must be copied out before the loop, which shrinks `scratch` in place.
    out.assign(scratch.begin(), scratch.end());
    int lw = w, lh = h;
    // UploadPlacements walks the levels in this order and works out each size by shifting the
    // room's sides, so both have to agree on the sizes. They do as long as no side is shifted down
    // to 0.
    for (int level = 1; level < InterfacePages::kLevels; ++level) {
        MakeSmallerLevel(scratch, lw, lh);
        out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(lw) * lh * 4);
    }
}

// Twelve floats, 48 bytes, at shader locations 0 to 3. SetMeshLayout takes its offsets from this
// struct, while the number of components per field is written out there.
struct MeshVertex {
    float position[3];
    float normal[3];
    float color[4];
    float uv[2];
};

// One copy of a mesh in an instanced draw (the mesh shader's i_ inputs).
struct MeshInstance {
    // The struct is 16 + 9 + 4 + 4 = 33 floats, 132 bytes a copy; the vertex pointers use that
    // size as their stride.
    float model[16];
    float normalMatrix[9];
    float color[4];
    float uvRect[4];  // offset, scale
};
constexpr GLuint kInstanceLocation = 4;  // the first of them: 4-7 model, 8-10 normal matrix, 11 colour, 12 uv rectangle

// Points the instance inputs of the bound vertex array at the bound buffer,
// starting `first` copies in.
void PointInstances(std::size_t first) {
    // The start is put into the pointers because ES 3.0 has no instanced draw that begins at a
    // later copy. Copy 10's colour, for example, lies at 10 x 132 + 100 = byte 1420 of the buffer.
    const auto at = [&](std::size_t offset) {
        return reinterpret_cast<void*>(first * sizeof(MeshInstance) + offset);
    };
    // One location for each column of the matrix, 16 bytes apart: column 2 is location 6 and
    // starts 32 bytes into the model.
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(kInstanceLocation + column, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              at(offsetof(MeshInstance, model) + column * 4 * sizeof(float)));
    }
    // Three floats per column with no padding, so these are 12 bytes apart, from location 8 on.
    for (GLuint column = 0; column < 3; ++column) {
        glVertexAttribPointer(kInstanceLocation + 4 + column, 3, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              at(offsetof(MeshInstance, normalMatrix) + column * 3 * sizeof(float)));
    }
    glVertexAttribPointer(kInstanceLocation + 7, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          at(offsetof(MeshInstance, color)));
    glVertexAttribPointer(kInstanceLocation + 8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          at(offsetof(MeshInstance, uvRect)));
}


}  // namespace

// --- The submitter ---------------------------------------------------------

struct Renderer::Impl {
    // Makes no GL calls; those wait for Init, which can report an error. A builder given in the
    // config is shared with whoever else holds it, otherwise the renderer makes its own.
    Impl(const FontFaces& faces, const RendererConfig& config)
        : builderKept(config.builder ? config.builder : std::make_shared<FrameBuilder>(faces, config.glyphFields)),
          builder(*builderKept), programCache(config.programCache), roomsAheadPixels(config.roomsAheadPixels),
          askedSamples(config.samples) {}

    // Declared before `builder`, which refers to the object it keeps alive: members are
    // initialised in the order of declaration.
    std::shared_ptr<FrameBuilder> builderKept;
    FrameBuilder& builder;
    // Counts for the latest frame; Submit starts them afresh.
    RenderStats stats;

    GLuint meshProgram = 0, quadProgram = 0;  // the quads' draws the sky too
    struct {
        GLint viewProjection, texture, lit, lightDirection, lightColor, ambient, cameraPosition, fog, skyTop, skyHorizon,
            viewHeight, lying, viewport, depthUnit;
    } meshU{};
    // The depth buffer drawn into, by its framebuffer's name, and the unit
    // of polygon offset it makes (two of its steps, as software GL counts
    // them).
    GLint depthFramebuffer = -1;
    float depthUnit = 0.0f;
    struct {
        GLint viewProjection, image, atlas, sky, skyTop, skyHorizon, viewHeight;
    } quadU{};
    GLuint emptyVao = 0;
    // While a sampler is bound to a unit it overrides the texture's own filtering and wrapping.
    // One picture can thus repeat on a mesh and be clamped on a sprite without being stored twice.
    GLuint repeatSampler = 0, clampSampler = 0;
    GLuint whiteTexture = 0;
    GLuint atlasTexture = 0;
    // The atlas version last uploaded; UploadAtlas does nothing while it is unchanged.
    uint64_t atlasVersion = 0;
    int atlasWidth = 0, atlasHeight = 0;

    // GPU copies by the scene object they copy: a sorted array with room kept
    // ahead, so the first sight of a mesh or picture mid-run allocates nothing
    // (a hash map would allocate a node for it).
    template <typename Key, typename Value>
    struct CopyTable {
        std::vector<std::pair<const Key*, Value>> slots;
        // Finds the slot of `key` by binary search, or inserts an empty one in its sorted place.
        // The reference is good only until the next insertion or erasure, which may move the
        // slots. std::less is used because plain `<` does not promise an order between unrelated
        // pointers.
        Value& operator[](const Key* key) {
            auto at = std::lower_bound(slots.begin(), slots.end(), key,
                                       [](const auto& slot, const Key* k) { return std::less<>{}(slot.first, k); });
            if (at == slots.end() || at->first != key) at = slots.insert(at, {key, Value{}});
            return at->second;
        }
        auto begin() { return slots.begin(); }
        auto end() { return slots.end(); }
        auto erase(typename std::vector<std::pair<const Key*, Value>>::iterator it) { return slots.erase(it); }
        void reserve(std::size_t n) { slots.reserve(n); }
        void clear() { slots.clear(); }
    };

    // The GPU copies, each of the `serial` of what the builder learnt of it.
    struct GpuMesh {
        // Does not keep the mesh alive; it only lets Sweep notice that the mesh has gone.
        std::weak_ptr<const Mesh> owner;
        // What decides whether the copy is current. The address alone is not enough, since a new
        // mesh may be allocated where a dead one was.
        uint64_t serial = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
    };
    CopyTable<Mesh, GpuMesh> meshes;
    // Kept outside `meshes`: it has no owner, so Sweep would take it for a dead mesh and delete
    // it.
    GpuMesh square;  // the sprite square
    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        uint64_t serial = 0;
        GLuint id = 0;
    };
    CopyTable<Texture, GpuTexture> textures;
    std::vector<GLuint> pages;  // the interface's texture pages
    std::vector<int> pageRows;  // the rows each was made with
    GLuint copyFbo = 0;         // reads a page's levels when it grows

    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    // The room allocated in each buffer, not the bytes in use; it only grows.
    std::size_t quadVboBytes = 0, quadIboBytes = 0;

    std::filesystem::path programCache;
    // How many picture pixels a frame must place before Submit starts a worker for them.
    std::size_t roomsAheadPixels;
    // The multisampled framebuffer frames into the window are drawn in.
    int askedSamples = 0, samples = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0;
    // True when the frame goes into the multisampled framebuffer; Resolve must then follow once
    // the frame is drawn.
    bool BindMultisampled(Vector2 framebufferPixels);
    void Resolve();

    // Scratch vectors stay between calls so that their memory is used again.
    std::vector<MeshVertex> meshScratch;
    std::vector<MeshInstance> instanceScratch;
    GLuint instanceVbo = 0;
    std::size_t instanceVboBytes = 0;
    // Used by TextureFor and UploadPlacements on the GL thread. The worker must not touch it.
    std::vector<uint8_t> pixelScratch;
    // The rooms of this frame's placed pictures, each every level back to
    // back (RoomPixels), when a worker makes them while the scene is drawn.
    struct Room {
        int w = 0, h = 0;
        std::vector<uint8_t> levels;
    };
    std::vector<Room> roomsAhead;
    // Valid from the worker's start in Submit until UploadPlacements collects it; `roomsAhead`
    // must not be resized or read in between. Declared after `roomsAhead`, so it is destroyed
    // first, and a future from std::async waits for its thread: the rooms outlive the worker.
    std::future<void> makingRooms;
    std::vector<uint8_t> roomScratch;
    // Frames sent so far; it times the sweeps.
    uint64_t frame = 0;

    bool Init(std::string& error);
    void Release();
    void Submit(const DrawList& list);
    void UploadMesh(const Mesh& mesh, GpuMesh& gpu);
    GLuint MeshFor(const MeshShape& shape);
    GLuint TextureFor(const TextureShape* shape);
    void UploadPlacements(const DrawList& list);
    void UploadAtlas(const GlyphAtlas& atlas);
    void Sweep();
    void DrawSky(const DrawList& list);
    void DrawItems(const DrawList& list, const std::vector<DrawItem>& items);
    void DrawBatches(const DrawList& list, bool scenePass);
};

// Records the mesh inputs in the bound vertex array. Locations 0 to 3 remember the buffer bound at
// the time of the call, so the mesh's own vertex buffer must be bound here; binding the instance
// buffer later does not disturb them.
static void SetMeshLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The instance inputs advance once a copy; where they read is set per draw.
    for (GLuint location = kInstanceLocation; location < kInstanceLocation + 9; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribDivisor(location, 1);
    }
}

// Looks for a known name anywhere in the string, ignoring case, so a longer name with versions or
// hardware around it still matches.
bool IsSoftwareRenderer(std::string_view renderer) {
    std::string lower(renderer);
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"}) {
        if (lower.find(name) != std::string::npos) return true;
    }
    return false;
}

// Frames into the window go into the multisampled framebuffer, made (again)
// at the window's size; false when there is none to draw into.
bool Renderer::Impl::BindMultisampled(Vector2 framebufferPixels) {
    if (samples <= 1) return false;
    GLint bound = 0;
    // Only frames meant for the window, framebuffer 0, are redirected. With an off-screen target
    // bound the frame is drawn straight into that.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0) return false;
    // Fractions are cut off, and a window of no size still gets 1 x 1, since storage without
    // pixels would leave the framebuffer incomplete.
    const int w = std::max(1, static_cast<int>(framebufferPixels.x)), h = std::max(1, static_cast<int>(framebufferPixels.y));
    // On a change of size the names are kept and only their storage is made again.
    if (!msaaFbo || w != msaaWidth || h != msaaHeight) {
        if (!msaaFbo) {
            glGenFramebuffers(1, &msaaFbo);
            glGenRenderbuffers(1, &msaaColor);
            glGenRenderbuffers(1, &msaaDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Drawn without multisampling from now on, rather than not at all.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // The first line of this function now turns every later frame away at once, and
            // Samples reports 0. The objects already made stay until Release.
            samples = 0;
            return false;
        }
        // Recorded only when the framebuffer is complete. Resolve copies by these sizes.
        msaaWidth = w;
        msaaHeight = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    return true;
}

void Renderer::Impl::Resolve() {
    // Averages the samples into the window. ES 3.0 wants the same rectangle on both sides of such
    // a copy, hence the identical coordinates.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, msaaWidth, msaaHeight, 0, 0, msaaWidth, msaaHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The depth need not reach memory.
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    // The window has to be bound again, because BindMultisampled redirects the next frame only if
    // it finds framebuffer 0.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::Impl::Init(std::string& error) {
    if (askedSamples > 1) {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = name && IsSoftwareRenderer(name) ? 0 : std::min(askedSamples, static_cast<int>(most));
    }
    const std::vector<std::string> sources = {VertexSource(kMeshVS), FragmentSource(kMeshFS),
                                              VertexSource(kQuadVS), FragmentSource(kQuadFS)};
    const bool cached = !programCache.empty();
#ifndef __EMSCRIPTEN__
    const uint64_t key = cached ? ProgramKey(sources) : 0;
    if (cached) {
        const std::vector<GLuint> programs = LoadPrograms(programCache, key, 2);
        if (programs.size() == 2) {
            meshProgram = programs[0];
            quadProgram = programs[1];
        }
    }
#endif
    if (!meshProgram) {
        meshProgram = LinkProgram(sources[0], sources[1], error, cached);
        if (!meshProgram) return false;
        quadProgram = LinkProgram(sources[2], sources[3], error, cached);
        if (!quadProgram) return false;
#ifndef __EMSCRIPTEN__
        if (cached) SavePrograms(programCache, key, {meshProgram, quadProgram});
#endif
    }

    const auto mu = [&](const char* name) { return glGetUniformLocation(meshProgram, name); };
    meshU = {mu("u_viewProjection"), mu("u_texture"),  mu("u_lit"),
             mu("u_lightDirection"), mu("u_lightColor"), mu("u_ambient"),
             mu("u_cameraPosition"), mu("u_fog"),        mu("u_skyTop"),
             mu("u_skyHorizon"),     mu("u_viewHeight"), mu("u_lying"),
             mu("u_viewport"),       mu("u_depthUnit")};
    const auto qu = [&](const char* name) { return glGetUniformLocation(quadProgram, name); };
    quadU = {qu("u_viewProjection"), qu("u_image"), qu("u_atlas"), qu("u_sky"), qu("u_skyTop"), qu("u_skyHorizon"),
             qu("u_viewHeight")};

    glGenVertexArrays(1, &emptyVao);
    glGenSamplers(1, &repeatSampler);
    glGenSamplers(1, &clampSampler);
    for (GLuint s : {repeatSampler, clampSampler}) {
        const GLint wrap = s == repeatSampler ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The sprite square: corners at +-0.5, v = 0 along its top edge.
    Mesh squareMesh;
    squareMesh.positions = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
    squareMesh.normals.assign(4, Vector3{0, 0, -1});
    squareMesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    squareMesh.indices = {0, 1, 2, 0, 2, 3};
    UploadMesh(squareMesh, square);

    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glGenBuffers(1, &quadIbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, glyph)));
    glBindVertexArray(0);

    meshes.reserve(512);
    textures.reserve(256);
    pages.reserve(InterfacePages::kMost);
    pageRows.reserve(InterfacePages::kMost);
    return true;
}

void Renderer::Impl::Release() {
    if (msaaFbo) {
        glDeleteFramebuffers(1, &msaaFbo);
        glDeleteRenderbuffers(1, &msaaColor);
        glDeleteRenderbuffers(1, &msaaDepth);
    }
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    for (GLuint p : pages) glDeleteTextures(1, &p);
    pages.clear();
    pageRows.clear();
    if (copyFbo) glDeleteFramebuffers(1, &copyFbo);
    copyFbo = 0;
    glDeleteVertexArrays(1, &square.vao);
    glDeleteBuffers(1, &square.vbo);
    glDeleteBuffers(1, &square.ibo);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &quadVbo);
    glDeleteBuffers(1, &quadIbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &atlasTexture);
    glDeleteSamplers(1, &repeatSampler);
    glDeleteSamplers(1, &clampSampler);
    glDeleteProgram(meshProgram);
    glDeleteProgram(quadProgram);
}

// Sends a mesh the builder found drawable: missing normals are (0, 1, 0),
// missing colours white, missing texture coordinates (0, 0).
void Renderer::Impl::UploadMesh(const Mesh& mesh, GpuMesh& gpu) {
    const std::size_t n = mesh.positions.size();
    // A list is used only if it has exactly one entry per position; one of another length counts
    // as missing.
    const bool hasNormals = mesh.normals.size() == n, hasColors = mesh.colors.size() == n, hasUvs = mesh.uvs.size() == n;
    meshScratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 p = mesh.positions[i];
        const Vector3 nn = hasNormals ? mesh.normals[i] : Vector3{0, 1, 0};
        const Color c = hasColors ? mesh.colors[i] : Color{};
        const Vector2 uv = hasUvs ? mesh.uvs[i] : Vector2{};
        meshScratch[i] = MeshVertex{{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}};
    }
    // The first upload makes the buffers and records the layout. Later ones only replace the data:
    // the vertex array refers to buffers by name, so its layout still holds.
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        SetMeshLayout();
    } else {
        // The element buffer comes back with the vertex array, but the array buffer does not and
        // has to be bound by hand.
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), meshScratch.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// The vertex array to draw a shape with, uploading first if the copy is missing or out of date. An
// upload leaves no vertex array bound and changes the array buffer, so callers bind what they need
// afterwards. A shape without a mesh is the sprite square, which Init has uploaded.
GLuint Renderer::Impl::MeshFor(const MeshShape& shape) {
    if (!shape.mesh) return square.vao;
    GpuMesh& gpu = meshes[shape.mesh];
    if (gpu.serial != shape.serial) {
        ++stats.uploads;
        gpu.owner = shape.owner;
        gpu.serial = shape.serial;
        UploadMesh(*shape.mesh, gpu);
    }
    return gpu.vao;
}

// Textures go premultiplied, with mipmaps.
GLuint Renderer::Impl::TextureFor(const TextureShape* shape) {
    // With no picture the white pixel stands in, and the tint alone gives the colour.
    if (!shape) return whiteTexture;
    GpuTexture& gpu = textures[shape->texture];
    // The usual way out, with no GL call. The code below runs when a picture is first seen or its
    // serial has changed, and it leaves the texture bound to the active unit.
    if (gpu.serial == shape->serial) return gpu.id;
    ++stats.uploads;
    gpu.owner = shape->owner;
    gpu.serial = shape->serial;
    const Texture& t = *shape->texture;
    pixelScratch.resize(t.rgba.size());
    for (std::size_t i = 0; i < t.rgba.size(); i += 4) {
        const unsigned a = t.rgba[i + 3];
        // Full alpha leaves a channel exactly as it was: (c x 255 + 127) / 255 = c.
        pixelScratch[i] = static_cast<uint8_t>((t.rgba[i] * a + 127) / 255);
        pixelScratch[i + 1] = static_cast<uint8_t>((t.rgba[i + 1] * a + 127) / 255);
        pixelScratch[i + 2] = static_cast<uint8_t>((t.rgba[i + 2] * a + 127) / 255);
        pixelScratch[i + 3] = static_cast<uint8_t>(a);
    }
    if (!gpu.id) glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    int w = t.width, h = t.height;
    // Goes all the way down to 1 x 1, as a mipmapping sampler needs the whole chain: 8 x 2, 4 x 1,
    // 2 x 1, 1 x 1.
    for (int level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixelScratch.data());
        if (w == 1 && h == 1) break;
        MakeSmallerLevel(pixelScratch, w, h);
    }
    return gpu.id;
}

// The pictures given room on a page this frame, each with a margin of its
// own edge pixels (premultiplied).
void Renderer::Impl::UploadPlacements(const DrawList& list) {
    const auto makePage = [](int rows) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // This storage cannot be resized, which is why a page that grows needs a new texture. The
        // page is left bound, and the copying below relies on it.
        glTexStorage2D(GL_TEXTURE_2D, InterfacePages::kLevels, GL_RGBA8, InterfacePages::kSize, rows);
        return id;
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(list.pageCount); ++i) {
        // Without a row count for a page, it gets its full height.
        const int rows = i < list.pageRows.size() ? list.pageRows[i] : InterfacePages::kSize;
        if (i == pages.size()) {
            pages.push_back(makePage(rows));
            pageRows.push_back(rows);
            continue;
        }
        // Pages never shrink; a page that is already tall enough is kept.
        if (rows <= pageRows[i]) continue;
        // The page grew: a taller texture, every level of the old one copied
        // into its top rows (the pictures keep their places).
        const GLuint grown = makePage(rows);
        // The framebuffer the frame is being drawn in may be the one bound for reading, so it is
        // put back after the copy.
        GLint readBinding = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
        if (!copyFbo) glGenFramebuffers(1, &copyFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo);
        for (int level = 0; level < InterfacePages::kLevels; ++level) {
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pages[i], level);
            // Copies from the level just attached into `grown`, the texture makePage left bound.
            glCopyTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, 0, 0, InterfacePages::kSize >> level,
                                pageRows[i] >> level);
        }
        // Detached before the old page is deleted.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
        glDeleteTextures(1, &pages[i]);
        pages[i] = grown;
        pageRows[i] = rows;
    }
    const bool ahead = makingRooms.valid();
    // Waits for the worker, passes on an exception it may have thrown and leaves the future
    // invalid, so the next frame starts anew. Nothing may read `roomsAhead` before this.
    if (ahead) makingRooms.get();
    for (std::size_t i = 0; i < list.placements.size(); ++i) {
        const PagePlacement& p = list.placements[i];
        // The white square has no texture and is not counted as an upload.
        if (p.texture) ++stats.uploads;
        int roomW = 0, roomH = 0;
        if (ahead) {
            // Room i was made from placement i, so the two lists go by the same index.
            roomW = roomsAhead[i].w;
            roomH = roomsAhead[i].h;
        } else {
            RoomPixels(p.texture, pixelScratch, roomScratch, roomW, roomH);
        }
        const uint8_t* levels = ahead ? roomsAhead[i].levels.data() : pixelScratch.data();
        glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(p.page)]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The room's own part of each level (InterfacePages).
        std::size_t at = 0;
        // Position and size halve together: a room at x = 64 and 32 wide lies at x = 16 and is 8
        // wide in level 2. `at` steps through the levels as RoomPixels laid them out.
        for (int level = 0; level < InterfacePages::kLevels; ++level) {
            const int w = roomW >> level, h = roomH >> level;
            glTexSubImage2D(GL_TEXTURE_2D, level, p.x >> level, p.y >> level, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                            levels + at);
            at += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        }
    }
    // Gives back the rooms' pixels, which the frames after a large first one do not need.
    roomsAhead.clear();
}

void Renderer::Impl::UploadAtlas(const GlyphAtlas& atlas) {
    if (atlas.Version() == atlasVersion) return;
    atlasVersion = atlas.Version();
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    // One byte per pixel: with GL's usual alignment of 4, a width that is no multiple of 4 would
    // be read as if its rows were padded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // New storage only when the size has changed. Either way the whole atlas is sent, not just the
    // new glyphs.
    if (atlas.Width() != atlasWidth || atlas.Height() != atlasHeight) {
        atlasWidth = atlas.Width();
        atlasHeight = atlas.Height();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.Pixels().data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlasWidth, atlasHeight, GL_RED, GL_UNSIGNED_BYTE, atlas.Pixels().data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Deletes the copies whose mesh or picture no longer exists. The keys of such slots point at freed
// objects, so they are compared but never followed. Erasing keeps the rest sorted, and erase
// returns the next slot to look at.
void Renderer::Impl::Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

// The sky is drawn by the quads' program in the state of the quads of
// words alone (blended, white and the glyph atlas bound): a software
// rasteriser then makes one fragment variant for both, in the splash's
// frame, and the lobby's sky finds it made. Its alpha is one, so blending
// leaves its colour as it is.
void Renderer::Impl::DrawSky(const DrawList& list) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glBindSampler(0, clampSampler);
    glUseProgram(quadProgram);
    glUniform1i(quadU.image, 0);
    glUniform1i(quadU.atlas, 1);
    glUniform1i(quadU.sky, 1);
    glUniform3f(quadU.skyTop, list.skyTop.r, list.skyTop.g, list.skyTop.b);
    glUniform3f(quadU.skyHorizon, list.skyHorizon.r, list.skyHorizon.g, list.skyHorizon.b);
    glUniform1f(quadU.viewHeight, list.framebuffer.y);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUniform1i(quadU.sky, 0);
    glBindSampler(0, 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawItems(const DrawList& list, const std::vector<DrawItem>& items) {
    if (items.empty()) return;
    // Every copy's placement and colour go up in one buffer; a run of copies
    // of one mesh with one picture is then one instanced draw.
    instanceScratch.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        MeshInstance& out = instanceScratch[i];
        std::copy(item.model.m.begin(), item.model.m.end(), out.model);
        const auto normal = NormalMatrix(item.model);
        std::copy(normal.begin(), normal.end(), out.normalMatrix);
        const float color[4] = {item.color.r, item.color.g, item.color.b, item.color.a};
        std::copy(std::begin(color), std::end(color), out.color);
        const float uvRect[4] = {item.uvOffset.x, item.uvOffset.y, item.uvScale.x, item.uvScale.y};
        std::copy(std::begin(uvRect), std::end(uvRect), out.uvRect);
    }
    const std::size_t bytes = items.size() * sizeof(MeshInstance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (bytes > instanceVboBytes) {
        instanceVboBytes = std::max(bytes, instanceVboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceVboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceScratch.data());

    glUseProgram(meshProgram);
    glUniformMatrix4fv(meshU.viewProjection, 1, GL_FALSE, list.viewProjection.m.data());
    glUniform1i(meshU.texture, 0);
    glUniform3f(meshU.cameraPosition, list.cameraPosition.x, list.cameraPosition.y, list.cameraPosition.z);
    glUniform2f(meshU.fog, list.fogStart, list.fogEnd);
    glUniform3f(meshU.skyTop, list.skyTop.r, list.skyTop.g, list.skyTop.b);
    glUniform3f(meshU.skyHorizon, list.skyHorizon.r, list.skyHorizon.g, list.skyHorizon.b);
    glUniform1f(meshU.viewHeight, list.framebuffer.y);
    glUniform2f(meshU.viewport, list.framebuffer.x, list.framebuffer.y);
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer != depthFramebuffer) {
        depthFramebuffer = framebuffer;
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, framebuffer ? GL_DEPTH_ATTACHMENT : GL_DEPTH,
                                              GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
        bits = bits > 0 && bits <= 24 ? bits : 24;
        depthUnit = 2.0f / static_cast<float>((1u << bits) - 1u);
    }
    glUniform1f(meshU.depthUnit, depthUnit);
    glUniform3f(meshU.lightDirection, list.lightDirection.x, list.lightDirection.y, list.lightDirection.z);
    glUniform3f(meshU.lightColor, list.lightColor.r, list.lightColor.g, list.lightColor.b);
    glUniform3f(meshU.ambient, list.ambient.r, list.ambient.g, list.ambient.b);
    glActiveTexture(GL_TEXTURE0);
    GLuint boundTexture = 0;
    for (std::size_t first = 0; first < items.size();) {
        const DrawItem& item = items[first];
        std::size_t end = first + 1;
        while (end < items.size() && SameDraw(item, items[end])) ++end;
        const auto copies = static_cast<GLsizei>(end - first);

        const GLuint texture = TextureFor(item.texture);
        if (texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, texture);
            boundTexture = texture;
        }
        glBindSampler(0, item.sprite ? clampSampler : repeatSampler);
        // Pictures usually lie on a surface (signs, shadows): the vertex
        // shader pulls them a hair towards the camera.
        glUniform1i(meshU.lying, item.sprite ? 1 : 0);
        glBindVertexArray(MeshFor(*item.shape));
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        PointInstances(first);
        glUniform1f(meshU.lit, item.lit ? 1.0f : 0.0f);
        const MeshShape& shape = *item.shape;
        if (shape.indexed) {
            for (const MeshShape::Range& range : shape.ranges) {
                glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                                        reinterpret_cast<void*>(static_cast<uintptr_t>(range.first) * sizeof(uint32_t)),
                                        copies);
                ++stats.drawCalls;
            }
        } else {
            glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(shape.vertexCount - shape.vertexCount % 3), copies);
            ++stats.drawCalls;
        }
        stats.meshes += copies;
        first = end;
    }
    glBindVertexArray(0);
    glBindSampler(0, 0);
}

// Draws either the batches that stand in the scene or those of the interface, in list order. The
// quads and their indices must already be in the buffers, and the pages and the atlas up to date.
void Renderer::Impl::DrawBatches(const DrawList& list, bool scenePass) {
    bool any = false;
    for (const QuadBatch& b : list.batches) any |= b.scene == scenePass;
    // Skips all the state changes when this pass has nothing to draw.
    if (!any) return;
    glUseProgram(quadProgram);
    glUniform1i(quadU.image, 0);
    glUniform1i(quadU.atlas, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    // Unit 0 must be the active one from here on: TextureFor binds and uploads through the active
    // unit, and would otherwise push the atlas off unit 1.
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, clampSampler);
    glBindVertexArray(quadVao);
    // No batch has projection -1, so the first one drawn sets its matrix.
    int boundProjection = -1;
    for (const QuadBatch& b : list.batches) {
        if (b.scene != scenePass || b.count == 0) continue;
        if (b.projection != boundProjection) {
            glUniformMatrix4fv(quadU.viewProjection, 1, GL_FALSE,
                               list.projections[static_cast<std::size_t>(b.projection)].m.data());
            boundProjection = b.projection;
        }
        // Words alone read no picture: before the pages are made, white stands in.
        const auto page = static_cast<std::size_t>(b.texture.page);
        const GLuint texture = b.texture.picture ? TextureFor(b.texture.picture)
                                                 : page < pages.size() ? pages[page] : whiteTexture;
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.first) * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glBindSampler(0, 0);
}

void Renderer::Impl::Submit(const DrawList& list) {
    stats = {};
    stats.glyphs = list.glyphs;
    stats.vertices = list.Vertices();
    ++frame;
    // A first frame of many pictures (it makes a page): their rooms are made
    // meanwhile (the worker only reads their pixels, which nothing changes
    // until the frame is sent). Later frames place a few pictures at a time,
    // as they are first seen, with no thread to start. The browser's page
    // has no threads to spare.
#ifndef __EMSCRIPTEN__
    std::size_t placed = 0;
    for (const PagePlacement& p : list.placements) {
        if (p.texture) placed += static_cast<std::size_t>(p.texture->width) * static_cast<std::size_t>(p.texture->height);
    }
    if (!list.placements.empty() && list.pageCount > static_cast<int>(pages.size()) && placed >= roomsAheadPixels) {
        roomsAhead.resize(list.placements.size());
        try {
            makingRooms = std::async(std::launch::async, [this, &list] {
                std::vector<uint8_t> scratch;
                for (std::size_t i = 0; i < list.placements.size(); ++i) {
                    RoomPixels(list.placements[i].texture, roomsAhead[i].levels, scratch, roomsAhead[i].w,
                               roomsAhead[i].h);
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the rooms are made as they are placed.
        }
    }
#endif
    for (const MeshShape* shape : list.meshUploads) MeshFor(*shape);
    for (const TextureShape* shape : list.textureUploads) TextureFor(shape);

    glViewport(0, 0, static_cast<GLsizei>(list.framebuffer.x), static_cast<GLsizei>(list.framebuffer.y));
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // The glyph atlas goes up before anything is drawn: nothing queued reads it yet.
    UploadAtlas(*list.atlas);
    DrawSky(list);

    if (list.hasCamera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        DrawItems(list, list.opaque);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawItems(list, list.transparent);
    }

    // The interface's pictures go up after the scene's draws: only the
    // quads below read them. A frame that makes a page (a large block of
    // memory to clear, on software GL) or places pictures first sends the
    // scene to the rasteriser, which draws it meanwhile.
    if (list.pageCount > static_cast<int>(pages.size()) || !list.placements.empty()) glFlush();
    UploadPlacements(list);

    const std::size_t vbytes = list.quadVertices.size() * sizeof(QuadVertex);
    const std::size_t ibytes = list.quadIndices.size() * sizeof(uint32_t);
    if (vbytes > 0) {
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        if (vbytes > quadVboBytes) {
            quadVboBytes = std::max(vbytes, quadVboBytes * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVboBytes), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.quadVertices.data());
        if (ibytes > quadIboBytes) {
            quadIboBytes = std::max(ibytes, quadIboBytes * 2);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIboBytes), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.quadIndices.data());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (list.hasCamera) {
            // Text in the scene: hidden behind what stands in front of it.
            glEnable(GL_DEPTH_TEST);
            DrawBatches(list, true);
        }
        glDisable(GL_DEPTH_TEST);
        DrawBatches(list, false);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    if (frame % FrameBuilder::kSweepFrames == 0) Sweep();
}

// --- Public face -----------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// The GL context has to be current here as well, since Release deletes GL objects.
Renderer::~Renderer() {
    if (m_impl) m_impl->Release();
}

std::unique_ptr<Renderer> Renderer::Create(const FontFaces& faces, std::string& error) {
    return Create(faces, RendererConfig{}, error);
}

// Returns null with `error` set when Init fails.
std::unique_ptr<Renderer> Renderer::Create(const FontFaces& faces, const RendererConfig& config, std::string& error) {
    auto impl = std::make_unique<Impl>(faces, config);
    if (!impl->Init(error)) {
        // Impl has no destructor that frees GL objects, so what Init had already made must be
        // released by hand.
        impl->Release();
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// Draws into whatever framebuffer is bound when it is called: the window, by way of the
// multisampled framebuffer if there is one, or an off-screen target after its Bind.
void Renderer::Render(const Scene& scene, Vector2 framebufferPixels) {
    const bool multisampled = m_impl->BindMultisampled(framebufferPixels);
    m_impl->Submit(m_impl->builder.Build(scene, framebufferPixels));
    if (multisampled) m_impl->Resolve();
}
const RenderStats& Renderer::Stats() const { return m_impl->stats; }
// The count in use, which can be lower than asked, and 0 when there is no multisampling.
int Renderer::Samples() const { return m_impl->samples; }
// A reference to the builder's own list, not a copy.
const DrawList& Renderer::Frame() const { return m_impl->builder.List(); }
// Blocks until GL has carried out everything sent so far.
void Renderer::Finish() { glFinish(); }

// --- Off-screen target -----------------------------------------------------

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, int samples, std::string& error) {
    // Owned from the start, so the early return on failure deletes what was made through the
    // destructor.
    std::unique_ptr<OffscreenTarget> t(new OffscreenTarget());
    t->m_width = width;
    t->m_height = height;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
    // A single sample counts as none, and the plain path is taken.
    t->m_multisampled = samples > 1;

    glGenRenderbuffers(1, &t->m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, t->m_color);
    // Zero samples gives ordinary storage, so one call serves both kinds.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->m_multisampled ? samples : 0, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &t->m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->m_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->m_multisampled ? samples : 0, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &t->m_drawFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t->m_drawFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->m_depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glReadPixels cannot read a multisampled framebuffer, so a second, plain one takes the
    // averaged colours. It has no depth, as nothing is drawn into it directly.
    if (ok && t->m_multisampled) {
        glGenRenderbuffers(1, &t->m_resolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, t->m_resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &t->m_resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t->m_resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->m_resolveColor);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        error = "cannot make an off-screen framebuffer of " + std::to_string(width) + " x " + std::to_string(height);
        return nullptr;
    }
    return t;
}

OffscreenTarget::~OffscreenTarget() {
    // Goes back to the window first, in case this target is still bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_drawFbo);
    if (m_resolveFbo) glDeleteFramebuffers(1, &m_resolveFbo);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteRenderbuffers(1, &m_depth);
    if (m_resolveColor) glDeleteRenderbuffers(1, &m_resolveColor);
}

// Frames rendered after this land here; the renderer's own multisampling steps aside because the
// bound framebuffer is no longer 0.
void OffscreenTarget::Bind() { glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo); }

// Fills `rgba` with the picture, top row first and four bytes a pixel, resizing it to fit.
// Afterwards this target is bound, whatever was bound before.
void OffscreenTarget::Read(std::vector<uint8_t>& rgba) {
    GLuint readFbo = m_drawFbo;
    if (m_multisampled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_drawFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        readFbo = m_resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    // Always a multiple of 4, so the pack alignment below adds no padding between rows.
    const std::size_t row = static_cast<std::size_t>(m_width) * 4;
    rgba.resize(row * static_cast<std::size_t>(m_height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The picture is opaque whatever blending left in the alpha channel.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // GL's rows run bottom to top.
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in: of 5 rows, 0 trades with 4 and 1 with 3, and the middle one
    // stays.
    for (int y = 0; y < m_height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<std::size_t>(m_height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    // The size must match exactly, because the writer takes only a pointer and reads `height` rows
    // of `width * 4` bytes from it.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = file.string() + ": no picture to write";
        return false;
    }
    // Takes rows from the top down, as OffscreenTarget::Read leaves them; 4 is the number of
    // channels and the last argument the bytes per row. It returns 0 on failure.
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace engine::gl
