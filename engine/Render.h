// What the renderer draws, as data: textures, pictures, materials and the
// components that put them in the scene. The drawing itself lives in the
// platform back end; headless runs keep the same data and draw nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// A picture: a texture, or a rectangle of one. Texture coordinates here and
// in meshes have v = 0 at the texture's first row, the top of the picture.
struct Sprite {
    std::string name;
    std::shared_ptr<const Texture> texture;
    Vector2 uvMin{0, 0};
    Vector2 uvMax{1, 1};
};

struct Material {
    std::string name;
    std::shared_ptr<const Texture> mainTexture;
    Color color{};  // alpha is the opacity
};

// Geometry: triangles with per-vertex position, normal, colour and texture
// coordinate. Indices are grouped in sub-meshes (ranges of `indices`).
// Shading is flat: a triangle is lit and coloured by the normal and colour of
// its last vertex, and only the texture coordinates are blended across it, so
// flat-shaded triangles can share vertices.
struct Mesh {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;
    struct SubMesh {
        uint32_t first = 0;  // into `indices`
        uint32_t count = 0;
    };
    std::vector<SubMesh> subMeshes;  // empty: one sub-mesh of every index
    uint64_t version = 0;  // bump when the data change, so a renderer re-uploads

    std::size_t VertexCount() const { return positions.size(); }
};

// Holds the mesh its object draws ("mesh holder").
class MeshFilter : public ComponentOf<MeshFilter> {
public:
    bool TakesFrameHooks() const override { return false; }
    std::shared_ptr<Mesh> sharedMesh;
};

// Draws its object's mesh with a material. Copies of an object share the
// material until one asks for its own (`OwnMaterial`), as a tile does to fade
// on its own.
class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    bool TakesFrameHooks() const override { return false; }
    std::shared_ptr<Material> sharedMaterial;
    Material& OwnMaterial() {
        if (!m_owned) {
            sharedMaterial = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material{});
            m_owned = true;
        }
        return *sharedMaterial;
    }

private:
    bool m_owned = false;
};

// The view into the 3D scene, from its object's placement (looking along the
// object's +z, +y up). The renderer draws with the first live camera.
class Camera : public ComponentOf<Camera> {
public:
    bool TakesFrameHooks() const override { return false; }
    float fieldOfView = 40.0f;  // degrees, vertical
    float nearPlane = 0.1f;     // world units
    float farPlane = 120.0f;
    Color skyTop = Color::Hex(0x7EC8F8);
    Color skyHorizon = Color::Hex(0xFDE2F3);
    float fogStart = 25.0f;  // world units from the camera
    float fogEnd = 70.0f;
};

// The one directional light, shining along its object's +z.
class Light : public ComponentOf<Light> {
public:
    bool TakesFrameHooks() const override { return false; }
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 1.0f;
    Color ambient{0.55f, 0.58f, 0.66f, 1.0f};
};

// A flat picture in the 3D scene, lying in its object's XY plane.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
public:
    bool TakesFrameHooks() const override { return false; }
    std::shared_ptr<const Sprite> sprite;
    Color color{};
    Vector2 size{1.0f, 1.0f};  // world units
};

// Text drawn in the 3D scene, facing the camera.
class TextMesh : public ComponentOf<TextMesh> {
public:
    bool TakesFrameHooks() const override { return false; }
    Color color{};
    float size = 0.5f;  // world units per line
    const std::string& GetText() const { return m_text; }
    void SetText(std::string_view text) { m_text.assign(text.data(), text.size()); }

private:
    std::string m_text;
};

}  // namespace engine
