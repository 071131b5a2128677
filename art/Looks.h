// The character's looks and the pictures of the lobby's panels: each look's
// colouring (and the crown of the last), the mesh the run draws for a look,
// a portrait of the character rendered from that same mesh with the run's
// camera and sun, and a course's preview drawn from its pattern file.
//
// The look worn is the profile's; `CharacterLook` keeps the run's model
// dressed in it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
struct Mesh;
struct Sprite;
}  // namespace engine

namespace brimlet {
class Patterns;
class User;
}

namespace brimlet::art {

inline constexpr int kLooks = 5;

struct LookInfo {
    const char* nameKey;  // its name in the texts table
    engine::Color body;
    engine::Color shade;  // wings, tuft and the body's underside
    engine::Color belly;
    bool crown = false;
};
// Look `look` (0 .. kLooks-1; others read as look 0).
const LookInfo& Look(int look);

// The whole character in look `look`, at rest, in the model's space: what
// the run draws.
std::shared_ptr<engine::Mesh> CharacterMesh(int look);

// The character in look `look` as the run's camera sees it, lit by the run's
// sun, on a clear ground: a square picture `pixels` across.
const engine::Sprite* CharacterPortrait(int look, int pixels = 320);
// The same sprite, handed out before it is painted: its texture stays null
// until CharacterPortrait (here or on the thread painting ahead) paints it,
// so a panel can be built with its portraits and paint them when it shows.
const engine::Sprite* CharacterPortraitLater(int look, int pixels = 320);

// Paints every look's portrait (at the size the panels ask for) on a thread
// of its own: the slowest pictures of the lobby's panels, painted before a
// panel asks for them (a player's window starts it once the lobby is shown).
// CharacterPortrait finds them made, or waits for the one being painted.
// Once `stop` (when given) is set, no further portrait is begun: a game
// quitting does not wait for pictures nobody will see. The caller joins the
// thread; only where there are threads (not in the browser).
#ifndef __EMSCRIPTEN__
std::thread PaintPortraitsAhead(const std::atomic<bool>* stop = nullptr);
#endif

// Held while the character's parts, meshes and portraits are made or
// looked up, which may happen on that thread and the game's at once.
std::recursive_mutex& CharacterLock();

// Course `number`'s first stretch seen from above, its tiles in their
// lanes and colours, drawn from `patterns` (one fixed draw per course).
const engine::Sprite* CoursePreview(const Patterns& patterns, int number);
// The same sprite before it is painted (its texture null until CoursePreview paints it).
const engine::Sprite* CoursePreviewLater(int number);

// Keeps the character's model in the look the profile says is worn. It sits
// on the model object; it swaps the merged mesh (or, before the merge, the
// parts' meshes) when the worn look changes. It looks at the profile in its
// first late update and then rests, woken by the profile when the look
// changes, so the new look is worn in that frame's late update.
class CharacterLook : public engine::ComponentOf<CharacterLook> {
public:
    CharacterLook() = default;
    CharacterLook(const CharacterLook& other) : ComponentOf(other) {}  // a copy watches for itself
    int Shown() const { return m_shown; }

protected:
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    void Wear(int look);  // gives the parts and the whole the look's meshes
    int m_shown = 0;
    User* m_watched = nullptr;  // the profile whose look wakes this
};

}  // namespace brimlet::art
