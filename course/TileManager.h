// The course: a ring of 23 real tiles and, slot by slot, 23 dummy twins, laid
// again and again so that 13 rows always lie ahead of the character.
//
// The tile manager owns the five pattern sequencers and draws one per run. The
// game manager drives it: once per run to set it up, at the start and end of
// every hop, when the world shifts back, when a run fails (the end-of-run
// wave) and when the player continues.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "course/Patterns.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
struct Sprite;
struct Texture;
}  // namespace engine

namespace brimlet {

class GameManager;
class Player;
class Tile;

class TileManager : public engine::ComponentOf<TileManager> {
public:
    // What the scene sets on the manager: the tile template and the tables.
    void SetTemplate(const engine::SceneObject* tile) { m_tile = tile; }
    void SetSprites(std::vector<std::shared_ptr<const engine::Sprite>> s) { m_sprites = std::move(s); }
    void SetTextures(std::vector<std::shared_ptr<const engine::Texture>> t) { m_textures = std::move(t); }
    const std::vector<std::shared_ptr<const engine::Sprite>>& Sprites() const { return m_sprites; }
    const std::vector<std::shared_ptr<const engine::Texture>>& Textures() const { return m_textures; }

    void Init();
    void NewTile(float v);
    const Pattern& GetPattern(int32_t i) const;
    bool IsShift(int32_t i) const;
    void BeforeMovement(int32_t jump, float z);
    bool AfterMovement(Player& player);
    engine::Routine Directing();
    void Continue(int32_t id);
    void Shift(engine::Vector3 offset);

    int32_t EndIndex() const { return m_endIndex; }
    int32_t CurIndex() const { return m_curIndex; }
    int32_t NewIndex() const { return m_newIndex; }
    int32_t PosIndex() const { return m_posIndex; }
    const std::vector<Tile*>& TileList() const { return m_tileList; }
    const std::vector<Tile*>& DummyList() const { return m_dummyList; }
    const std::vector<Tile*>& TotalList() const { return m_totalList; }
    int PatternsIndex() const { return m_patternsIndex; }
    // Asked at each Init which course to lay: 0 for a random one, else its
    // number (1 to the number of pattern files); another number counts as 0.
    // Without it every run draws its course at random.
    void SetCourseSource(std::function<int32_t()> source) { m_courseSource = std::move(source); }
    // The course the next Init lays: a replay's own (from 0, random), else the source's.
    void SetCourseOverride(int32_t course) { m_courseOverride = course; }
    void ClearCourseOverride() { m_courseOverride = -1; }
    int32_t PickedCourse() const {
        if (m_courseOverride >= 0) return m_courseOverride;
        return m_courseSource ? m_courseSource() : 0;
    }
    // The pattern sequencer of course `number` (1 ..), or null.
    const Patterns* CoursePatterns(int32_t number) const;
    // The tile of the row with this course index, if it is still laid.
    Tile* TileAt(int32_t courseIndex) const;

protected:
    void OnCreate() override;

private:
    std::vector<std::unique_ptr<Patterns>> CreatePatternsList();
    std::vector<Tile*> CreateTileList();
    Tile* CreateTile();

    GameManager* m_manager = nullptr;
    std::vector<Tile*> m_tileList;
    std::vector<Tile*> m_dummyList;
    std::vector<Tile*> m_totalList;
    const engine::SceneObject* m_tile = nullptr;
    int32_t m_endIndex = 0;
    int32_t m_curIndex = -1;
    int32_t m_newIndex = 0;
    int32_t m_posIndex = 0;
    bool m_stop = false;
    std::vector<std::shared_ptr<const engine::Sprite>> m_sprites;
    std::vector<std::shared_ptr<const engine::Texture>> m_textures;
    // Shared: copies of the manager (there are none in the game) use the same sequencers.
    std::shared_ptr<std::vector<std::unique_ptr<Patterns>>> m_patternsList;
    Patterns* m_patterns = nullptr;
    int m_patternsIndex = -1;
    std::function<int32_t()> m_courseSource;
    int32_t m_courseOverride = -1;  // none
};

}  // namespace brimlet
