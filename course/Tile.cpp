/*
 * Lays, animates and retires one tile of the course. Init places it and InitPattern dresses it
 * from its Pattern; BeforeMovement then advances its countdown, fades or slide as a hop starts,
 * and AfterMovemen settles the landing. OnUpdate does work only during a slide, which
 * SwitchPosition starts. Sprites, textures and animation hashes are shared by all tiles, so
 * InitStaticParameters has to run before tiles are laid.
 */
#include "course/Tile.h"

#include <algorithm>

#include "core/Player.h"
#include "course/TileManager.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"

namespace brimlet {

using engine::Animator;
using engine::Vector3;

std::vector<std::shared_ptr<const engine::Sprite>> Tile::m_sprites;
std::vector<std::shared_ptr<const engine::Texture>> Tile::m_textures;
int32_t Tile::m_fade = 0;
int32_t Tile::m_fadeIn = 0;
int32_t Tile::m_fadeOut = 0;
int32_t Tile::m_directIn = 0;
int32_t Tile::m_directOut = 0;

namespace {
constexpr float kSlideSpeed = 5.0f;          // world units per second across lanes
constexpr float kDummyStepInterval = 0.15f;  // seconds between a dummy's fade steps
constexpr Vector3 kFlat{90.0f, 0.0f, 0.0f};  // a sign lying on the surface

float LaneX(RnL lane) { return lane == RnL::Left ? -GameDef::TILE_HALF : GameDef::TILE_HALF; }
}  // namespace

void Tile::InitStaticParameters(const TileManager& tm) {
    m_sprites = tm.Sprites();
    m_textures = tm.Textures();
    m_fade = Animator::StringToHash("Tile_Fade");
    m_fadeIn = Animator::StringToHash("Tile_FadeIn");
    m_fadeOut = Animator::StringToHash("Tile_FadeOut");
    m_directIn = Animator::StringToHash("Tile_DirectIn");
    m_directOut = Animator::StringToHash("Tile_DirectOut");
}

void Tile::OnCreate() {
    if (engine::SceneObject* p = GetEngine().GetScene().FindWithTag(kPlayerTag)) {
        Player* player = p->GetComponent<Player>();
        // The callback keeps a bare pointer, so the player must outlive the tile's use of it.
        // Without a player object it stays unset, and Disappear then does nothing.
        ComparePosition = [player](float z) { player->ComparePosition(z); };
    }
    if (auto* mr = Object().GetComponent<engine::MeshRenderer>()) m_material = &mr->OwnMaterial();
    m_animator = Object().GetComponent<Animator>();
    m_renderer = Object().GetComponentInChildren<engine::SpriteRenderer>(true);
    // Continue indexes this table by effect number, so the entries must follow the order of
    // EFFECT. No004 resumes like a plain tile.
    InitContinue = {&Tile::InitContinue000, &Tile::InitContinue001, &Tile::InitContinue002, &Tile::InitContinue003,
                    &Tile::InitContinue000};
}

bool Tile::OnMessage(std::string_view name) {
    if (name != "Disappear") return false;
    Disappear();
    return true;
}

// ---- looks ----

void Tile::SetSign(int index) {
    // The index is remembered even without a renderer. An index outside the sprite list, such as
    // the -1 used by Init, clears the sign.
    m_signIndex = index;
    LookChanged();
    if (!m_renderer) return;
    m_renderer->sprite = index >= 0 && static_cast<std::size_t>(index) < m_sprites.size()
                             ? m_sprites[static_cast<std::size_t>(index)]
                             : nullptr;
}

// Unlike SetSign, an index out of range keeps the present texture; a negative one becomes a huge
// size_t and fails the same test.
void Tile::SetSurface(int index) {
    m_surfaceIndex = index;
    if (m_material && static_cast<std::size_t>(index) < m_textures.size()) {
        m_material->mainTexture = m_textures[static_cast<std::size_t>(index)];
    }
}

void Tile::SetSignRotation(Vector3 euler) {
    if (m_renderer) m_renderer->GetTransform().SetLocalEulerAngles(euler);
}

void Tile::SetCountRotation() {
    SetSignRotation(Vector3{90.0f, m_rnl == RnL::Left ? 90.0f : -90.0f, 0.0f});
}

Vector3 Tile::SignRotation() const {
    return m_renderer ? m_renderer->GetTransform().LocalEulerAngles() : kFlat;
}

float Tile::Opacity() const { return m_material ? m_material->color.a : 1.0f; }

// Only the drawn value is clamped. m_dummy itself may drop below zero as a decoy fades.
void Tile::Transparent(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    LookChanged();
    if (m_material) m_material->color.a = a;
    if (m_renderer) m_renderer->color.a = a;
}

// ---- laying ----

void Tile::Init() { Object().SetActive(false); }

// The lane is drawn first, and InitPattern draws a count only for lane-switching tiles; changing
// this order changes the course a given random sequence yields. Tile n = 0 lies one row ahead of
// the origin. The pattern is kept by pointer and must outlive the tile.
void Tile::Init(int32_t id, int32_t n, const Pattern& pattern) {
    const int32_t r = GetEngine().GetRandom().Range(0, 100);
    m_rnl = r < 50 ? RnL::Left : RnL::Right;
    GetTransform().SetPosition(Vector3{LaneX(m_rnl), 0.0f, static_cast<float>(n + 1) * GameDef::TILE_SIZE});
    m_ID = id;
    m_pattern = &pattern;
    m_state = State::Stop;
    SetUpdating(false);
    LookChanged();  // a tile's update only slides it
    m_wait = m_turn = m_offset = 0;
    m_dummy = 0.0f;
    m_bDummy = m_bCheck = false;
    // Looks go back to plain before InitPattern, which only sets what its pattern calls for; a
    // reused tile would otherwise keep its old sign or opacity.
    SetSurface(0);
    SetSign(-1);
    SetSignRotation(kFlat);
    if (m_animator) {
        m_animator->SetEnabled(false);
        m_animator->SetSpeed(1.0f);
    }
    Transparent(1.0f);
    InitPattern(nullptr);
    Object().SetActive(true);
}

// Makes the decoy of `tile`: same row, ID and pattern, opposite lane. A positive m_dummy is both
// its opacity and the sign for BeforeMovement to fade it.
void Tile::Init(const Tile& tile, float v) {
    m_rnl = tile.m_rnl == RnL::Left ? RnL::Right : RnL::Left;
    const Vector3 p = tile.GetTransform().Position();
    GetTransform().SetPosition(Vector3{LaneX(m_rnl), p.y, p.z});
    m_ID = tile.m_ID;
    m_pattern = tile.m_pattern;
    m_state = State::Stop;
    SetUpdating(false);
    LookChanged();
    m_wait = m_turn = m_offset = 0;
    m_bDummy = true;
    m_bCheck = false;
    m_dummy = GameDef::TILE_DUMMY - v;
    SetSurface(0);
    SetSign(-1);
    SetSignRotation(kFlat);
    if (m_animator) {
        m_animator->SetEnabled(false);
        m_animator->SetSpeed(1.0f);
    }
    Transparent(m_dummy);
    InitPattern(&tile);
    Object().SetActive(true);
}

void Tile::InitPattern(const Tile* tile) {
    const Pattern& p = *m_pattern;
    const auto kind = static_cast<int32_t>(p.type);
    if (IsLaneSwitching(p.type)) {
        if (!tile) {
            m_wait = m_rnl == RnL::Left ? GameDef::WaitL()[static_cast<std::size_t>(kind)]
                                        : GameDef::WaitR()[static_cast<std::size_t>(kind)];
            // The upper bound is exclusive: a wait of 3 starts at 1, 2 or 3. A decoy copies both
            // numbers instead, so the pair counts in step.
            m_turn = GetEngine().GetRandom().Range(1, m_wait + 1);
        } else {
            m_wait = tile->m_wait;
            m_turn = tile->m_turn;
        }
        SetSign(m_turn);
        SetCountRotation();
        SetSurface(m_turn + 2);
    } else if (p.type == TILE::No101) {
        SetSign(4);
        SetSurface(1);
    } else if (p.type == TILE::No102) {
        SetSign(5);
        SetSurface(2);
    }

    // Runs after the type's look because No004 replaces its sign with one 5 further on: a count of
    // 3 shows sign 8 instead of 3, and No101 shows 9 instead of 4. The surface stays the same.
    switch (p.effect) {
        case EFFECT::No004:
            if (IsLaneSwitching(p.type)) {
                m_offset = 5;
                SetSign(m_turn + 5);
                SetSurface(m_turn + 2);
            } else if (p.type == TILE::No101) {
                SetSign(9);
                SetSurface(1);
            } else if (p.type == TILE::No102) {
                SetSign(10);
                SetSurface(2);
            } else {
                SetSign(0);
            }
            break;
        case EFFECT::No003:
            Transparent(0.6f);
            if (m_animator) m_animator->SetEnabled(true);
            break;
        case EFFECT::No001:
            Transparent(0.0f);
            if (m_animator) m_animator->SetEnabled(true);
            break;
        default:
            break;
    }
}

// Foretells BeforeMovement for a tile still ahead: a count of 1 drops to 0 and starts a slide.
// During a slide m_rnl already names the destination.
RnL Tile::LaneAtNextHop() const {
    const bool slides = IsLaneSwitching(m_pattern->type) && m_turn <= 1 && m_state == State::Stop;
    if (!slides) return m_rnl;
    return m_rnl == RnL::Left ? RnL::Right : RnL::Left;
}

RnL Tile::LaneAtLaterHop() const {
    if (!IsLaneSwitching(m_pattern->type)) return m_rnl;
    // A slide under way ends in m_rnl with the count back at m_wait.
    const bool slides = m_state == State::Move ? m_wait <= 1 : m_turn <= 1;
    if (!slides) return m_rnl;
    return m_rnl == RnL::Left ? RnL::Right : RnL::Left;
}

int32_t Tile::GetJump() const {
    if (m_pattern->type == TILE::No101) return 2;
    if (m_pattern->type == TILE::No102) return 3;
    return 1;
}

// ---- per frame ----

ENGINE_FRAME_CODE void Tile::OnUpdate() {
    if (m_state != State::Move) return;
    const Vector3 p = Vector3::MoveTowards(GetTransform().Position(), m_target, kSlideSpeed * GetTime().Delta());
    GetTransform().SetPosition(p);
    // The exact comparison relies on MoveTowards returning the target itself once the remaining
    // way is shorter than the step.
    if (p != m_target) return;
    m_state = State::Stop;
    SetUpdating(false);
    LookChanged();
    // A tile without a countdown has a wait of 0 and keeps its look. A counting tile starts again
    // from its full wait, even when Switch moved it before the count ran out.
    if (m_wait != 0) {
        m_turn = m_wait;
        SetSign(m_offset + m_wait);
        SetCountRotation();
        SetSurface(m_turn + 2);
    }
}

// The lane changes at once while the position follows over later frames, so a landing during the
// slide is judged by the destination lane.
void Tile::SwitchPosition() {
    m_state = State::Move;
    SetUpdating(true);
    m_rnl = m_rnl == RnL::Right ? RnL::Left : RnL::Right;
    m_target = Vector3{LaneX(m_rnl), 0.0f, GetTransform().Position().z};
}

// ---- a hop starts and lands ----

void Tile::BeforeMovement(int32_t jump, float z) {
    // A new hop cancels the glass check still pending from the last landing.
    m_bCheck = false;
    if (m_dummy > 0.0f) StartRoutine(TransparentDummy(jump));
    if (IsLaneSwitching(m_pattern->type)) {
        --m_turn;
        if (m_turn >= 1) {
            SetSign(m_offset + m_turn);
            // Leaves a tile at or behind z where it is; the 0.1 margin absorbs float rounding in
            // the row positions.
            SetSurface(m_turn + 2);
        } else if (GetTransform().Position().z > z + 0.1f) {
            SwitchPosition();
        }
    }
    if (m_pattern->effect == EFFECT::No001 && m_animator) {
        LookChanged();
        // The furthest row this hop can land on. With rows of 1.2, z = 6.0 and a jump of 2 reach
        // 8.5, which takes in the tile at 8.4 but not the one at 9.6.
        const float reach = z + static_cast<float>(jump) * GameDef::TILE_SIZE + 0.1f;
        if (GetTransform().Position().z <= reach) {
            m_animator->Play(m_fadeIn, 1.0f);
        } else {
            m_animator->Play(m_fade, 0.0f);
        }
    }
}

// Fades one step per row covered: a jump of 2 takes an opacity of 0.5 to 0.4 and, 0.15 seconds
// later, to 0.3.
engine::Routine Tile::TransparentDummy(int32_t jump) {
    for (int32_t i = 0; i < jump; ++i) {
        m_dummy -= 0.1f;
        Transparent(m_dummy);
        co_await engine::WaitSeconds{kDummyStepInterval};
    }
}

// Returns whether the player is in this tile's lane. ID and jump length are handed over before
// that test, so they are set on a miss too. On glass the landing only starts the fade and notes
// the position, which Disappear later passes to the player.
bool Tile::AfterMovemen(Player& player) {
    player.SetTileID(m_ID);
    player.SetJump(GetJump());
    if (player.CurRnL() != m_rnl) return false;
    if (m_pattern->effect == EFFECT::No003) {
        m_bCheck = true;
        m_z = player.GetTransform().Position().z;
        if (m_animator) m_animator->Play(m_fadeOut, Animator::kNoStartTime);
        LookChanged();
    }
    return true;
}

void Tile::Disappear() {
    if (m_bCheck && ComparePosition) ComparePosition(m_z);
}

void Tile::IsFall(float z) {
    if (GetTransform().Position().z < z - 3.6f) {
        m_state = State::None;
        SetUpdating(false);
        Object().SetActive(false);
    }
}

// Moves the tile across without touching its count, and only if it is still ahead of z.
void Tile::Switch(float z) {
    if (GetTransform().Position().z > z + 0.1f) SwitchPosition();
}

// The slide target and the noted landing position move along; otherwise a slide would head for the
// old place and the glass check would compare a stale z.
void Tile::Shift(Vector3 offset) {
    GetTransform().SetPosition(GetTransform().Position() + offset);
    m_target += offset;
    m_z += offset.z;
}

// ---- end of run and continue ----

void Tile::Directing() {
    if (!Object().ActiveInHierarchy() || !m_animator) return;
    LookChanged();
    m_animator->SetEnabled(true);
    switch (m_pattern->effect) {
        case EFFECT::No001:
            m_animator->Play(m_directOut, 1.0f);
            break;
        case EFFECT::No002:
        case EFFECT::No003: {
            // Starts the fade-out part way in, to match a tile already translucent: at opacity 0.6
            // it begins at 0.4 and plays at speed 0.6.
            const float a = m_renderer ? m_renderer->color.a : Opacity();
            m_animator->SetSpeed(a);
            m_animator->Play(m_directOut, 1.0f - a);
            break;
        }
        default:
            m_animator->Play(m_directOut, Animator::kNoStartTime);
            break;
    }
}

void Tile::Continue(int32_t id) {
    LookChanged();
    // Undoes the slower speed that Directing may have set.
    if (m_animator) m_animator->SetSpeed(1.0f);
    (this->*InitContinue[static_cast<std::size_t>(m_pattern->effect)])(id);
}

// The opacity is set while the object is inactive and its animator off, so the tile returns with
// exactly this look.
void Tile::Reactivate(float opacity) {
    Object().SetActive(false);
    if (m_animator) m_animator->SetEnabled(false);
    Transparent(opacity);
    Object().SetActive(true);
}

void Tile::InitContinue000(int32_t) { Reactivate(1.0f); }

// The tile whose ID is given is faded in; the others go back to m_fade until BeforeMovement finds
// them within reach.
void Tile::InitContinue001(int32_t id) {
    if (!m_animator) return;
    if (id == m_ID) {
        m_animator->Play(m_fadeIn, 1.0f);
    } else {
        m_animator->Play(m_fade, Animator::kNoStartTime);
    }
}

// A decoy comes back as faded as its hops had left it, a real tile fully opaque.
void Tile::InitContinue002(int32_t) { Reactivate(m_bDummy ? m_dummy : 1.0f); }

void Tile::InitContinue003(int32_t id) {
    if (!m_animator) return;
    m_animator->Play(id == m_ID ? m_fadeIn : m_directIn, 1.0f);
}

}  // namespace brimlet
