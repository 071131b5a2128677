/*
 * Turns a button's short name or object path into the screen point to press. One table of short
 * names serves listing, checking and lookup; text not found in it is taken as a path and walked
 * child by child from the topmost shown match of its first part. Points are worked out from the
 * scene as it stands at the call, so they should be asked for just before the press.
 */
#include "app/Buttons.h"

#include <string_view>

#include "core/GameDef.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace brimlet {

const std::vector<NamedButton>& NamedButtons() {
    // Built on the first call and kept until the program ends, so the pointers FindName returns
    // into it stay valid.
    static const std::vector<NamedButton> buttons = {
        {"gear", {"Options"}, "the lobby's options button"},
        {"ranking", {"Ranking"}, "the lobby's leaderboard button"},
        {"link", {"Link"}, "the lobby's link button"},
        {"upgrade:total", {"UpgradeTotal"}, "the gauge size card"},
        {"upgrade:recovery", {"UpgradeRecovery"}, "the top-up card"},
        {"upgrade:gold", {"UpgradeGold"}, "the gold gain card"},
        {"music", {"Music"}, "the options' music switch"},
        {"sound", {"Sound"}, "the options' effects switch"},
        {"character", {"CharacterButton"}, "the options' Character panel button"},
        {"courses", {"CourseButton"}, "the options' Courses panel button"},
        {"exit", {"Exit"}, "the options' quit button"},
        {"shop", {"ShopButton"}, "the open panel's shop button"},
        {"back", {"BackButton"}, "the open panel's back button"},
        {"continue", {"Continue"}, "the result's continue button"},
        {"second", {"Second"}, "the result's second-chance button"},
        {"ok", {"OK"}, "the message box's OK"},
        {"cancel", {"Cancel"}, "the message box's Cancel"},
        {"close", {"Close"}, "the leaderboard's close button"},
    };
    return buttons;
}

std::string ButtonNameList() {
    std::string list;
    for (const NamedButton& b : NamedButtons()) list += (list.empty() ? "" : ", ") + std::string(b.name);
    return list;
}

namespace {

const NamedButton* FindName(std::string_view name) {
    for (const NamedButton& b : NamedButtons()) {
        if (name == b.name) return &b;
    }
    return nullptr;
}

// The last shown object called `name` at or under `o`, in hierarchy order:
// the one drawn on top.
void LastShown(const engine::SceneObject& o, std::string_view name, const engine::SceneObject*& found) {
    // A hidden object ends the search of its whole branch, since nothing below it can be showing.
    if (!o.ActiveInHierarchy()) return;
    if (o.Name() == name) found = &o;
    for (const engine::SceneObject* child : o.Children()) LastShown(*child, name, found);
}

}  // namespace

bool IsButtonName(const std::string& name) {
    if (FindName(name)) return true;
    const std::size_t slash = name.find('/');
    // "A/B" passes, while "/B", "A/" and "A//B" fail for having an empty part. An empty name stops
    // at the first test, before back() would read a character that isn't there.
    return slash != std::string::npos && slash > 0 && name.back() != '/' && name.find("//") == std::string::npos;
}

const engine::SceneObject* FindButton(const engine::Scene& scene, const std::string& name) {
    const engine::SceneObject* canvas = scene.FindWithTag(kCanvasTag);
    if (!canvas) return nullptr;
    const engine::SceneObject* found = nullptr;
    if (const NamedButton* named = FindName(name)) {
        // Several objects may answer to one name (each panel's back button):
        // the one drawn last is on top.
        for (const char* object : named->objects) LastShown(*canvas, object, found);
        return found;
    }
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) return nullptr;
    LastShown(*canvas, std::string_view(name).substr(0, slash), found);
    // For "A/B/C" the first turn takes "B" (start 2, end 3) and the second "C" (start 4, end 5,
    // the name's length in place of npos); start 6 then ends the loop. A child not found ends it
    // early.
    for (std::size_t start = slash + 1; found && start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        found = found->FindChild(std::string_view(name).substr(start, end - start));
        start = end + 1;
    }
    // LastShown vouches only for the path's first object, so the last one is tested here.
    return found && found->ActiveInHierarchy() ? found : nullptr;
}

std::optional<engine::Vector2> ButtonPoint(const engine::Scene& scene, const std::string& name, engine::Vector2 screen) {
    const engine::SceneObject* object = FindButton(scene, name);
    const auto* widget = object ? object->GetComponent<engine::Widget>() : nullptr;
    const engine::Canvas* canvas = object ? engine::ui::FindCanvas(*object) : nullptr;
    if (!widget || !canvas) return std::nullopt;
    const engine::Rect r = widget->WorldRect();
    return canvas->CanvasToScreen((r.min + r.max) * 0.5f, screen);
}

}  // namespace brimlet
