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

// A picture: a texture, or a rectangle of one.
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

// Draws its object's mesh with a material. Copies of an object share the
// material until one asks for its own (`OwnMaterial`), as a tile does to fade
// on its own.
class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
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

// A flat picture in the 3D scene, lying in its object's XY plane.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color{};
    Vector2 size{1.0f, 1.0f};  // world units
};

// Text drawn in the 3D scene, facing the camera.
class TextMesh : public ComponentOf<TextMesh> {
public:
    Color color{};
    float size = 0.5f;  // world units per line
    const std::string& GetText() const { return m_text; }
    void SetText(std::string_view text) { m_text.assign(text.data(), text.size()); }

private:
    std::string m_text;
};

}  // namespace engine
