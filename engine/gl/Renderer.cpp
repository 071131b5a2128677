#include "engine/gl/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/Font.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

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

constexpr const char* kSkyVS = R"(#version 300 es
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kSkyFS = R"(
out vec4 o_color;
void main() { o_color = vec4(SkyAt(gl_FragCoord.y), 1.0); }
)";

constexpr const char* kMeshVS = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
uniform vec4 u_uvRect;  // offset, scale
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_color = a_color;
    v_uv = u_uvRect.xy + a_uv * u_uvRect.zw;
    gl_Position = u_viewProjection * world;
}
)";

constexpr const char* kMeshFS = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform float u_lit;
uniform vec3 u_lightDirection;  // the way the light travels
uniform vec3 u_lightColor;      // times its intensity
uniform vec3 u_ambient;
uniform vec3 u_cameraPosition;
uniform vec2 u_fog;             // start, end (world units from the camera)
out vec4 o_color;
void main() {
    vec4 tint = v_color * u_color;
    vec4 c = texture(u_texture, v_uv) * vec4(tint.rgb * tint.a, tint.a);
    if (u_lit > 0.5) {
        float len = length(v_normal);
        vec3 n = len > 1e-5 ? v_normal / len : vec3(0.0, 1.0, 0.0);
        float diffuse = max(dot(n, -u_lightDirection), 0.0);
        c.rgb *= u_ambient + u_lightColor * diffuse;
    }
    float fog = smoothstep(u_fog.x, u_fog.y, distance(v_world, u_cameraPosition));
    c.rgb = mix(c.rgb, SkyAt(gl_FragCoord.y) * c.a, fog);
    o_color = c;
}
)";

// Quads of the interface and of text in the scene: pictures, or glyphs read
// from the distance-field atlas, chosen per vertex so that text and pictures
// share one batch.
constexpr const char* kQuadVS = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_glyph;
uniform mat4 u_viewProjection;
out vec2 v_uv;
out vec4 v_color;
out float v_glyph;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_glyph = a_glyph;
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

constexpr const char* kQuadFS = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_glyph;
uniform sampler2D u_image;
uniform sampler2D u_atlas;
out vec4 o_color;
void main() {
    vec4 picture = texture(u_image, v_uv);
    float distance = texture(u_atlas, v_uv).r;
    // About one screen pixel of soft edge, whatever the text's size.
    float edge = max(fwidth(distance) * 0.7, 0.004);
    float cover = smoothstep(0.5 - edge, 0.5 + edge, distance);
    vec4 tint = vec4(v_color.rgb * v_color.a, v_color.a);
    o_color = v_glyph > 0.5 ? tint * cover : picture * tint;
}
)";

std::string FragmentSource(const char* body) {
    return std::string("#version 300 es\nprecision highp float;\n") + kSkyFunction + body;
}

GLuint CompileShader(GLenum type, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(const std::string& vs, const std::string& fs, std::string& error) {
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
    glLinkProgram(program);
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

// --- Small matrix helpers ----------------------------------------------------

Matrix4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265f / 180.0f);
    Matrix4 p;
    p.m = {};
    p.At(0, 0) = f / aspect;
    p.At(1, 1) = f;
    p.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    p.At(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    p.At(3, 2) = -1.0f;
    return p;
}

Matrix4 Ortho(float width, float height) {
    Matrix4 p;
    p.At(0, 0) = 2.0f / width;
    p.At(1, 1) = 2.0f / height;
    p.At(2, 2) = -1.0f;
    p.At(0, 3) = -1.0f;
    p.At(1, 3) = -1.0f;
    return p;
}

// Inverse transpose of the upper 3 x 3, for normals under any scale.
std::array<float, 9> NormalMatrix(const Matrix4& m) {
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    const float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    const float s = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // Column-major cofactor matrix divided by the determinant: the inverse transpose.
    return {A * s, B * s, C * s,
            -(b * i - c * h) * s, (a * i - c * g) * s, -(a * h - b * g) * s,
            (b * f - c * e) * s, -(a * f - c * d) * s, (a * e - b * d) * s};
}

uint32_t PackColor(Color c) {
    const auto q = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return q(c.r) | q(c.g) << 8 | q(c.b) << 16 | q(c.a) << 24;
}

struct MeshVertex {
    float position[3];
    float normal[3];
    float color[4];
    float uv[2];
};

struct QuadVertex {
    float position[3];
    float uv[2];
    uint32_t color;  // RGBA8
    float glyph;     // 1 for glyphs, 0 for pictures
};

}  // namespace

// --- The renderer ----------------------------------------------------------

struct Renderer::Impl {
    const FontFaces* faces = nullptr;
    GlyphAtlas atlas{1024, 512};
    RenderStats stats;

    GLuint skyProgram = 0, meshProgram = 0, quadProgram = 0;
    struct {
        GLint skyTop, skyHorizon, viewHeight;
    } skyU{};
    struct {
        GLint model, viewProjection, normalMatrix, uvRect, texture, color, lit, lightDirection, lightColor, ambient,
            cameraPosition, fog, skyTop, skyHorizon, viewHeight;
    } meshU{};
    struct {
        GLint viewProjection, image, atlas;
    } quadU{};
    GLuint emptyVao = 0;
    GLuint repeatSampler = 0, clampSampler = 0;
    GLuint whiteTexture = 0;
    GLuint atlasTexture = 0;
    uint64_t atlasVersion = 0;
    int atlasWidth = 0, atlasHeight = 0;

    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei vertexCount = 0;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first, count into the index buffer
        bool indexed = false;
        Vector3 centre;      // of the bounds, for sorting and culling
        float radius = 0.0f;  // of a sphere round `centre` holding every vertex
        bool drawable = false;
    };
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    GpuMesh quad;  // the unit square of sprites, in the XY plane

    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        GLuint id = 0;
        bool translucent = false;
    };
    std::unordered_map<const Texture*, GpuTexture> textures;

    // Pictures of the interface share big textures ("pages"), so that a
    // canvas of many pictures draws in few batches. Each picture sits with a
    // margin of its own edge pixels, so filtering never reaches a neighbour.
    static constexpr int kPageSize = 2048;
    static constexpr int kPageMargin = 4;
    static constexpr int kLargestPaged = 512;  // larger pictures keep a texture of their own
    static constexpr std::size_t kMostPages = 4;
    struct Page {
        GLuint id = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    std::vector<Page> pages;
    struct PagedPicture {
        std::weak_ptr<const Texture> owner;
        GLuint page = 0;       // 0: not on a page
        Vector2 offset, scale;  // of the picture within its page
    };
    std::unordered_map<const Texture*, PagedPicture> paged;
    Vector2 pageWhite;  // a white patch on the first page, for plain rectangles
    std::unordered_set<const void*> warned;

    struct DrawItem {
        Matrix4 model;
        const GpuMesh* mesh;
        GLuint texture;
        Color color;
        Vector2 uvOffset, uvScale;
        float depth;
        bool lit;
        uint32_t order;  // in the scene's order, to keep ties stable
    };
    std::vector<DrawItem> opaque, transparent;
    struct TextItem {
        const TextMesh* text;
        Vector3 position;
        float scale;
        float depth;
        uint32_t order;
    };
    std::vector<TextItem> sceneTexts;

    struct Batch {
        GLuint texture;
        uint32_t first, count;
        int projection;  // into `projections`
        bool scene;      // 3D text: depth tested
    };
    std::vector<QuadVertex> quadVertices;
    std::vector<uint32_t> quadIndices;
    std::vector<Batch> batches;
    std::vector<Matrix4> projections;
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    std::size_t quadVboBytes = 0, quadIboBytes = 0;

    std::vector<MeshVertex> meshScratch;
    std::vector<uint8_t> pixelScratch;

    // The frame's camera and light.
    const Camera defaultCamera{};  // its sky, when nothing looks into the scene
    const Camera* camera = nullptr;
    Matrix4 cameraWorld;
    const Light* light = nullptr;
    Matrix4 lightWorld;
    Matrix4 view, viewProjection;
    Vector3 cameraPosition, cameraRight, cameraUp, cameraForward;
    uint64_t frame = 0;

    bool Init(std::string& error);
    void Release();
    void Collect(const SceneObject& object, const Matrix4& parentWorld);
    const GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh);
    const GpuTexture* TextureFor(const std::shared_ptr<const Texture>& texture);
    const PagedPicture* PictureFor(const std::shared_ptr<const Texture>& texture);
    bool PlaceOnPage(int w, int h, std::size_t& page, int& x, int& y);
    void UploadMesh(const Mesh& mesh, GpuMesh& gpu);
    void Sweep();
    void BuildQuads(const Scene& scene, Vector2 framebuffer);
    void AddQuad(GLuint texture, int projection, bool sceneText, const QuadVertex (&v)[4]);
    void AddTriangleFan(GLuint texture, int projection, const QuadVertex* v, int count);
    void AddImage(const Image& image, int projection);
    template <typename Place>
    void AddText(const Font& font, std::string_view text, float size, Color color, Text::Align align, Rect rect,
                 float pixelsPerUnit, int projection, bool sceneText, Place place);
    void AddSceneText(const TextItem& item, int projection);
    void WalkCanvas(const SceneObject& object, int projection, float pixelsPerUnit);
    void UploadAtlas();
    void Cull(std::vector<DrawItem>& items) const;
    void DrawSky(Vector2 framebuffer);
    void DrawItems(const std::vector<DrawItem>& items, Vector2 framebuffer);
    void DrawBatches(bool scenePass);
    void Render(const Scene& scene, Vector2 framebuffer);
};

bool Renderer::Impl::Init(std::string& error) {
    skyProgram = LinkProgram(kSkyVS, FragmentSource(kSkyFS), error);
    if (!skyProgram) return false;
    meshProgram = LinkProgram(kMeshVS, FragmentSource(kMeshFS), error);
    if (!meshProgram) return false;
    quadProgram = LinkProgram(kQuadVS, FragmentSource(kQuadFS), error);
    if (!quadProgram) return false;

    skyU = {glGetUniformLocation(skyProgram, "u_skyTop"), glGetUniformLocation(skyProgram, "u_skyHorizon"),
            glGetUniformLocation(skyProgram, "u_viewHeight")};
    const auto mu = [&](const char* name) { return glGetUniformLocation(meshProgram, name); };
    meshU = {mu("u_model"),      mu("u_viewProjection"), mu("u_normalMatrix"),   mu("u_uvRect"),
             mu("u_texture"),    mu("u_color"),          mu("u_lit"),            mu("u_lightDirection"),
             mu("u_lightColor"), mu("u_ambient"),        mu("u_cameraPosition"), mu("u_fog"),
             mu("u_skyTop"),     mu("u_skyHorizon"),     mu("u_viewHeight")};
    quadU = {glGetUniformLocation(quadProgram, "u_viewProjection"), glGetUniformLocation(quadProgram, "u_image"),
             glGetUniformLocation(quadProgram, "u_atlas")};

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
    glGenerateMipmap(GL_TEXTURE_2D);

    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The sprite square: corners at +-0.5, v = 0 along its top edge.
    Mesh square;
    square.positions = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
    square.normals.assign(4, Vector3{0, 0, -1});
    square.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square.indices = {0, 1, 2, 0, 2, 3};
    UploadMesh(square, quad);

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

    // The first page starts with a white patch: plain rectangles draw from
    // it and so share the batch of the pictures around them.
    {
        std::size_t page = 0;
        int x = 0, y = 0;
        const int side = 4 + 2 * kPageMargin;
        if (PlaceOnPage(side, side, page, x, y)) {
            const std::vector<uint8_t> patch(static_cast<std::size_t>(side * side * 4), 255);
            glBindTexture(GL_TEXTURE_2D, pages[page].id);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, side, side, GL_RGBA, GL_UNSIGNED_BYTE, patch.data());
            glGenerateMipmap(GL_TEXTURE_2D);
            pageWhite = {(static_cast<float>(x) + side * 0.5f) / kPageSize, (static_cast<float>(y) + side * 0.5f) / kPageSize};
        }
    }

    opaque.reserve(256);
    transparent.reserve(256);
    sceneTexts.reserve(16);
    quadVertices.reserve(4096);
    quadIndices.reserve(6144);
    batches.reserve(64);
    projections.reserve(8);
    meshes.reserve(128);
    textures.reserve(64);
    paged.reserve(128);
    return true;
}

void Renderer::Impl::Release() {
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    for (Page& p : pages) glDeleteTextures(1, &p.id);
    pages.clear();
    paged.clear();
    glDeleteVertexArrays(1, &quad.vao);
    glDeleteBuffers(1, &quad.vbo);
    glDeleteBuffers(1, &quad.ibo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &quadVbo);
    glDeleteBuffers(1, &quadIbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &atlasTexture);
    glDeleteSamplers(1, &repeatSampler);
    glDeleteSamplers(1, &clampSampler);
    glDeleteProgram(skyProgram);
    glDeleteProgram(meshProgram);
    glDeleteProgram(quadProgram);
}

void Renderer::Impl::UploadMesh(const Mesh& mesh, GpuMesh& gpu) {
    ++stats.uploads;
    gpu.version = mesh.version;
    const std::size_t n = mesh.positions.size();
    const bool hasNormals = mesh.normals.size() == n, hasColors = mesh.colors.size() == n, hasUvs = mesh.uvs.size() == n;
    gpu.drawable = n > 0;
    for (uint32_t index : mesh.indices) {
        if (index >= n) {
            gpu.drawable = false;
            if (warned.insert(&mesh).second) {
                std::fprintf(stderr, "brimlet: mesh \"%s\" has an index past its %zu vertices; it is not drawn\n",
                             mesh.name.c_str(), n);
            }
            break;
        }
    }
    if (!gpu.drawable) return;
    meshScratch.resize(n);
    Vector3 lo = mesh.positions[0], hi = mesh.positions[0];
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 p = mesh.positions[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        const Vector3 nn = hasNormals ? mesh.normals[i] : Vector3{0, 1, 0};
        const Color c = hasColors ? mesh.colors[i] : Color{};
        const Vector2 uv = hasUvs ? mesh.uvs[i] : Vector2{};
        meshScratch[i] = MeshVertex{{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}};
    }
    gpu.centre = (lo + hi) * 0.5f;
    float farthest = 0.0f;
    for (const Vector3& p : mesh.positions) farthest = std::max(farthest, Vector3::Distance(p, gpu.centre));
    gpu.radius = farthest;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    } else {
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), meshScratch.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpu.vertexCount = static_cast<GLsizei>(n);
    gpu.indexed = !mesh.indices.empty();
    // Sub-meshes all take the renderer's one material: neighbouring ranges
    // are drawn as one.
    gpu.ranges.clear();
    const auto total = static_cast<uint32_t>(mesh.indices.size());
    if (mesh.subMeshes.empty()) {
        gpu.ranges.emplace_back(0, total);
    } else {
        for (const auto& s : mesh.subMeshes) {
            const uint32_t first = std::min(s.first, total);
            const uint32_t count = std::min(s.count, total - first);
            if (count == 0) continue;
            if (!gpu.ranges.empty() && gpu.ranges.back().first + gpu.ranges.back().second == first) {
                gpu.ranges.back().second += count;
            } else {
                gpu.ranges.emplace_back(first, count);
            }
        }
    }
}

const Renderer::Impl::GpuMesh* Renderer::Impl::MeshFor(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh) return nullptr;
    auto [it, isNew] = meshes.try_emplace(mesh.get());
    GpuMesh& gpu = it->second;
    // The same address may come back for a new mesh once the old one is gone.
    const bool sameOwner = !isNew && !gpu.owner.owner_before(mesh) && !mesh.owner_before(gpu.owner);
    if (isNew || !sameOwner || gpu.version != mesh->version) {
        gpu.owner = mesh;
        UploadMesh(*mesh, gpu);
    }
    return gpu.drawable ? &gpu : nullptr;
}

const Renderer::Impl::GpuTexture* Renderer::Impl::TextureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture) return nullptr;
    auto [it, isNew] = textures.try_emplace(texture.get());
    GpuTexture& gpu = it->second;
    const bool sameOwner = !isNew && !gpu.owner.owner_before(texture) && !texture.owner_before(gpu.owner);
    if (!isNew && sameOwner) return gpu.id ? &gpu : nullptr;
    gpu.owner = texture;
    const Texture& t = *texture;
    const std::size_t expected = static_cast<std::size_t>(std::max(0, t.width)) * static_cast<std::size_t>(std::max(0, t.height)) * 4;
    if (t.rgba.empty() || t.width <= 0 || t.height <= 0 || t.rgba.size() != expected) {
        if (!t.rgba.empty() && warned.insert(&t).second) {
            std::fprintf(stderr, "brimlet: texture \"%s\" has %zu bytes for %d x %d pixels; drawn white\n",
                         t.name.c_str(), t.rgba.size(), t.width, t.height);
        }
        if (gpu.id) glDeleteTextures(1, &gpu.id);
        gpu.id = 0;
        return nullptr;  // drawn white
    }
    ++stats.uploads;
    pixelScratch.resize(expected);
    bool translucent = false;
    for (std::size_t i = 0; i < expected; i += 4) {
        const unsigned a = t.rgba[i + 3];
        translucent |= a < 250;
        pixelScratch[i] = static_cast<uint8_t>((t.rgba[i] * a + 127) / 255);
        pixelScratch[i + 1] = static_cast<uint8_t>((t.rgba[i + 1] * a + 127) / 255);
        pixelScratch[i + 2] = static_cast<uint8_t>((t.rgba[i + 2] * a + 127) / 255);
        pixelScratch[i + 3] = static_cast<uint8_t>(a);
    }
    gpu.translucent = translucent;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixelScratch.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return &gpu;
}

bool Renderer::Impl::PlaceOnPage(int w, int h, std::size_t& page, int& x, int& y) {
    for (std::size_t i = 0; i <= pages.size(); ++i) {
        if (i == pages.size()) {
            if (pages.size() >= kMostPages) return false;
            Page fresh;
            glGenTextures(1, &fresh.id);
            glBindTexture(GL_TEXTURE_2D, fresh.id);
            glTexStorage2D(GL_TEXTURE_2D, 12, GL_RGBA8, kPageSize, kPageSize);
            pages.push_back(fresh);
        }
        Page& p = pages[i];
        if (p.shelfX + w > kPageSize) {
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + h > kPageSize) continue;
        page = i;
        x = p.shelfX;
        y = p.shelfY;
        p.shelfX += w;
        p.shelfHeight = std::max(p.shelfHeight, h);
        return true;
    }
    return false;
}

const Renderer::Impl::PagedPicture* Renderer::Impl::PictureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture) return nullptr;
    auto [it, isNew] = paged.try_emplace(texture.get());
    PagedPicture& picture = it->second;
    const bool sameOwner = !isNew && !picture.owner.owner_before(texture) && !texture.owner_before(picture.owner);
    if (!isNew && sameOwner) return picture.page ? &picture : nullptr;
    picture = PagedPicture{texture};
    const Texture& t = *texture;
    const std::size_t expected = static_cast<std::size_t>(std::max(0, t.width)) * static_cast<std::size_t>(std::max(0, t.height)) * 4;
    if (t.rgba.empty() || t.width <= 0 || t.height <= 0 || t.rgba.size() != expected || t.width > kLargestPaged ||
        t.height > kLargestPaged) {
        return nullptr;  // drawn white, or from a texture of its own
    }
    const int m = kPageMargin, w = t.width + 2 * m, h = t.height + 2 * m;
    std::size_t page = 0;
    int x = 0, y = 0;
    if (!PlaceOnPage(w, h, page, x, y)) return nullptr;
    ++stats.uploads;
    pixelScratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int row = 0; row < h; ++row) {
        const int sy = std::clamp(row - m, 0, t.height - 1);
        for (int col = 0; col < w; ++col) {
            const int sx = std::clamp(col - m, 0, t.width - 1);
            const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(sx)) * 4;
            const std::size_t to = (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col)) * 4;
            const unsigned a = t.rgba[from + 3];
            for (int k = 0; k < 3; ++k) {
                pixelScratch[to + static_cast<std::size_t>(k)] = static_cast<uint8_t>((t.rgba[from + static_cast<std::size_t>(k)] * a + 127) / 255);
            }
            pixelScratch[to + 3] = static_cast<uint8_t>(a);
        }
    }
    glBindTexture(GL_TEXTURE_2D, pages[page].id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixelScratch.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    const float inv = 1.0f / static_cast<float>(kPageSize);
    picture.page = pages[page].id;
    picture.offset = {static_cast<float>(x + m) * inv, static_cast<float>(y + m) * inv};
    picture.scale = {static_cast<float>(t.width) * inv, static_cast<float>(t.height) * inv};
    return &picture;
}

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
    // A picture gone from a page leaves its room unused: pages are not
    // repacked (the interface's pictures live as long as the game).
    std::erase_if(paged, [](const auto& entry) { return entry.second.owner.expired(); });
}

void Renderer::Impl::Collect(const SceneObject& object, const Matrix4& parentWorld) {
    if (!object.ActiveInHierarchy()) return;
    const Matrix4 world = parentWorld * object.GetTransform().LocalMatrix();
    const MeshFilter* filter = nullptr;
    const MeshRenderer* meshRenderer = nullptr;
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        if (!c->Enabled()) continue;
        if (auto* f = dynamic_cast<const MeshFilter*>(c)) {
            if (!filter) filter = f;
        } else if (auto* r = dynamic_cast<const MeshRenderer*>(c)) {
            if (!meshRenderer) meshRenderer = r;
        } else if (auto* s = dynamic_cast<const SpriteRenderer*>(c)) {
            if (!s->sprite || s->color.a <= 0.0f) continue;
            const GpuTexture* tex = TextureFor(s->sprite->texture);
            const Vector2 uvMin = s->sprite->uvMin, uvMax = s->sprite->uvMax;
            DrawItem item{world * Matrix4::Scale({s->size.x, s->size.y, 1.0f}),
                          &quad,
                          tex ? tex->id : whiteTexture,
                          s->color,
                          uvMin,
                          uvMax - uvMin,
                          0.0f,
                          false,
                          static_cast<uint32_t>(opaque.size() + transparent.size())};
            const bool translucent = s->color.a < 0.999f || (tex && tex->translucent);
            (translucent ? transparent : opaque).push_back(item);
        } else if (auto* t = dynamic_cast<const TextMesh*>(c)) {
            if (t->GetText().empty() || t->color.a <= 0.0f) continue;
            sceneTexts.push_back(TextItem{t, world.MultiplyPoint({}), world.MultiplyVector({1, 0, 0}).Length(), 0.0f,
                                          static_cast<uint32_t>(sceneTexts.size())});
        } else if (auto* cam = dynamic_cast<const Camera*>(c)) {
            if (!camera) {
                camera = cam;
                cameraWorld = world;
            }
        } else if (auto* l = dynamic_cast<const Light*>(c)) {
            if (!light) {
                light = l;
                lightWorld = world;
            }
        }
    }
    if (filter && meshRenderer && filter->sharedMesh) {
        const Material* material = meshRenderer->sharedMaterial.get();
        const Color color = material ? material->color : Color{};
        if (color.a > 0.0f) {
            if (const GpuMesh* gpu = MeshFor(filter->sharedMesh)) {
                const GpuTexture* tex = material ? TextureFor(material->mainTexture) : nullptr;
                DrawItem item{world, gpu, tex ? tex->id : whiteTexture, color, {0, 0}, {1, 1}, 0.0f, true,
                              static_cast<uint32_t>(opaque.size() + transparent.size())};
                const bool translucent = color.a < 0.999f || (tex && tex->translucent);
                (translucent ? transparent : opaque).push_back(item);
            }
        }
    }
    for (const SceneObject* child : object.Children()) Collect(*child, world);
}

// --- Quads: the interface and text in the scene ---------------------------

void Renderer::Impl::AddQuad(GLuint texture, int projection, bool sceneText, const QuadVertex (&v)[4]) {
    if (batches.empty() || batches.back().texture != texture || batches.back().projection != projection) {
        batches.push_back(Batch{texture, static_cast<uint32_t>(quadIndices.size()), 0, projection, sceneText});
    }
    const auto base = static_cast<uint32_t>(quadVertices.size());
    quadVertices.insert(quadVertices.end(), v, v + 4);
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) quadIndices.push_back(base + k);
    batches.back().count += 6;
}

void Renderer::Impl::AddTriangleFan(GLuint texture, int projection, const QuadVertex* v, int count) {
    if (count < 3) return;
    if (batches.empty() || batches.back().texture != texture || batches.back().projection != projection) {
        batches.push_back(Batch{texture, static_cast<uint32_t>(quadIndices.size()), 0, projection, false});
    }
    const auto base = static_cast<uint32_t>(quadVertices.size());
    quadVertices.insert(quadVertices.end(), v, v + count);
    for (int k = 1; k + 1 < count; ++k) {
        quadIndices.push_back(base);
        quadIndices.push_back(base + static_cast<uint32_t>(k));
        quadIndices.push_back(base + static_cast<uint32_t>(k + 1));
    }
    batches.back().count += static_cast<uint32_t>(3 * (count - 2));
}

void Renderer::Impl::AddImage(const Image& image, int projection) {
    if (image.color.a <= 0.0f) return;
    const Rect r = image.WorldRect();
    if (r.max.x <= r.min.x || r.max.y <= r.min.y) return;
    GLuint texture = pages.empty() ? whiteTexture : pages[0].id;
    Vector2 uvMin = pages.empty() ? Vector2{0, 0} : pageWhite;
    Vector2 uvMax = pages.empty() ? Vector2{1, 1} : pageWhite;
    if (image.sprite) {
        if (const PagedPicture* picture = PictureFor(image.sprite->texture)) {
            texture = picture->page;
            uvMin = picture->offset + image.sprite->uvMin * picture->scale;
            uvMax = picture->offset + image.sprite->uvMax * picture->scale;
        } else if (const GpuTexture* tex = TextureFor(image.sprite->texture)) {
            texture = tex->id;
            uvMin = image.sprite->uvMin;
            uvMax = image.sprite->uvMax;
        }  // else: no pixels, drawn white
    }
    const uint32_t color = PackColor(image.color);
    // v = 0 is the picture's top row, which goes to the rectangle's top.
    const auto vertex = [&](Vector2 p) {
        const float fx = (p.x - r.min.x) / (r.max.x - r.min.x);
        const float fy = (r.max.y - p.y) / (r.max.y - r.min.y);
        return QuadVertex{{p.x, p.y, 0}, {uvMin.x + (uvMax.x - uvMin.x) * fx, uvMin.y + (uvMax.y - uvMin.y) * fy}, color, 0};
    };
    const float fill = image.filled ? image.FillAmount() : 1.0f;
    if (fill <= 0.0f) return;
    if (!image.filled || fill >= 1.0f || image.fillMethod == Image::FillMethod::Horizontal) {
        // A horizontal fill keeps the left part of the picture.
        const float right = r.min.x + (r.max.x - r.min.x) * fill;
        const QuadVertex v[4] = {vertex({r.min.x, r.max.y}), vertex({right, r.max.y}), vertex({right, r.min.y}),
                                 vertex(r.min)};
        AddQuad(texture, projection, false, v);
        return;
    }
    // Radial: a fan from the centre, clockwise from twelve o'clock, cut along
    // the rectangle's edges (corners included) so that the full picture shows
    // at a fill of 1.
    const Vector2 c = (r.min + r.max) * 0.5f, half = (r.max - r.min) * 0.5f;
    const float cornerAngle = std::atan2(half.x, half.y);  // from twelve o'clock to the top right corner
    const float pi = 3.14159265f;
    const float corners[4] = {cornerAngle, pi - cornerAngle, pi + cornerAngle, 2 * pi - cornerAngle};
    const float end = fill * 2 * pi;
    const auto boundary = [&](float angle) {
        const float dx = std::sin(angle), dy = std::cos(angle);
        const float tx = std::fabs(dx) > 1e-6f ? half.x / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-6f ? half.y / std::fabs(dy) : 1e30f;
        const float t = std::min(tx, ty);
        return vertex({c.x + dx * t, c.y + dy * t});
    };
    QuadVertex fan[8];
    int count = 0;
    fan[count++] = vertex(c);
    fan[count++] = boundary(0.0f);
    for (float corner : corners) {
        if (corner < end) fan[count++] = boundary(corner);
    }
    fan[count++] = boundary(end);
    AddTriangleFan(texture, projection, fan, count);
}

// Lays out `text` line by line in a flat frame (x right, y up): the block
// centred vertically on the middle of `rect`, each line placed by `align`.
// `place` turns a point of that frame into a vertex position; with
// `pixelsPerUnit` the line starts and baselines are snapped to whole pixels.
template <typename Place>
void Renderer::Impl::AddText(const Font& font, std::string_view text, float size, Color color, Text::Align align,
                             Rect rect, float pixelsPerUnit, int projection, bool sceneText, Place place) {
    if (text.empty() || color.a <= 0.0f || size <= 0.0f) return;
    const uint32_t packed = PackColor(color);
    int lines = 1;
    for (char ch : text) lines += ch == '\n';
    const float lineHeight = font.LineAdvance() * size;
    const float boxHeight = (font.Ascent() - font.Descent()) * size + lineHeight * static_cast<float>(lines - 1);
    const float centreY = (rect.min.y + rect.max.y) * 0.5f;
    float baseline = centreY + boxHeight * 0.5f - font.Ascent() * size;
    const auto snap = [&](float v) { return pixelsPerUnit > 0 ? std::round(v * pixelsPerUnit) / pixelsPerUnit : v; };
    const auto vertex = [&](float x, float y, float u, float v) {
        const Vector3 p = place(x, y);
        return QuadVertex{{p.x, p.y, p.z}, {u, v}, packed, 1};
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) stop = text.size();
        const std::string_view line = text.substr(start, stop - start);
        const float width = font.Width(line, size);
        float pen = align == Text::Align::Left     ? rect.min.x
                    : align == Text::Align::Right  ? rect.max.x - width
                                                   : (rect.min.x + rect.max.x - width) * 0.5f;
        pen = snap(pen);
        const float y = snap(baseline);
        int previous = -1;
        for (std::size_t i = 0; i < line.size();) {
            const int glyph = font.GlyphIndex(NextCodepoint(line, i));
            if (previous >= 0) pen += font.Kerning(previous, glyph) * size;
            previous = glyph;
            const GlyphAtlas::Glyph* g = atlas.Find(font, glyph);
            if (g && g->visible) {
                const float x0 = pen + g->left * size, x1 = pen + g->right * size;
                const float y0 = y + g->bottom * size, y1 = y + g->top * size;
                const QuadVertex v[4] = {vertex(x0, y1, g->u0, g->v0), vertex(x1, y1, g->u1, g->v0),
                                         vertex(x1, y0, g->u1, g->v1), vertex(x0, y0, g->u0, g->v1)};
                // Glyphs read the atlas only: they join whatever batch is open.
                const GLuint texture = batches.empty() ? whiteTexture : batches.back().texture;
                AddQuad(texture, projection, sceneText, v);
                ++stats.glyphs;
            }
            pen += font.Advance(glyph) * size;
        }
        baseline -= lineHeight;
        start = stop + 1;
    }
}

void Renderer::Impl::AddSceneText(const TextItem& item, int projection) {
    // Centred on the object, in the plane facing the camera.
    const Vector3 origin = item.position, right = cameraRight, up = cameraUp;
    AddText(*faces->Face(false), item.text->GetText(), item.text->size * item.scale, item.text->color,
            Text::Align::Center, Rect{}, 0.0f, projection, true,
            [&](float x, float y) { return origin + right * x + up * y; });
}

void Renderer::Impl::WalkCanvas(const SceneObject& object, int projection, float pixelsPerUnit) {
    if (!object.ActiveInHierarchy()) return;
    for (const auto& component : object.Components()) {
        const Component* c = component.get();
        if (!c->Enabled()) continue;
        if (auto* image = dynamic_cast<const Image*>(c)) {
            AddImage(*image, projection);
        } else if (auto* text = dynamic_cast<const Text*>(c)) {
            if (const Font* font = faces->Face(text->bold)) {
                AddText(*font, text->GetText(), text->fontSize * text->WorldScale(), text->color, text->align, text->WorldRect(),
                        pixelsPerUnit, projection, false, [](float x, float y) { return Vector3{x, y, 0}; });
            }
        }
    }
    for (const SceneObject* child : object.Children()) WalkCanvas(*child, projection, pixelsPerUnit);
}

void Renderer::Impl::BuildQuads(const Scene& scene, Vector2 framebuffer) {
    quadVertices.clear();
    quadIndices.clear();
    batches.clear();
    projections.clear();
    if (faces->regular && !sceneTexts.empty()) {
        projections.push_back(viewProjection);
        for (const TextItem& item : sceneTexts) AddSceneText(item, 0);
    }
    for (const SceneObject* root : scene.Roots()) {
        if (!root->ActiveInHierarchy()) continue;
        const Canvas* canvas = root->GetComponent<Canvas>();
        if (!canvas || !canvas->Enabled()) continue;
        const Vector2 size = canvas->SizeFor(framebuffer);
        projections.push_back(Ortho(size.x, size.y));
        const int projection = static_cast<int>(projections.size()) - 1;
        const float pixelsPerUnit = canvas->ScaleFor(framebuffer);
        for (const SceneObject* child : root->Children()) WalkCanvas(*child, projection, pixelsPerUnit);
    }
}

void Renderer::Impl::UploadAtlas() {
    if (atlas.Version() == atlasVersion) return;
    atlasVersion = atlas.Version();
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (atlas.Width() != atlasWidth || atlas.Height() != atlasHeight) {
        atlasWidth = atlas.Width();
        atlasHeight = atlas.Height();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.Pixels().data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlasWidth, atlasHeight, GL_RED, GL_UNSIGNED_BYTE, atlas.Pixels().data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Drops the draws whose bounding sphere lies wholly outside the view.
void Renderer::Impl::Cull(std::vector<DrawItem>& items) const {
    // The six planes of the view volume from the rows of the matrix: a
    // point p is inside when dot(plane.xyz, p) + plane.w >= 0 for each.
    const Matrix4& m = viewProjection;
    std::array<std::array<float, 4>, 6> planes;
    for (int k = 0; k < 3; ++k) {
        for (int sign = 0; sign < 2; ++sign) {
            auto& plane = planes[static_cast<std::size_t>(k * 2 + sign)];
            const float f = sign ? -1.0f : 1.0f;
            for (int c = 0; c < 4; ++c) plane[static_cast<std::size_t>(c)] = m.At(3, c) + f * m.At(k, c);
            const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            if (len > 0) {
                for (float& v : plane) v /= len;
            }
        }
    }
    const auto outside = [&](const DrawItem& item) {
        const Vector3 c = item.model.MultiplyPoint(item.mesh->centre);
        const float scale = std::max({item.model.MultiplyVector({1, 0, 0}).Length(),
                                      item.model.MultiplyVector({0, 1, 0}).Length(),
                                      item.model.MultiplyVector({0, 0, 1}).Length()});
        const float r = item.mesh->radius * scale;
        for (const auto& p : planes) {
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return true;
        }
        return false;
    };
    items.erase(std::remove_if(items.begin(), items.end(), outside), items.end());
}

void Renderer::Impl::DrawSky(Vector2 framebuffer) {
    const Camera& c = camera ? *camera : defaultCamera;
    glUseProgram(skyProgram);
    glUniform3f(skyU.skyTop, c.skyTop.r, c.skyTop.g, c.skyTop.b);
    glUniform3f(skyU.skyHorizon, c.skyHorizon.r, c.skyHorizon.g, c.skyHorizon.b);
    glUniform1f(skyU.viewHeight, framebuffer.y);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

void Renderer::Impl::DrawItems(const std::vector<DrawItem>& items, Vector2 framebuffer) {
    if (items.empty()) return;
    glUseProgram(meshProgram);
    glUniformMatrix4fv(meshU.viewProjection, 1, GL_FALSE, viewProjection.m.data());
    glUniform1i(meshU.texture, 0);
    glUniform3f(meshU.cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
    glUniform2f(meshU.fog, camera->fogStart, std::max(camera->fogEnd, camera->fogStart + 1e-3f));
    glUniform3f(meshU.skyTop, camera->skyTop.r, camera->skyTop.g, camera->skyTop.b);
    glUniform3f(meshU.skyHorizon, camera->skyHorizon.r, camera->skyHorizon.g, camera->skyHorizon.b);
    glUniform1f(meshU.viewHeight, framebuffer.y);
    if (light) {
        const Vector3 d = lightWorld.MultiplyVector({0, 0, 1}).Normalized();
        const float k = light->intensity;
        glUniform3f(meshU.lightDirection, d.x, d.y, d.z);
        glUniform3f(meshU.lightColor, light->color.r * k, light->color.g * k, light->color.b * k);
        glUniform3f(meshU.ambient, light->ambient.r, light->ambient.g, light->ambient.b);
    } else {
        // No light: colours as they are.
        glUniform3f(meshU.lightDirection, 0, -1, 0);
        glUniform3f(meshU.lightColor, 0, 0, 0);
        glUniform3f(meshU.ambient, 1, 1, 1);
    }
    glActiveTexture(GL_TEXTURE0);
    GLuint boundTexture = 0;
    const GpuMesh* boundMesh = nullptr;
    for (const DrawItem& item : items) {
        if (item.texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, item.texture);
            boundTexture = item.texture;
        }
        const bool sprite = item.mesh == &quad;
        glBindSampler(0, sprite ? clampSampler : repeatSampler);
        // Pictures usually lie on a surface (signs, shadows): pulled a hair
        // towards the camera they win the depth test against it.
        if (sprite) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        if (item.mesh != boundMesh) {
            glBindVertexArray(item.mesh->vao);
            boundMesh = item.mesh;
        }
        glUniformMatrix4fv(meshU.model, 1, GL_FALSE, item.model.m.data());
        const auto normal = NormalMatrix(item.model);
        glUniformMatrix3fv(meshU.normalMatrix, 1, GL_FALSE, normal.data());
        glUniform4f(meshU.uvRect, item.uvOffset.x, item.uvOffset.y, item.uvScale.x, item.uvScale.y);
        glUniform4f(meshU.color, item.color.r, item.color.g, item.color.b, item.color.a);
        glUniform1f(meshU.lit, item.lit ? 1.0f : 0.0f);
        if (item.mesh->indexed) {
            for (const auto& [first, count] : item.mesh->ranges) {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
                ++stats.drawCalls;
            }
        } else {
            glDrawArrays(GL_TRIANGLES, 0, item.mesh->vertexCount - item.mesh->vertexCount % 3);
            ++stats.drawCalls;
        }
        ++stats.meshes;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindSampler(0, 0);
}

void Renderer::Impl::DrawBatches(bool scenePass) {
    bool any = false;
    for (const Batch& b : batches) any |= b.scene == scenePass;
    if (!any) return;
    glUseProgram(quadProgram);
    glUniform1i(quadU.image, 0);
    glUniform1i(quadU.atlas, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, clampSampler);
    glBindVertexArray(quadVao);
    int boundProjection = -1;
    for (const Batch& b : batches) {
        if (b.scene != scenePass || b.count == 0) continue;
        if (b.projection != boundProjection) {
            glUniformMatrix4fv(quadU.viewProjection, 1, GL_FALSE, projections[static_cast<std::size_t>(b.projection)].m.data());
            boundProjection = b.projection;
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.first) * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glBindSampler(0, 0);
}

void Renderer::Impl::Render(const Scene& scene, Vector2 framebuffer) {
    stats = {};
    ++frame;
    opaque.clear();
    transparent.clear();
    sceneTexts.clear();
    camera = nullptr;
    light = nullptr;
    const Matrix4 identity;
    for (const SceneObject* root : scene.Roots()) Collect(*root, identity);

    const float aspect = framebuffer.x / std::max(1.0f, framebuffer.y);
    if (camera) {
        cameraPosition = cameraWorld.MultiplyPoint({});
        cameraRight = cameraWorld.MultiplyVector({1, 0, 0}).Normalized();
        cameraUp = cameraWorld.MultiplyVector({0, 1, 0}).Normalized();
        cameraForward = cameraWorld.MultiplyVector({0, 0, 1}).Normalized();
        // The camera looks along its +z; GL's eye space looks along -z.
        view = Matrix4::Scale({1, 1, -1}) * cameraWorld.InverseAffine();
        viewProjection = Perspective(camera->fieldOfView, aspect, camera->nearPlane, camera->farPlane) * view;
        Cull(opaque);
        Cull(transparent);
        for (DrawItem& item : transparent) {
            const Vector3 centre = item.model.MultiplyPoint(item.mesh->centre);
            item.depth = Vector3::Dot(centre - cameraPosition, cameraForward);
        }
        // Far to near; ties keep the scene's order. (std::sort with the order
        // as a tie-break: a stable sort would want a buffer every frame.)
        std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
        });
        for (TextItem& t : sceneTexts) t.depth = Vector3::Dot(t.position - cameraPosition, cameraForward);
        std::sort(sceneTexts.begin(), sceneTexts.end(), [](const TextItem& a, const TextItem& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
        });
    } else {
        // Nothing looks into the scene: only the sky and the canvases.
        opaque.clear();
        transparent.clear();
        sceneTexts.clear();
    }

    // Glyphs new this frame may grow the atlas, which moves the v coordinates
    // of those already laid out: lay out again when it did.
    const uint32_t atlasEpoch = atlas.Epoch();
    BuildQuads(scene, framebuffer);
    if (atlas.Epoch() != atlasEpoch) {
        stats.glyphs = 0;
        BuildQuads(scene, framebuffer);
    }
    UploadAtlas();

    glViewport(0, 0, static_cast<GLsizei>(framebuffer.x), static_cast<GLsizei>(framebuffer.y));
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    DrawSky(framebuffer);

    if (camera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        DrawItems(opaque, framebuffer);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawItems(transparent, framebuffer);
    }

    const std::size_t vbytes = quadVertices.size() * sizeof(QuadVertex);
    const std::size_t ibytes = quadIndices.size() * sizeof(uint32_t);
    if (vbytes > 0) {
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        if (vbytes > quadVboBytes) {
            quadVboBytes = std::max(vbytes, quadVboBytes * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVboBytes), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), quadVertices.data());
        if (ibytes > quadIboBytes) {
            quadIboBytes = std::max(ibytes, quadIboBytes * 2);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIboBytes), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), quadIndices.data());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (camera) {
            // Text in the scene: hidden behind what stands in front of it.
            glEnable(GL_DEPTH_TEST);
            DrawBatches(true);
        }
        glDisable(GL_DEPTH_TEST);
        DrawBatches(false);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    if (frame % 600 == 0) Sweep();
}

// --- Public face -----------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Renderer::~Renderer() {
    if (m_impl) m_impl->Release();
}

std::unique_ptr<Renderer> Renderer::Create(const FontFaces& faces, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->faces = &faces;
    if (!impl->Init(error)) {
        impl->Release();
        return nullptr;
    }
    // The printable ASCII glyphs of both faces go into the atlas now: numbers
    // and signs first seen in the middle of a run would otherwise grow it then.
    for (const Font* font : {faces.regular.get(), faces.bold.get()}) {
        if (!font) continue;
        for (int c = 32; c < 127; ++c) impl->atlas.Find(*font, font->GlyphIndex(c));
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::Render(const Scene& scene, Vector2 framebufferPixels) { m_impl->Render(scene, framebufferPixels); }
const RenderStats& Renderer::Stats() const { return m_impl->stats; }
void Renderer::Finish() { glFinish(); }

// --- Off-screen target -----------------------------------------------------

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, int samples, std::string& error) {
    std::unique_ptr<OffscreenTarget> t(new OffscreenTarget());
    t->m_width = width;
    t->m_height = height;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
    t->m_multisampled = samples > 1;

    glGenRenderbuffers(1, &t->m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, t->m_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->m_multisampled ? samples : 0, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &t->m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->m_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->m_multisampled ? samples : 0, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &t->m_drawFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t->m_drawFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->m_depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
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
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_drawFbo);
    if (m_resolveFbo) glDeleteFramebuffers(1, &m_resolveFbo);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteRenderbuffers(1, &m_depth);
    if (m_resolveColor) glDeleteRenderbuffers(1, &m_resolveColor);
}

void OffscreenTarget::Bind() { glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo); }

void OffscreenTarget::Read(std::vector<uint8_t>& rgba) {
    GLuint readFbo = m_drawFbo;
    if (m_multisampled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_drawFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        readFbo = m_resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    const std::size_t row = static_cast<std::size_t>(m_width) * 4;
    rgba.resize(row * static_cast<std::size_t>(m_height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The picture is opaque whatever blending left in the alpha channel.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // GL's rows run bottom to top.
    std::vector<uint8_t> swap(row);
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
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = file.string() + ": no picture to write";
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace engine::gl
