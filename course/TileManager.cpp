/*
 * Lays the course from a ring of reusable tiles, with a list of dummy twins that shares its slot
 * numbers, and passes hops, shifts and continues on to the tiles shown. OnCreate builds the
 * sequencers and both lists once; Init then picks a sequencer and lays the opening rows. NewTile
 * lays one row at the far end and moves the current slot on with it, so laying and progress stay
 * in step.
 */
#include "course/TileManager.h"

#include "core/GameDef.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "course/Tile.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Stamp.h"

namespace brimlet {

namespace {
constexpr int32_t kRing = GameDef::TILE_MAX;
constexpr float kWaveFirstInterval = 0.25f;  // seconds between the wave's first steps
constexpr float kWaveIntervalStep = 0.02f;   // each interval this much shorter
}  // namespace

// The template must be set before this runs, since the copies are made from m_tile.
void TileManager::OnCreate() {
    if (engine::SceneObject* gm = GetEngine().GetScene().FindWithTag(kGameManagerTag)) {
        m_manager = gm->GetComponent<GameManager>();
    }
    m_patternsList = std::make_shared<std::vector<std::unique_ptr<Patterns>>>(CreatePatternsList());
    m_tileList = CreateTileList();
    m_dummyList = CreateTileList();
    m_totalList = m_tileList;
    m_totalList.insert(m_totalList.end(), m_dummyList.begin(), m_dummyList.end());
    Tile::InitStaticParameters(*this);
}

std::vector<std::unique_ptr<Patterns>> TileManager::CreatePatternsList() {
    std::vector<std::unique_ptr<Patterns>> list;
    for (int32_t i = 1; i <= GameDef::PATTERN_MAX; ++i) {
        list.push_back(
            std::make_unique<Patterns>(GetEngine().GetResources(), GetEngine().GetRandom(), Patterns::FileName(i)));
    }
    return list;
}

std::vector<Tile*> TileManager::CreateTileList() {
    std::vector<Tile*> list;
    for (int32_t i = 0; i < kRing; ++i) list.push_back(CreateTile());
    return list;
}

Tile* TileManager::CreateTile() {
    engine::SceneObject* copy = GetEngine().GetScene().Instantiate(*m_tile, &Object(), false);
    copy->SetActive(false);
    return copy->GetComponent<Tile>();
}

const Patterns* TileManager::CoursePatterns(int32_t number) const {
    if (!m_patternsList || number < 1 || number > static_cast<int32_t>(m_patternsList->size())) return nullptr;
    return (*m_patternsList)[static_cast<std::size_t>(number - 1)].get();
}

void TileManager::Init() {
    m_stop = true;
    const auto courses = static_cast<int32_t>(m_patternsList->size());
    // A picked course takes no random draw.
    const int32_t course = PickedCourse();
    m_patternsIndex = course >= 1 && course <= courses ? course - 1 : GetEngine().GetRandom().Range(0, courses);
    m_patterns = (*m_patternsList)[static_cast<std::size_t>(m_patternsIndex)].get();
    m_patterns->Init();
    for (Tile* t : m_totalList) t->Init();
    m_endIndex = m_newIndex = m_posIndex = 0;
    // Lays TILE_COUNT - 1 rows; v falls by 0.1 a row to 0 at the farthest and reaches only the
    // dummies.
    for (int32_t n = GameDef::TILE_COUNT - 2; n >= 0; --n) NewTile(static_cast<float>(n) * 0.1f);
    // The opening rows moved this on too. Back at -1, the next NewTile makes it 0, the slot of row
    // 0; that must happen before AfterMovement or Directing uses it as an index.
    m_curIndex = -1;
}

void TileManager::NewTile(float v) {
    const Pattern& p = m_patterns->GetPattern(m_endIndex);
    Tile* tile = m_tileList[static_cast<std::size_t>(m_newIndex)];
    tile->Init(m_endIndex, m_posIndex, p);
    // The twin is laid from the real tile in the same slot, so that one has to be laid first.
    if (p.effect == EFFECT::No002) m_dummyList[static_cast<std::size_t>(m_newIndex)]->Init(*tile, v);
    ++m_endIndex;
    if (++m_curIndex >= kRing) m_curIndex = 0;
    if (++m_newIndex >= kRing) m_newIndex = 0;
    ++m_posIndex;
}

const Pattern& TileManager::GetPattern(int32_t i) const {
    return m_tileList[static_cast<std::size_t>(m_curIndex + i)]->GetPattern();
}

// With i = 0 this holds right after Init, when m_endIndex is TILE_COUNT - 1, and again after every
// TILE_COUNT further rows.
bool TileManager::IsShift(int32_t i) const { return (i + m_endIndex + 1) % GameDef::TILE_COUNT == 0; }

void TileManager::BeforeMovement(int32_t jump, float z) {
    for (Tile* t : m_totalList) {
        if (t->Object().ActiveSelf()) t->BeforeMovement(jump, z);
    }
}

bool TileManager::AfterMovement(Player& player) {
    Tile* landing = m_tileList[static_cast<std::size_t>(m_curIndex)];
    if (!landing->AfterMovemen(player)) return false;
    const float z = player.GetTransform().Position().z;
    if (landing->GetPattern().effect == EFFECT::No004) {
        for (Tile* t : m_totalList) {
            if (!t->Object().ActiveSelf()) continue;
            t->IsFall(z);
            t->Switch(z);
        }
    }
    for (Tile* t : m_totalList) {
        if (t->Object().ActiveSelf()) t->IsFall(z);
    }
    return true;
}

void TileManager::Shift(engine::Vector3 offset) {
    // m_endIndex is left alone, so course indices and TileAt carry on across a shift.
    m_posIndex -= GameDef::TILE_COUNT;
    for (Tile* t : m_totalList) {
        if (t->Object().ActiveSelf()) t->Shift(offset);
    }
}

void TileManager::Continue(int32_t id) {
    // Ends a running wave at its next loop test, once the wait it is in is over.
    m_stop = true;
    for (Tile* t : m_totalList) {
        if (t->Object().ActiveSelf()) t->Continue(id);
    }
}

// Spreads both ways from the current slot: 14 steps forward, the first on the current tile, and
// one back on each of the first four. From slot 2 that is 2 to 15, and 1, 0, 22, 21.
engine::Routine TileManager::Directing() {
    int32_t c = 0;
    int32_t i = m_curIndex;
    int32_t b = m_curIndex;
    engine::Stamp t;
    t.Start(GetTime());
    float s = kWaveFirstInterval;
    m_stop = false;
    while (c <= 13 && !m_stop) {
        m_tileList[static_cast<std::size_t>(i)]->Directing();
        m_dummyList[static_cast<std::size_t>(i)]->Directing();
        if (++i >= kRing) i = 0;
        if (c <= 3) {
            if (--b < 0) b = kRing - 1;
            m_tileList[static_cast<std::size_t>(b)]->Directing();
            m_dummyList[static_cast<std::size_t>(b)]->Directing();
        }
        ++c;
        // Wait at least s since the last step, tested once per frame.
        do {
            co_await engine::NextFrame{};
        } while (t.Before(GetTime(), s));
        t.Start(GetTime());
        // The interval is 0.01 after the 13th step and -0.01 after the 14th, where only the single
        // frame is waited.
        s -= kWaveIntervalStep;
    }
}

Tile* TileManager::TileAt(int32_t courseIndex) const {
    if (courseIndex < 0 || courseIndex >= m_endIndex) return nullptr;
    // m_endIndex and m_newIndex start at 0 and advance together, so row n goes into slot n %
    // kRing. Rows 7 and 30 share slot 7; the ID test turns down 7 once 30 is laid.
    Tile* t = m_tileList[static_cast<std::size_t>(courseIndex % kRing)];
    return t->ID() == courseIndex && t->Object().ActiveSelf() ? t : nullptr;
}

}  // namespace brimlet
