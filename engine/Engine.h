// The engine: owns the scene, the clocks, input, the stores, and runs frames.
//
// The main loop belongs to whoever drives the engine (the hosts through the
// frame driver, engine/FrameDriver.h; tests directly): each call of
// `Step(frameDuration)` runs one frame, in this order (docs/engine.md has the
// details):
//
//   1. clocks advance by the frame duration (times the time scale; 0 if paused)
//   2. OnStart of components that have not started yet
//   3. queued input: presses go to widgets, key and button flags are set
//   4. fixed physics steps owed by the accumulated game time (OnFixedUpdate)
//   5. OnUpdate of every live component
//   6. delayed calls that are due, then routines
//   7. animators advance (their events fire here)
//   8. OnLateUpdate of every live component
//   9. audio sources advance; the sound output follows them
//  10. objects destroyed during the frame go; a requested scene load happens
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/KeyValueStore.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace engine {

class Animator;
class AudioOutput;
class AudioSource;
class GameServicesClient;

// A scene load that runs over several frames: first every resource the
// scene asked to have ready is read into the resource store's cache, files
// a frame until `kBytesPerFrame` or more have been read, then the
// scene is built. `Progress` climbs to 0.9 while the resources load and is 1
// once the scene has replaced the old one.
class SceneLoad {
public:
    static constexpr std::size_t kBytesPerFrame = 1u << 20;

    float Progress() const { return m_progress; }
    bool IsDone() const { return m_done; }

private:
    friend class Engine;
    std::string m_scene;
    std::vector<std::string> m_pending;  // resource paths still to read
    std::size_t m_total = 0;
    double m_notBefore = 0.0;  // game seconds
    bool m_shownFirst = false;  // asked for in a frame: that frame reads nothing
    float m_progress = 0.0f;
    bool m_done = false;
};

struct EngineConfig {
    uint64_t seed = 1;
    std::string systemLanguage;  // as the environment names it, e.g. "ko_KR.UTF-8"
    // Store file, in the game's format; empty keeps the store in memory only.
    std::filesystem::path storeFile;
    KeyValueStore::Config store;
    // The screen until the host gives its own (a window's framebuffer); a
    // headless game keeps it. None by default: the game says.
    Vector2 screenSize{};  // pixels
};

class Engine {
public:
    using SceneBuilder = std::function<void(Scene&)>;

    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine this process runs (the latest made); process-wide objects
    // such as the game's application object are created in its scene.
    static Engine* Current() { return s_current; }

    Scene& GetScene() { return *m_scene; }
    Time& GetTime() { return m_time; }
    const Time& GetTime() const { return m_time; }
    Random& GetRandom() { return m_random; }
    Resources& GetResources() { return m_resources; }
    KeyValueStore& GetStore() { return *m_store; }
    Input& GetInput() { return m_input; }
    Scheduler& GetScheduler() { return *m_scheduler; }

    // Runs one frame of `frameDuration` real seconds.
    void Step(float frameDuration);

    // Scenes by name. Loading replaces every object not kept across loads;
    // asked for during a frame, it happens at the end of that frame.
    // `preload` lists resource paths (with their file endings) the scene uses;
    // a load in steps reads them first.
    void RegisterScene(std::string name, SceneBuilder builder, std::vector<std::string> preload = {});
    bool HasScene(const std::string& name) const { return m_builders.count(name) != 0; }
    void LoadScene(const std::string& name);
    const std::string& CurrentSceneName() const { return m_sceneName; }
    // Starts a load in steps (one step per frame, at the end of the frame;
    // asked for during a frame, the first step is at the end of the next).
    // The new scene replaces the current one once its resources are in and
    // game time has reached `notBefore` seconds (a splash held for the eye).
    std::shared_ptr<const SceneLoad> LoadSceneAsync(const std::string& name, double notBefore = 0.0);
    // Builds scene `name` now into a scene of its own, whose hooks wait: the
    // next load of that name takes it instead of building it then (a load in
    // steps then reads none of its resources), once the scene it replaces
    // keeps nothing across the load; any other load drops it. For a start
    // whose window opens meanwhile: it may run on another thread while
    // nothing else uses the engine, which that thread's join ends.
    void PrepareScene(const std::string& name);
    bool HasPreparedScene(const std::string& name) const { return m_prepared && m_preparedName == name; }

    const std::string& SystemLanguage() const { return m_systemLanguage; }
    void SetSystemLanguage(std::string language) { m_systemLanguage = std::move(language); }

    // The game-services client; the engine owns it. Null until one is set.
    GameServicesClient* GetGameServices() const { return m_gameServices.get(); }
    void SetGameServices(std::unique_ptr<GameServicesClient> client);

    // Where sound goes; the engine owns it. Null (the default) plays nothing:
    // sources still advance and end as they would with sound. Once per frame,
    // after the sources advance (step 9), the output follows them.
    AudioOutput* GetAudioOutput() const { return m_audioOutput.get(); }
    void SetAudioOutput(std::unique_ptr<AudioOutput> output);

    // Quitting: the game asks, whoever drives the frames stops.
    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }

    void SetScreenSize(Vector2 pixels);
    Vector2 ScreenSize() const { return m_input.ScreenSize(); }

    // Systems that advance per frame register their components here.
    void RegisterAnimator(Animator* a);
    void UnregisterAnimator(Animator* a);
    void RegisterAudioSource(AudioSource* s);
    void UnregisterAudioSource(AudioSource* s);
    const std::vector<AudioSource*>& AudioSources() const { return m_audioSources; }

private:
    void LoadNow(const std::string& name);
    void AdvanceLoad();
    void AdvanceLoads();  // a scene load under way or asked for: its part of the frame
    struct SceneEntry {
        SceneBuilder builder;
        std::vector<std::string> preload;
    };

    Time m_time;
    Random m_random;
    Resources m_resources;
    std::unique_ptr<KeyValueStore> m_store;
    Input m_input;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<Scene> m_prepared;  // built ahead, hooks waiting (PrepareScene)
    std::string m_preparedName;
    std::map<std::string, SceneEntry> m_builders;
    std::shared_ptr<SceneLoad> m_asyncLoad;
    std::unique_ptr<GameServicesClient> m_gameServices;
    std::unique_ptr<AudioOutput> m_audioOutput;
    std::string m_systemLanguage;
    bool m_quitRequested = false;
    std::string m_sceneName;
    std::optional<std::string> m_pendingLoad;
    std::vector<AudioSource*> m_audioSources;
    bool m_inFrame = false;
    static inline Engine* s_current = nullptr;
};

}  // namespace engine
