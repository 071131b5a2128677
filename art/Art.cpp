// The game's models and how the scene builder's objects are dressed with
// them: the tile slab, the character, the scenery blocks, the starting
// island, the step effect, the camera's view and the sun.
#include "art/Art.h"

#include <cmath>
#include <utility>

#include "art/ArtLandingDust.h"
#include "art/ArtTileLook.h"
#include "art/Looks.h"
#include "core/CameraController.h"
#include "engine/FrameCode.h"
#include "engine/Mesh.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "scenery/BlobShadow.h"
#include "scenery/CombineMeshes.h"
#include "profile/User.h"
#include "shell/GameApplication.h"

namespace brimlet::art {

namespace {

constexpr float kDeg = 3.14159265358979323846f / 180.0f;

// Where the character looks, in degrees round the vertical from +z towards
// +x: back over its left shoulder towards the camera, so that the player
// sees a face in three-quarter view, lit by the sun, and not the back of a
// ball. A round body hops as well either way.
constexpr float kFaceYaw = 200.0f;

Matrix4 At(Vector3 position, Vector3 euler = {}, Vector3 scale = {1, 1, 1}) {
    return Matrix4::TRS(position, euler, scale);
}
Matrix4 At(Vector3 position, float uniformScale) { return Matrix4::TRS(position, {}, {uniformScale, uniformScale, uniformScale}); }

// A direction from yaw and pitch, degrees.
Vector3 Direction(float yaw, float pitch) {
    return {std::sin(yaw * kDeg) * std::cos(pitch * kDeg), std::sin(pitch * kDeg),
            std::cos(yaw * kDeg) * std::cos(pitch * kDeg)};
}

// Recolours the faces of `mesh` whose normal lies within a cone round `axis`
// (a face is its triangle's last vertex: the builder shares the others).
void PaintFacing(engine::Mesh& mesh, Vector3 axis, float minDot, Color color) {
    for (std::size_t t = 2; t < mesh.indices.size(); t += 3) {
        const uint32_t face = mesh.indices[t];
        if (Vector3::Dot(mesh.normals[face], axis) < minDot) continue;
        mesh.colors[face] = color;
    }
}

std::shared_ptr<engine::Material> NewMaterial(std::string name, std::shared_ptr<const engine::Texture> texture = {}) {
    auto m = std::make_shared<engine::Material>();
    m->name = std::move(name);
    m->mainTexture = std::move(texture);
    m->color = Color{1, 1, 1, 1};
    return m;
}

struct Part {
    std::string name;
    Vector3 position;
    std::shared_ptr<engine::Mesh> mesh;
};

// Adds each part as a child object drawing its mesh with `material`.
void AddParts(engine::Scene& scene, engine::SceneObject& parent, const std::vector<Part>& parts,
              const std::shared_ptr<engine::Material>& material) {
    for (const Part& part : parts) {
        engine::SceneObject* o = scene.CreateObject(part.name, &parent);
        o->GetTransform().SetLocalPosition(part.position);
        o->AddComponent<engine::MeshFilter>()->sharedMesh = part.mesh;
        o->AddComponent<engine::MeshRenderer>()->sharedMaterial = material;
    }
}

// ---- the tile ----

std::shared_ptr<engine::Mesh> MakeTileMesh(bool glass) {
    MeshBuilder b;
    const Paint clay{palette::TileTop, palette::TileSide, palette::TileUnder, 0.9f, 0.0f, 1};
    // Glass is pale all round; the material's tint gives it its colour.
    const Paint pane{Color{1, 1, 1, 1}, Color{0.86f, 0.93f, 1.0f, 1.0f}, Color{0.78f, 0.88f, 1.0f, 1.0f}, 0.9f, 0.0f, 1};
    const float half = kTileWidth * 0.5f;
    AddBevelBox(b, At({0, -kTileDepth * 0.5f, 0}), {half, kTileDepth * 0.5f, half}, 0.07f, glass ? pane : clay);
    return b.Build(glass ? "tile_glass" : "tile");
}

std::shared_ptr<engine::Mesh> GlassTileMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = MakeTileMesh(true);
    return mesh;
}

// ---- the character ----

std::vector<Part> MakeCharacterParts(const LookInfo& look) {
    {
        std::vector<Part> p;
        const Vector3 centre{0.0f, 0.25f, 0.0f};
        const Vector3 radii{0.22f, 0.215f, 0.21f};
        const auto surface = [&](Vector3 d) { return centre + Vector3{d.x * radii.x, d.y * radii.y, d.z * radii.z}; };

        MeshBuilder b;
        AddIcosphere(b, At(centre, {}, radii), 2,
                     Paint{Mix(look.body, palette::Highlight, 0.15f), look.body, look.shade, 0.6f, 0.02f, 3});
        // A paler breast under the face.
        auto body = b.Build("character_body");
        PaintFacing(*body, Direction(kFaceYaw, -38.0f), 0.8f, look.belly);
        p.push_back({"Body", {}, std::move(body)});

        for (float side : {-1.0f, 1.0f}) {
            const float yaw = kFaceYaw + side * 27.0f;
            const Vector3 d = Direction(yaw, 18.0f);
            const Vector3 eye = surface(d) - d * 0.008f;
            AddIcosphere(b, At(eye, {-18.0f, yaw, 0.0f}, {0.048f, 0.066f, 0.03f}), 1, Solid(palette::Ink));
            // Catch-lights on the eye's front, up and towards the sun.
            const Vector3 right = Direction(yaw + 90.0f, 0.0f);
            AddIcosphere(b, At(eye + d * 0.024f + Vector3{0, 0.02f, 0} - right * 0.012f, 0.015f), 1,
                         Solid(palette::Highlight));
            AddIcosphere(b, At(eye + d * 0.026f - Vector3{0, 0.016f, 0} + right * 0.014f, 0.008f), 0,
                         Solid(palette::Highlight));
        }
        p.push_back({"Eyes", {}, b.Build("character_eyes")});

        const Vector3 face = Direction(kFaceYaw, 4.0f);
        AddCylinder(b, At(surface(face) - face * 0.02f, {86.0f, kFaceYaw, 0.0f}), 0.042f, 0.0f, 0.08f, 6,
                    Solid(palette::Beak, 0.04f, 5));
        p.push_back({"Beak", {}, b.Build("character_beak")});

        for (float side : {-1.0f, 1.0f}) {
            const float yaw = kFaceYaw + side * 50.0f;
            const Vector3 d = Direction(yaw, -2.0f);
            AddIcosphere(b, At(surface(d) - d * 0.01f, {6.0f, yaw, 0.0f}, {0.04f, 0.024f, 0.012f}), 1,
                         Solid(palette::Cheek));
        }
        p.push_back({"Cheeks", {}, b.Build("character_cheeks")});

        for (float side : {-1.0f, 1.0f}) {
            const float yaw = kFaceYaw + side * 92.0f;
            const Vector3 d = Direction(yaw, -22.0f);
            AddIcosphere(b, At(surface(d) - d * 0.012f, {-20.0f, yaw, side * -25.0f}, {0.028f, 0.075f, 0.06f}), 1,
                         Solid(look.shade, 0.03f, 7));
        }
        p.push_back({"Wings", {}, b.Build("character_wings")});

        for (float side : {-1.0f, 1.0f}) {
            const Vector3 across = Direction(kFaceYaw + 90.0f, 0.0f) * (side * 0.045f);
            const Vector3 forward = Direction(kFaceYaw, 0.0f) * 0.05f;
            AddIcosphere(b, At(across + forward + Vector3{0, 0.026f, 0}, {0.0f, kFaceYaw, 0.0f}, {0.055f, 0.026f, 0.075f}), 1,
                         Paint{palette::Beak, palette::Beak, Scale(palette::Beak, 0.85f), 0.6f, 0.03f, 9});
        }
        p.push_back({"Feet", {}, b.Build("character_feet")});

        // Two little feathers on top, swept back from the face.
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 back = Direction(kFaceYaw + 180.0f, 0.0f) * 0.025f;
            AddIcosphere(b, At(Vector3{0.0f, 0.47f, 0.0f} + back * (side > 0 ? 1.0f : -0.4f),
                               {side * 14.0f - 25.0f, kFaceYaw, 0.0f}, {0.018f, 0.05f, 0.03f}),
                         1, Solid(side > 0 ? look.shade : look.body, 0.03f, 11));
        }
        p.push_back({"Tuft", {}, b.Build("character_tuft")});
        if (look.crown) {
            // A little gold crown over the tuft: a band and five points, tilted back a touch.
            const Matrix4 at = At({0.0f, 0.43f, 0.015f}, {-10.0f, 0.0f, 0.0f});
            const Paint gold{Mix(palette::Gold, palette::Highlight, 0.3f), palette::Gold, Scale(palette::Gold, 0.8f), 0.6f,
                             0.03f, 13};
            AddCylinder(b, at, 0.075f, 0.08f, 0.04f, 10, gold);
            for (int i = 0; i < 5; ++i) {
                const Vector3 d = Direction(kFaceYaw + 72.0f * static_cast<float>(i), 0.0f);
                AddCylinder(b, at * At(Vector3{d.x * 0.068f, 0.035f, d.z * 0.068f}), 0.018f, 0.0f, 0.05f, 4, gold);
            }
            AddIcosphere(b, at * At(Vector3{Direction(kFaceYaw, 0.0f).x * 0.08f, 0.02f, Direction(kFaceYaw, 0.0f).z * 0.08f}, 0.016f),
                         1, Solid(palette::Cheek));
            p.push_back({"Crown", {}, b.Build("character_crown")});
        }
        return p;
    }
}

const std::vector<Part>& CharacterParts(int look) {
    // A look's parts are made once and never changed: what is returned may
    // be read without the lock.
    const std::lock_guard<std::recursive_mutex> hold(CharacterLock());
    static std::vector<std::vector<Part>> parts(kLooks);
    const int n = look >= 0 && look < kLooks ? look : 0;
    auto& slot = parts[static_cast<std::size_t>(n)];
    if (slot.empty()) slot = MakeCharacterParts(Look(n));
    return slot;
}

// ---- the scenery ----

// The parts of a block lie within its first eight units along z: the ring
// moves a block forward once the character is a block length past its
// start, and whatever lies in its last stretch would still be in view at
// the bottom of the screen, and vanish.
std::vector<Part> BlockParts(int kind) {
    static const std::vector<std::vector<Part>> blocks = [] {
        std::vector<std::vector<Part>> all(kBlockKinds);
        const auto grove = [](MeshBuilder& b, const std::vector<Vector3>& spots, uint32_t seed) {
            for (std::size_t i = 0; i < spots.size(); ++i) {
                const float s = 0.75f + 0.1f * static_cast<float>((seed + i) % 4);
                AddTree(b, At(spots[i], {0, 40.0f * static_cast<float>(i), 0}, {s, s, s}), seed + 17u * static_cast<uint32_t>(i));
            }
        };
        const Paint bush{palette::LeafLight, palette::Leaf, palette::GrassDark, 0.5f, 0.06f, 21};
        MeshBuilder b;

        // Islands: a wide island with a pond on the left, a small rocky one
        // on the right, a low one far below, and clouds.
        {
            auto& parts = all[0];
            AddIsland(b, Matrix4::Identity(), 2.0f, 101, true);
            AddIcosphere(b, At({0.9f, 0.12f, -0.9f}, {}, {0.32f, 0.26f, 0.32f}), 1, bush, 0.12f, 4);
            AddIcosphere(b, At({1.3f, 0.08f, -0.5f}, {}, {0.2f, 0.16f, 0.2f}), 1, bush, 0.12f, 5);
            AddRock(b, At({-0.9f, 0.0f, 0.8f}, 0.7f), 6);
            AddTree(b, At({-1.1f, 0.0f, -0.7f}, 0.8f), 7);
            parts.push_back({"IslandWest", {-4.4f, -0.8f, 3.6f}, b.Build("islands_west")});
            AddIsland(b, Matrix4::Identity(), 1.0f, 102, false);
            AddRock(b, At({0.2f, 0.0f, 0.1f}, 0.5f), 8);
            parts.push_back({"IslandEast", {2.5f, -1.5f, 6.8f}, b.Build("islands_east")});
            AddIsland(b, Matrix4::Identity(), 1.4f, 103, true);
            AddRock(b, At({0.5f, 0.0f, 0.4f}, 0.6f), 9);
            parts.push_back({"IslandLow", {-2.4f, -3.6f, 6.4f}, b.Build("islands_low")});
            AddCloud(b, At({0, 0, 0}, 1.3f), 104);
            parts.push_back({"CloudNear", {2.8f, -2.6f, 1.6f}, b.Build("islands_cloud_near")});
            AddCloud(b, At({0, 0, 0}, 1.7f), 105);
            parts.push_back({"CloudFar", {-7.0f, 0.4f, 6.6f}, b.Build("islands_cloud_far")});
        }
        // Grove: two islands of trees.
        {
            auto& parts = all[1];
            AddIsland(b, Matrix4::Identity(), 2.1f, 201, false);
            grove(b, {{-0.9f, 0, -0.8f}, {0.4f, 0, -1.1f}, {1.1f, 0, 0.2f}, {-0.2f, 0, 0.6f}, {-1.3f, 0, 0.7f}, {0.6f, 0, 1.2f}},
                  202);
            AddIcosphere(b, At({1.5f, 0.1f, -0.6f}, {}, {0.28f, 0.22f, 0.28f}), 1, bush, 0.12f, 6);
            parts.push_back({"GroveWest", {-4.1f, -0.6f, 5.0f}, b.Build("grove_west")});
            AddIsland(b, Matrix4::Identity(), 1.15f, 203, false);
            grove(b, {{-0.3f, 0, 0.2f}, {0.45f, 0, -0.35f}}, 204);
            parts.push_back({"GroveEast", {2.8f, -1.1f, 2.2f}, b.Build("grove_east")});
            AddIsland(b, Matrix4::Identity(), 0.8f, 205, false);
            grove(b, {{0.0f, 0, 0.0f}}, 206);
            parts.push_back({"GroveLow", {-2.2f, -2.8f, 7.0f}, b.Build("grove_low")});
            AddCloud(b, At({0, 0, 0}, 1.5f), 207);
            parts.push_back({"Cloud", {-3.4f, -4.2f, 1.5f}, b.Build("grove_cloud")});
        }
        // Rocks: stacks of boulders rising from the haze, loose floating
        // rocks, and an island whose pond spills over its edge.
        {
            auto& parts = all[2];
            const auto stack = [&](float height, float width, uint32_t seed) {
                Jitter j(seed);
                float y = -height;
                float s = width;
                while (y < -0.5f) {
                    const float x = j.Range(-0.1f, 0.1f) * s, z = j.Range(-0.1f, 0.1f) * s;
                    AddRock(b, At({x, y - s * 0.15f, z}, {0, j.Range(0.0f, 360.0f), 0}, {s, s * 1.15f, s}), seed++);
                    y += s * 0.72f;
                    s *= 0.8f;
                }
                AddIsland(b, At({0, 0, 0}, {}, {1, 0.6f, 1}), s * 0.75f, seed + 50u, false);
            };
            stack(4.2f, 2.0f, 301);
            AddTree(b, At({0.1f, 0.0f, -0.1f}, 0.7f), 302);
            parts.push_back({"StackWest", {-3.0f, 0.0f, 3.2f}, b.Build("rocks_stack_west")});
            stack(3.2f, 1.4f, 311);
            parts.push_back({"StackEast", {2.6f, -1.3f, 6.8f}, b.Build("rocks_stack_east")});
            AddRock(b, At({0, 0, 0}, 0.8f), 321);
            AddRock(b, At({3.4f, -2.2f, 0.6f}, 0.5f), 322);
            AddRock(b, At({8.6f, -2.0f, -4.8f}, 0.65f), 323);
            parts.push_back({"Floaters", {-5.4f, 0.3f, 7.0f}, b.Build("rocks_floaters")});
            AddIsland(b, Matrix4::Identity(), 1.4f, 331, true);
            // The falls: a sheet of water down the island's side facing the course.
            const Paint water{Mix(palette::Water, palette::Highlight, 0.35f), palette::Water, palette::Water, 0.7f, 0.05f, 332};
            AddBevelBox(b, At({1.3f, -0.95f, 0.1f}), {0.06f, 0.95f, 0.45f}, 0.04f, water);
            AddCloud(b, At({1.35f, -2.0f, 0.1f}, {0, 90.0f, 0}, {0.55f, 0.5f, 0.55f}), 333);
            parts.push_back({"Falls", {-5.2f, -1.2f, 6.4f}, b.Build("rocks_falls")});
            AddCloud(b, At({0, 0, 0}, 1.2f), 334);
            parts.push_back({"Cloud", {3.0f, -2.4f, 4.4f}, b.Build("rocks_cloud")});
        }
        // Lake: a broad low island holding a lake with lily pads and a
        // little rock in it, a bank of clouds drifting on the right, and a
        // lone pine on a crag high on the left.
        {
            auto& parts = all[3];
            AddIsland(b, At({0, 0, 0}, {}, {1.0f, 1.0f, 0.8f}), 2.4f, 401, false);
            AddDisc(b, At({0.2f, 0.005f, 0.1f}), 1.45f, 14, palette::Water, 0.08f, 402);
            AddDisc(b, At({0.55f, 0.008f, 0.5f}), 0.45f, 9, Mix(palette::Water, palette::Highlight, 0.4f), 0.12f, 403);
            Jitter j(404);
            for (int i = 0; i < 5; ++i) {
                const float a = j.Range(0.0f, 6.283f), r = j.Range(0.5f, 1.15f);
                AddDisc(b, At({0.2f + std::cos(a) * r, 0.012f, 0.1f + std::sin(a) * r}), 0.13f, 6, palette::Leaf, 0.1f,
                        405u + static_cast<uint32_t>(i));
            }
            AddRock(b, At({-0.3f, -0.05f, -0.2f}, 0.45f), 410);
            AddTree(b, At({-1.75f, 0.0f, 0.7f}, 0.7f), 411);
            AddTree(b, At({1.9f, 0.0f, -0.6f}, 0.6f), 412);
            parts.push_back({"Lake", {-4.8f, -1.7f, 4.0f}, b.Build("lake")});
            for (int i = 0; i < 3; ++i) {
                const float f = static_cast<float>(i);
                AddCloud(b, At({f * 0.9f, -f * 0.5f, f * 1.6f}, {0, f * 35.0f, 0}, {1.1f - f * 0.15f, 1.0f, 1.0f}), 420u + static_cast<uint32_t>(i));
            }
            parts.push_back({"CloudBank", {2.9f, -1.9f, 2.0f}, b.Build("lake_clouds")});
            AddRock(b, At({0, -1.9f, 0}, {0, 20.0f, 0}, {1.1f, 2.4f, 1.0f}), 430);
            AddIsland(b, At({0, 0, 0}, {}, {1, 0.6f, 1}), 0.55f, 431, false);
            AddTree(b, At({0.0f, 0.0f, 0.0f}, 0.75f), 432);
            parts.push_back({"Crag", {-2.4f, -0.2f, 7.0f}, b.Build("lake_crag")});
        }
        return all;
    }();
    return blocks[static_cast<std::size_t>(kind) % blocks.size()];
}

// ---- the starting island ----

std::shared_ptr<engine::Mesh> StartingMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = [] {
        MeshBuilder b;
        // Oval, wide across both lanes and short along the course, so that it
        // ends before the first row of tiles.
        AddIsland(b, At({0.0f, 0.0f, -0.12f}, {}, {1.05f, 1.0f, 0.55f}), 1.0f, 401, false);
        const Color flowers[] = {palette::Blossom, palette::Gold, palette::Highlight};
        Jitter j(402);
        for (int i = 0; i < 9; ++i) {
            const float a = j.Range(0.0f, 6.283f), r = j.Range(0.55f, 0.85f);
            AddIcosphere(b, At({std::cos(a) * r * 1.05f, 0.02f, -0.12f + std::sin(a) * r * 0.5f}, 0.035f), 0,
                         Solid(flowers[i % 3]));
        }
        // A little flag at the back left corner.
        AddCylinder(b, At({-0.78f, 0.0f, -0.32f}), 0.018f, 0.014f, 0.62f, 5, Solid(palette::Bark));
        b.Triangle(At({-0.78f, 0.0f, -0.32f}), {0.0f, 0.6f, 0.0f}, {0.0f, 0.42f, 0.0f}, {0.26f, 0.51f, 0.02f},
                   palette::LaneSwitch);
        b.Triangle(At({-0.78f, 0.0f, -0.32f}), {0.0f, 0.6f, 0.0f}, {0.26f, 0.51f, 0.02f}, {0.0f, 0.42f, 0.0f},
                   Scale(palette::LaneSwitch, 0.85f));
        return b.Build("starting");
    }();
    return mesh;
}

// ---- the landing dust ----

std::shared_ptr<engine::Mesh> DustMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = [] {
        MeshBuilder b;
        // Dust off the clay: the tiles' own colours, light side up.
        const Paint puff{palette::Highlight, Mix(palette::TileTop, palette::TileSide, 0.3f), palette::TileSide, 0.4f, 0.05f,
                         601};
        for (int i = 0; i < 7; ++i) {
            const float a = (static_cast<float>(i) * 360.0f / 7.0f + 10.0f) * kDeg;
            const float r = 0.045f + 0.012f * static_cast<float>(i % 3);
            AddIcosphere(b, At({std::cos(a) * 0.24f, r * 0.6f, std::sin(a) * 0.24f}, {}, {r * 1.3f, r, r * 1.3f}), 1, puff,
                         0.1f, 602u + static_cast<uint32_t>(i));
        }
        return b.Build("dust");
    }();
    return mesh;
}

// ---- the step effect ----

std::shared_ptr<engine::Mesh> StepMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = [] {
        MeshBuilder b;
        const Paint puff{palette::Cloud, palette::Cloud, palette::CloudShade, 0.4f, 0.04f, 501};
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * 45.0f * kDeg;
            const float r = 0.055f + 0.015f * static_cast<float>(i % 2);
            AddIcosphere(b, At({std::cos(a) * 0.3f, 0.05f, std::sin(a) * 0.3f}, {}, {r, r * 0.8f, r}), 1, puff, 0.08f,
                         502u + static_cast<uint32_t>(i));
        }
        for (int i = 0; i < 4; ++i) {
            const float a = (static_cast<float>(i) * 90.0f + 22.5f) * kDeg;
            AddIcosphere(b, At({std::cos(a) * 0.2f, 0.22f + 0.06f * static_cast<float>(i % 2), std::sin(a) * 0.2f},
                               {0.0f, 45.0f, 0.0f}, {0.022f, 0.055f, 0.022f}),
                         0, Solid(palette::Gold));
        }
        return b.Build("step");
    }();
    return mesh;
}

}  // namespace

std::shared_ptr<engine::Mesh> TileMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = MakeTileMesh(false);
    return mesh;
}

const char* BlockName(int kind) {
    static const char* const names[kBlockKinds] = {"Block_Islands", "Block_Grove", "Block_Rocks", "Block_Lake"};
    return names[static_cast<std::size_t>(kind) % kBlockKinds];
}

void DressTile(engine::SceneObject& tile) {
    tile.AddComponent<engine::MeshFilter>()->sharedMesh = TileMesh();
    auto* renderer = tile.GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = tile.AddComponent<engine::MeshRenderer>();
    renderer->sharedMaterial = NewMaterial("Tile", SurfaceTextures()[0]);
    auto* look = tile.AddComponent<TileLook>();
    look->m_clay = TileMesh();
    look->m_glass = GlassTileMesh();
    if (engine::SceneObject* sign = tile.FindChild("Sign")) {
        sign->GetTransform().SetLocalPosition({0.0f, kSignLift, 0.0f});
        sign->GetTransform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
        if (auto* sprite = sign->GetComponent<engine::SpriteRenderer>()) {
            sprite->size = {kSignSize, kSignSize};
            sprite->color = Color{1, 1, 1, 1};
        }
        // A count's numeral, lying flat and never turned, a hair over the sign.
        engine::SceneObject* numeral = tile.GetScene().CreateObject("Numeral", &tile);
        numeral->GetTransform().SetLocalPosition({0.0f, kSignLift * 2.0f, 0.0f});
        numeral->GetTransform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
        auto* sprite = numeral->AddComponent<engine::SpriteRenderer>();
        sprite->size = {kSignSize, kSignSize};
        sprite->color = Color{1, 1, 1, 1};
    }
}

void BuildCharacter(engine::Scene& scene, engine::SceneObject& player) {
    engine::SceneObject* model = scene.CreateObject("Model", &player);
    AddParts(scene, *model, CharacterParts(0), NewMaterial("Character"));
    // The profile's look replaces the first one from the first frame on.
    model->AddComponent<CharacterLook>();
    // The parts share one material: drawn as one mesh, posed with the model.
    model->AddComponent<CombineMeshes>();

    engine::SceneObject* shadow = scene.CreateObject("Shadow", &player);
    shadow->GetTransform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
    auto* sprite = shadow->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = ShadowSprite();
    auto* blob = shadow->AddComponent<BlobShadow>();
    sprite->color = Color{palette::Ink.r, palette::Ink.g, palette::Ink.b, blob->m_alpha};
    sprite->size = {blob->m_size, blob->m_size};
    shadow->GetTransform().SetLocalPosition({0.0f, blob->m_lift, 0.0f});

    engine::SceneObject* dust = scene.CreateObject("Dust", &player);
    dust->AddComponent<LandingDust>();
    AddParts(scene, *dust, {Part{"Puff", {}, DustMesh()}}, NewMaterial("Dust"));
}

void MakeBlockPartsAhead() { (void)BlockParts(0); }

void BuildBlock(engine::Scene& scene, engine::SceneObject& block, int kind) {
    AddParts(scene, block, BlockParts(kind), NewMaterial(std::string("Scenery_") + BlockName(kind)));
}

void BuildStarting(engine::Scene& scene, engine::SceneObject& starting) {
    AddParts(scene, starting, {Part{"Island", {}, StartingMesh()}}, NewMaterial("Starting"));
}

void DressCamera(engine::SceneObject& cameraObject) {
    if (auto* follow = cameraObject.GetComponent<CameraController>()) follow->Dist = kCameraDist;
    cameraObject.GetTransform().SetLocalEulerAngles(kCameraEuler);
    auto* camera = cameraObject.GetComponent<engine::Camera>();
    if (!camera) camera = cameraObject.AddComponent<engine::Camera>();
    camera->fieldOfView = kCameraFieldOfView;
    camera->nearPlane = 0.3f;
    camera->farPlane = 120.0f;
    camera->skyTop = palette::SkyTop;
    camera->skyHorizon = palette::SkyHorizon;
    // The course ahead ends about 20 units from the camera; the haze starts
    // just past the farthest tiles and swallows the scenery ring's far end.
    camera->fogStart = 18.0f;
    camera->fogEnd = 62.0f;
}

engine::SceneObject* BuildLight(engine::Scene& scene, engine::SceneObject& stage) {
    engine::SceneObject* o = scene.CreateObject("Light", &stage);
    // Tops and faces turned to the player are lit; the tiles' near sides fall
    // into soft shade.
    o->GetTransform().SetLocalEulerAngles(kLightEuler);
    auto* light = o->AddComponent<engine::Light>();
    light->color = palette::SunLight;
    light->intensity = kSunIntensity;
    light->ambient = palette::Ambient;
    return o;
}

void BuildStep(engine::Scene& scene, engine::SceneObject& step) {
    AddParts(scene, step, {Part{"Puff", {}, StepMesh()}}, NewMaterial("Step"));
}

void DressScoreLabel(engine::TextMesh& text) {
    text.color = palette::Ink;
    text.size = 0.24f;
}

std::shared_ptr<engine::Mesh> CharacterMesh(int look) {
    const std::lock_guard<std::recursive_mutex> hold(CharacterLock());
    static std::vector<std::shared_ptr<engine::Mesh>> meshes(kLooks);
    const int n = look >= 0 && look < kLooks ? look : 0;
    auto& slot = meshes[static_cast<std::size_t>(n)];
    if (!slot) {
        std::vector<engine::MeshPart> parts;
        for (const Part& part : CharacterParts(n)) parts.push_back({part.mesh.get(), Matrix4::TRS(part.position, {}, {1, 1, 1})});
        slot = std::make_shared<engine::Mesh>();
        slot->name = "character";
        engine::MergeMeshes(parts, *slot);
    }
    return slot;
}

void CharacterLook::OnLateUpdate() {
    const GameApplication* app = GameApplication::get();
    const int look = app ? app->GetUser().Look() : 0;
    if (look != m_shown) Wear(look);
    if (app && !m_watched) {
        m_watched = &app->GetUser();
        m_watched->WatchLook([this] { SetLateUpdating(true); });
    }
    if (m_watched) SetLateUpdating(false);
}

void CharacterLook::OnDestroy() {
    if (m_watched) m_watched->WatchLook({});
    m_watched = nullptr;
}

[[gnu::noinline]] void CharacterLook::Wear(int look) {
    m_shown = look;
    // Before the merge the parts are drawn: give each its mesh of the look.
    // The crown is a part of the last look only; its holder is made on demand.
    const std::vector<Part>& parts = CharacterParts(look);
    for (engine::SceneObject* child : Object().Children()) {
        auto* filter = child->GetComponent<engine::MeshFilter>();
        if (!filter) continue;
        filter->sharedMesh.reset();
        for (const Part& part : parts) {
            if (part.name == child->Name()) filter->sharedMesh = part.mesh;
        }
    }
    // After it, the model itself draws the whole.
    if (auto* merged = Object().GetComponent<engine::MeshFilter>()) merged->sharedMesh = CharacterMesh(look);
}

std::shared_ptr<const engine::Sprite> NumeralFor(const std::shared_ptr<const engine::Sprite>& sign) {
    if (!sign) return nullptr;
    const auto& signs = SignSprites();
    const auto& numerals = NumeralSprites();
    // Counts are signs 1..3, switch tiles that count 6..8 (table order).
    for (std::size_t n = 0; n < 3; ++n) {
        if (sign == signs[1 + n]) return numerals[n];
        if (sign == signs[6 + n]) return numerals[3 + n];
    }
    return nullptr;
}

}  // namespace brimlet::art
