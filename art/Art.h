// Brimlet's art, made in code: the palette, a small kit for low-poly meshes,
// the pictures (tile signs, tile surfaces, the character's shadow) and the
// functions the scene builder calls to dress its objects and templates.
//
// Everything here is built once per process and shared: meshes and pictures
// are made the first time they are asked for and handed out as shared
// pointers, so copies of a template draw the same mesh with the same
// material. Meshes are flat shaded (one normal per triangle, three vertices
// of their own) and carry their colours per vertex; materials are white
// unless a picture needs a tint, so one material serves a whole block of
// scenery. A surface is drawn as vertex colour x main texture x material
// colour, lit by the one light; a picture's row 0 is its top.
//
// docs/art.md describes the look and every model and picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

namespace engine {
class Scene;
class SceneObject;
class TextMesh;
}  // namespace engine

namespace brimlet::art {

using engine::Color;
using engine::Matrix4;
using engine::Vector2;
using engine::Vector3;

// ---- palette ----

namespace palette {
inline constexpr Color SkyTop = Color::Hex(0x7EC8F8);
inline constexpr Color SkyHorizon = Color::Hex(0xFDE2F3);
inline constexpr Color TileTop = Color::Hex(0xFFF6E5);
inline constexpr Color TileSide = Color::Hex(0xF2C894);
inline constexpr Color TileUnder = Color::Hex(0xD9A877);
inline constexpr Color Ink = Color::Hex(0x2F3A56);
inline constexpr Color LaneSwitch = Color::Hex(0xFF7A6B);
inline constexpr Color LongHop = Color::Hex(0x4ECDC4);
inline constexpr Color SwitchTile = Color::Hex(0x9B7BFF);
inline constexpr Color Glass = Color::Hex(0xA8E6FF);
inline constexpr Color Body = Color::Hex(0xFFD447);
inline constexpr Color BodyShade = Color::Hex(0xF5B93A);
inline constexpr Color Belly = Color::Hex(0xFFF2C2);
inline constexpr Color Beak = Color::Hex(0xFF9F43);
inline constexpr Color Cheek = Color::Hex(0xFF9DB0);
inline constexpr Color Highlight = Color::Hex(0xFFFDF7);
inline constexpr Color Grass = Color::Hex(0x8BD17C);
inline constexpr Color GrassDark = Color::Hex(0x6DBA6A);
inline constexpr Color Rock = Color::Hex(0xB9B7D6);
inline constexpr Color RockDark = Color::Hex(0x9C98C2);
inline constexpr Color Soil = Color::Hex(0xC9A98E);
inline constexpr Color Water = Color::Hex(0x6EC6FF);
inline constexpr Color Bark = Color::Hex(0xA97C6B);
inline constexpr Color Leaf = Color::Hex(0x7CCB7A);
inline constexpr Color LeafLight = Color::Hex(0xA6DE8A);
inline constexpr Color Blossom = Color::Hex(0xFFB3C7);
inline constexpr Color Cloud = Color::Hex(0xFDF9FF);
inline constexpr Color CloudShade = Color::Hex(0xE6E2F4);
inline constexpr Color Gold = Color::Hex(0xFFC23C);
inline constexpr Color SunLight = Color::Hex(0xFFF1DC);  // at kSunIntensity
inline constexpr Color Ambient = Color::Hex(0x8C8FA3);
}  // namespace palette

// The sun's strength: with the ambient light, a top in full sun comes out at
// about its own colour, and a side turned away at a little over half of it.
inline constexpr float kSunIntensity = 0.62f;

// Colour arithmetic for shading vertex colours.
Color Mix(Color a, Color b, float t);
Color Scale(Color c, float brightness);

// ---- the mesh kit ----

// A small deterministic random source for jitter: the same seed gives the
// same rock, tree or cloud on every machine.
class Jitter {
public:
    explicit Jitter(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {
        if (m_state == 0) m_state = 0x9E3779B9u;  // the one state the generator never leaves
    }
    float Next();                          // in [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t m_state;
};

// Collects flat-shaded triangles. Shapes are added through a placement
// (`at`) that moves, turns and scales them; normals are taken from the placed
// triangle, so a squashed sphere still shades right. The built mesh shares
// vertices between triangles, each triangle's face on its last vertex.
class MeshBuilder {
public:
    // One triangle, counter-clockwise seen from the side its normal points to.
    void Triangle(const Matrix4& at, Vector3 a, Vector3 b, Vector3 c, Color color, Vector2 ua = {}, Vector2 ub = {},
                  Vector2 uc = {});
    // The mesh made so far; the builder starts empty again.
    std::shared_ptr<engine::Mesh> Build(std::string name);

private:
    engine::Mesh m_mesh;
};

// How a shape is coloured: a face is `top` when its normal points up more
// than `topFrom`, `bottom` when it points down more than that, else `side`;
// `variation` darkens or lightens each face a little (0 for none), the
// low-poly sparkle.
struct Paint {
    Color top;
    Color side;
    Color bottom;
    float topFrom = 0.7f;
    float variation = 0.0f;
    uint32_t seed = 1;
};
inline Paint Solid(Color c, float variation = 0.0f, uint32_t seed = 1) {
    return Paint{c, c, c, 0.7f, variation, seed};
}

// A box of half extents `half` centred at the origin of `at`, its edges cut
// at 45 degrees by `bevel`. Texture coordinates project the box from above
// onto [0, 1] x [0, 1] (u along x, v from the far +z edge at 0 to the near
// edge at 1), so a picture lies upright on the top face.
void AddBevelBox(MeshBuilder& b, const Matrix4& at, Vector3 half, float bevel, const Paint& paint);
// A sphere of radius 1 from a subdivided icosahedron (0: 20 faces, 1: 80,
// 2: 320); `roughness` pushes each corner in or out by up to that fraction.
void AddIcosphere(MeshBuilder& b, const Matrix4& at, int subdivisions, const Paint& paint, float roughness = 0.0f,
                  uint32_t seed = 1);
// A frustum standing on y = 0 up to y = height; radiusTop 0 makes a cone.
// `roughness` jitters the rim radii; caps close the ends.
void AddCylinder(MeshBuilder& b, const Matrix4& at, float radiusBottom, float radiusTop, float height, int segments,
                 const Paint& paint, float roughness = 0.0f, uint32_t seed = 1);
// A flat disc facing up at y = 0.
void AddDisc(MeshBuilder& b, const Matrix4& at, float radius, int segments, Color color, float roughness = 0.0f,
             uint32_t seed = 1);

// Low-poly pieces of scenery, each about a unit across before `at` scales it.
void AddRock(MeshBuilder& b, const Matrix4& at, uint32_t seed);
void AddTree(MeshBuilder& b, const Matrix4& at, uint32_t seed);      // about 1.6 tall, standing on y = 0
void AddCloud(MeshBuilder& b, const Matrix4& at, uint32_t seed);     // a puff of lumps, about 2 long
// A floating island: grass on top at y = 0, rock tapering down below it;
// with `pond` a little water on the grass.
void AddIsland(MeshBuilder& b, const Matrix4& at, float radius, uint32_t seed, bool pond);

// ---- shared meshes and pictures ----

// Size of a tile's slab: its top lies at y = 0, its footprint is square.
inline constexpr float kTileWidth = 1.04f;     // world units, across and along the course
inline constexpr float kTileDepth = 0.30f;     // world units below the top
inline constexpr float kSignSize = 0.80f;      // world units, the sign picture's side
inline constexpr float kSignLift = 0.006f;     // world units above the top

std::shared_ptr<engine::Mesh> TileMesh();
// The tile's sign pictures in the tile's table order: switch; counts 1..3;
// long hops of 2 and 3; switch with counts 1..3; switch with long hops.
const std::vector<std::shared_ptr<const engine::Sprite>>& SignSprites();
// The numerals of the count signs, drawn upright beside the turned sign:
// 1..3 for plain counts, then 1..3 for switch tiles that count.
const std::vector<std::shared_ptr<const engine::Sprite>>& NumeralSprites();
// The numeral a count sign goes with, or null for any other sign.
std::shared_ptr<const engine::Sprite> NumeralFor(const std::shared_ptr<const engine::Sprite>& sign);
// The tile's surface textures in table order: plain, long 2, long 3, counts 1..3.
const std::vector<std::shared_ptr<const engine::Texture>>& SurfaceTextures();
std::shared_ptr<const engine::Sprite> ShadowSprite();

// The names the tables are known by, in table order.
const std::vector<std::string>& SignNames();
const std::vector<std::string>& SurfaceNames();

// The scenery blocks, in the order the stage ring uses them.
inline constexpr int kBlockKinds = 4;
const char* BlockName(int kind);

// ---- dressing the scene ----

// Mesh, material and sign placement of the tile template (the object with a
// MeshRenderer and a child holding the sign's SpriteRenderer).
void DressTile(engine::SceneObject& tile);
// The character's look under the player object: "Model" (the posed body,
// at rest), "Shadow" (a soft blob on the ground that follows the model) and
// "Dust" (a puff ring raised by each landing).
void BuildCharacter(engine::Scene& scene, engine::SceneObject& player);
// The parts of scenery block `kind` under `block`, all drawn with one material.
void BuildBlock(engine::Scene& scene, engine::SceneObject& block, int kind);
// Makes every block's parts now, on any thread: made ahead while the window
// opens, BuildBlock finds them made (or waits for them being made).
void MakeBlockPartsAhead();
// The starting platform's island under the object carrying `Starting`.
void BuildStarting(engine::Scene& scene, engine::SceneObject& starting);
// The camera's offset, lens, sky and fog, and the fixed view down the course.
void DressCamera(engine::SceneObject& camera);
// The sun: a child "Light" of the stage object.
engine::SceneObject* BuildLight(engine::Scene& scene, engine::SceneObject& stage);
// The step effect's ring of puffs and sparkles.
void BuildStep(engine::Scene& scene, engine::SceneObject& step);
// The floating score label's text style.
void DressScoreLabel(engine::TextMesh& text);

// The camera: its offset from the point it follows (world units), its fixed
// view (Euler angles, degrees) and its lens. It sits straight behind and
// above the character, looking down the course, which runs up the middle of
// the screen with the character in the lower third and the floating score
// labels over both lanes on screen.
inline constexpr Vector3 kCameraDist{0.0f, 4.6f, -3.9f};
inline constexpr Vector3 kCameraEuler{37.0f, 0.0f, 0.0f};
inline constexpr float kCameraFieldOfView = 50.0f;  // degrees, vertical

// The sun's turn at rest (Euler angles, degrees): shining down, to the right
// and away from the viewer, from the upper left over the camera's shoulder.
inline constexpr Vector3 kLightEuler{52.0f, 55.0f, 0.0f};

}  // namespace brimlet::art
