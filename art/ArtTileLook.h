// Keeps a tile's look in step with the pattern it is laid from: a glass tile
// is a pale slab tinted glass-blue, every other tile the warm clay slab. The
// tile itself sets the opacity (glass, hidden and decoy tiles change only the
// alpha of the material's colour); this sets the colour's red, green and blue
// and the slab's mesh, and leaves the alpha alone.
//
// A count's sign is turned towards the other lane; its numeral is drawn by
// the tile's "Numeral" picture, which lies flat and unturned beside it, so
// the player reads it upright on either lane. It follows the sign's picture
// and opacity every frame.
#pragma once

#include <memory>

#include "engine/Component.h"

namespace engine {
class Animator;
struct Mesh;
class MeshFilter;
class MeshRenderer;
class SpriteRenderer;
}  // namespace engine

namespace brimlet {

class Tile;

class TileLook : public engine::ComponentOf<TileLook> {
public:
    std::shared_ptr<engine::Mesh> m_clay;   // the slab of every tile but glass
    std::shared_ptr<engine::Mesh> m_glass;  // the glass tile's slab

    // Whether the look shown is the glass one.
    bool ShowsGlass() const { return m_shown == Look::Glass; }

protected:
    void OnCreate() override;
    void OnShow() override;
    void OnLateUpdate() override;

private:
    enum class Look { Unset, Clay, Glass };
    void Apply();
    void FollowSign();

    Tile* m_tile = nullptr;
    engine::Animator* m_animator = nullptr;  // the tile's: while it plays, the sign fades
    engine::MeshFilter* m_filter = nullptr;
    engine::MeshRenderer* m_renderer = nullptr;
    engine::SpriteRenderer* m_sign = nullptr;
    engine::SpriteRenderer* m_numeral = nullptr;
    Look m_shown = Look::Unset;
};

}  // namespace brimlet
