#include "art/ArtTileLook.h"

#include "art/Art.h"
#include "course/Pattern.h"
#include "course/Tile.h"
#include "engine/Animator.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"

namespace brimlet {

void TileLook::OnCreate() {
    m_tile = Object().GetComponent<Tile>();
    if (m_tile) m_tile->SetLook(this);
    m_animator = Object().GetComponent<engine::Animator>();
    m_filter = Object().GetComponent<engine::MeshFilter>();
    m_renderer = Object().GetComponent<engine::MeshRenderer>();
    if (engine::SceneObject* sign = Object().FindChild("Sign")) m_sign = sign->GetComponent<engine::SpriteRenderer>();
    if (engine::SceneObject* numeral = Object().FindChild("Numeral")) {
        m_numeral = numeral->GetComponent<engine::SpriteRenderer>();
    }
}

// A tile is shown each time it is laid; its pattern is set by then.
void TileLook::OnShow() {
    m_shown = Look::Unset;
    Apply();
    FollowSign();
    SetLateUpdating(true);
}

// A shown tile can be laid again without being hidden first; keep up with it.
// Then rest until the tile changes something (it wakes its look), unless its
// animation is under way: that fades the sign frame by frame.
ENGINE_FRAME_CODE void TileLook::OnLateUpdate() {
    Apply();
    FollowSign();
    if (!m_animator || !m_animator->IsLive() || m_animator->Resting()) SetLateUpdating(false);
}

void TileLook::FollowSign() {
    if (!m_sign || !m_numeral) return;
    m_numeral->sprite = art::NumeralFor(m_sign->sprite);
    m_numeral->color = m_sign->color;
}

void TileLook::Apply() {
    // A tile copy is shown once, briefly, when it is made and before it is
    // ever laid; it has no pattern then.
    if (!m_tile || !m_renderer || m_tile->GetState() == State::None) return;
    const Look look = m_tile->GetPattern().effect == EFFECT::No003 ? Look::Glass : Look::Clay;
    // Every frame of every tile comes here: the renderer is looked at only
    // when the look changes.
    if (look == m_shown || !m_renderer->sharedMaterial) return;
    m_shown = look;
    // The tile owns its material by now (it took its own copy at creation to fade alone).
    engine::Color& c = m_renderer->sharedMaterial->color;
    const engine::Color tint = look == Look::Glass ? art::palette::Glass : engine::Color{1, 1, 1, 1};
    c = engine::Color{tint.r, tint.g, tint.b, c.a};
    if (m_filter) m_filter->sharedMesh = look == Look::Glass ? m_glass : m_clay;
}

}  // namespace brimlet
