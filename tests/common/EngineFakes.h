// Engine-only helpers for the engine's tests: a component that writes down
// every hook it gets, and a temporary folder that cleans up after itself.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace enginefakes {

using HookLog = std::vector<std::string>;

// Which hooks a Spy writes down.
enum Hooks : unsigned {
    kCreate = 1u << 0,
    kShow = 1u << 1,
    kStart = 1u << 2,
    kUpdate = 1u << 3,
    kLateUpdate = 1u << 4,
    kFixedUpdate = 1u << 5,
    kHide = 1u << 6,
    kDestroy = 1u << 7,
    kMessage = 1u << 8,
    kLifecycle = kCreate | kShow | kHide | kDestroy,
    kAll = 0x1FFu,
};

// Appends "<label>.<Hook>" to a shared log for every hook it gets, and runs an
// optional action after writing the entry (to hide, create or start things
// from inside a hook). Copies made by Instantiate keep the label, log and
// actions of the original.
class Spy : public engine::ComponentOf<Spy> {
public:
    using Action = std::function<void(Spy&)>;

    Spy(std::string label, HookLog* log, unsigned hooks = kAll) : m_label(std::move(label)), m_log(log), m_hooks(hooks) {}
    Spy(const Spy&) = default;

    const std::string& Label() const { return m_label; }
    void SetLabel(std::string label) { m_label = std::move(label); }

    Action onCreate, onShow, onStart, onUpdate, onLateUpdate, onFixedUpdate, onHide, onDestroy;
    // Names OnMessage answers to; each call is logged as "<label>.<name>".
    std::vector<std::string> messages;

    int updates = 0;
    int fixedUpdates = 0;

    bool OnMessage(std::string_view name) override {
        for (const auto& m : messages) {
            if (m == name) {
                if (m_hooks & kMessage) m_log->push_back(m_label + "." + std::string(name));
                return true;
            }
        }
        return false;
    }

protected:
    void OnCreate() override { Hook(kCreate, "OnCreate", onCreate); }
    void OnShow() override { Hook(kShow, "OnShow", onShow); }
    void OnStart() override { Hook(kStart, "OnStart", onStart); }
    void OnUpdate() override {
        ++updates;
        Hook(kUpdate, "OnUpdate", onUpdate);
    }
    void OnLateUpdate() override { Hook(kLateUpdate, "OnLateUpdate", onLateUpdate); }
    void OnFixedUpdate() override {
        ++fixedUpdates;
        Hook(kFixedUpdate, "OnFixedUpdate", onFixedUpdate);
    }
    void OnHide() override { Hook(kHide, "OnHide", onHide); }
    void OnDestroy() override { Hook(kDestroy, "OnDestroy", onDestroy); }

private:
    void Hook(unsigned which, const char* name, const Action& action) {
        if (m_hooks & which) m_log->push_back(m_label + "." + name);
        if (!action) return;
        // A copy: the action may replace or clear itself while it runs.
        const Action run = action;
        run(*this);
    }

    std::string m_label;
    HookLog* m_log;
    unsigned m_hooks;
};

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimlet-engine-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }
    bool Valid() const { return !m_path.empty(); }

private:
    std::filesystem::path m_path;
};

// The engine's tests lay out as a game does: on a screen they give the engine
// and a reference size they give their canvases, here both a portrait 720 x 1280.
constexpr engine::Vector2 kScreen{720.0f, 1280.0f};
inline engine::EngineConfig OnScreen() { return engine::EngineConfig{.screenSize = kScreen}; }
inline engine::Canvas* AddCanvas(engine::SceneObject* object) {
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->referenceSize = kScreen;
    return canvas;
}

}  // namespace enginefakes
