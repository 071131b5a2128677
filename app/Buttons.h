// The buttons a script presses by name: the screenshot run's and the
// headless run's --taps ("gear", "ranking", "upgrade:gold", ...). A name
// stands for one or more objects of the screens; the press goes to the one
// shown on top, at its centre, through the input as a finger's would, so a
// card lying over the button takes it instead, as it would a player's.
//
// Besides the names below, a path of object names under the canvas with at
// least one '/' ("CharacterPanel/Card/ShopButton", as --print-scene shows the
// tree) reaches any widget: its first name is looked for anywhere under the
// canvas, the rest are children. New buttons are reachable that way before
// they are given a short name here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace brimlet {

struct NamedButton {
    const char* name;                  // as --taps takes it: "upgrade:gold"
    std::vector<const char*> objects;  // object names, any of which may be the one shown
    const char* about;                 // for --help
};

// Every short name, in the order --help lists them.
const std::vector<NamedButton>& NamedButtons();
// "gear, ranking, ...": the short names for an error or --help.
std::string ButtonNameList();
// Whether `name` is a short name or a path (checked against the scene only
// when it is pressed).
bool IsButtonName(const std::string& name);
// The object `name` means that is shown on top now, or null.
const engine::SceneObject* FindButton(const engine::Scene& scene, const std::string& name);
// Where a finger presses it: the centre of its widget, in screen pixels from
// the top left; nullopt when nothing it names is shown.
std::optional<engine::Vector2> ButtonPoint(const engine::Scene& scene, const std::string& name, engine::Vector2 screen);

}  // namespace brimlet
