#include "engine/Engine.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/AudioOutput.h"
#include "engine/FrameCode.h"
#include "engine/GameServices.h"
#include "engine/Platform.h"

namespace engine {

Engine::Engine(EngineConfig config) : m_random(config.seed), m_systemLanguage(std::move(config.systemLanguage)) {
    m_store = config.storeFile.empty() ? std::make_unique<KeyValueStore>()
                                       : std::make_unique<KeyValueStore>(config.storeFile, config.store);
    m_scheduler = std::make_unique<Scheduler>(m_time);
    m_scene = std::make_unique<Scene>(*this);
    m_input.SetScreenSize(config.screenSize);
    m_audioSources.reserve(16);
    s_current = this;
}

Engine::~Engine() {
    // The scenes go first: their components still talk to the scheduler.
    m_prepared.reset();
    m_scene.reset();
    if (s_current == this) s_current = nullptr;
}

ENGINE_FRAME_CODE void Engine::Step(float frameDuration) {
    m_inFrame = true;
    // The engine's members a step reads lie apart in a large object: all
    // asked for together. Then the first lines of the data's chains (the
    // scene's lists, the scheduler), before the code, so that they arrive
    // while the code is asked for.
    for (const void* member : {static_cast<const void*>(&m_time), static_cast<const void*>(&m_input),
                               static_cast<const void*>(&m_gameServices), static_cast<const void*>(&m_audioSources)}) {
        __builtin_prefetch(member);
    }
    m_scene->PrefetchLists();
    __builtin_prefetch(m_scheduler.get());
    PrefetchFrameCode();
    m_scene->PrefetchFrame();
    m_scheduler->PrefetchStep();
    for (const AudioSource* s : m_audioSources) __builtin_prefetch(s);
    m_time.BeginFrame(frameDuration);
    m_scene->RunPendingStarts();
    m_input.BeginFrame(*m_scene);
    const int steps = m_time.TakeFixedSteps();
    for (int i = 0; i < steps; ++i) {
        m_time.BeginFixedStep();
        m_scene->RunFixedUpdates();
        m_time.EndFixedStep();
    }
    if (m_gameServices && m_gameServices->Waiting()) m_gameServices->Poll();
    m_scene->RunUpdates();
    m_scheduler->RunDelayedCalls();
    m_scheduler->ResumeRoutines();
    const float dt = m_time.Delta();
    m_scene->AdvanceAnimators(dt);
    m_scene->RunLateUpdates();
    for (AudioSource* s : m_audioSources) {
        if (s->IsLive()) s->Advance(dt);
    }
    if (m_audioOutput) m_audioOutput->Follow(m_audioSources, m_time.Paused() || m_time.Scale() <= 0.0f);
    m_scene->CollectDestroyed();
    m_inFrame = false;
    if (m_asyncLoad || m_pendingLoad) AdvanceLoads();
}

[[gnu::noinline]] void Engine::AdvanceLoads() {
    if (m_asyncLoad && !m_asyncLoad->m_done) AdvanceLoad();
    if (m_pendingLoad) {
        std::string name = std::move(*m_pendingLoad);
        m_pendingLoad.reset();
        LoadNow(name);
    }
}

void Engine::RegisterScene(std::string name, SceneBuilder builder, std::vector<std::string> preload) {
    m_builders[std::move(name)] = SceneEntry{std::move(builder), std::move(preload)};
}

std::shared_ptr<const SceneLoad> Engine::LoadSceneAsync(const std::string& name, double notBefore) {
    auto load = std::make_shared<SceneLoad>();
    load->m_scene = name;
    load->m_notBefore = notBefore;
    // A scene built ahead has read what it needed.
    if (auto it = m_builders.find(name); it != m_builders.end() && !HasPreparedScene(name)) {
        load->m_pending = it->second.preload;
    }
    load->m_total = load->m_pending.size();
    load->m_shownFirst = m_inFrame;
    m_asyncLoad = load;
    return load;
}

void Engine::AdvanceLoad() {
    SceneLoad& load = *m_asyncLoad;
    // The frame that asked for the load is shown before it reads anything
    // (the splash's first frame).
    if (load.m_shownFirst) {
        load.m_shownFirst = false;
        return;
    }
    // Resources are read until a frame's worth of bytes has been: every
    // small file together, so no frame waits for reading it does not do.
    std::size_t read = 0;
    while (!load.m_pending.empty() && read < SceneLoad::kBytesPerFrame) {
        read += m_resources.Preload(load.m_pending.back());
        load.m_pending.pop_back();
    }
    const std::size_t done = load.m_total - load.m_pending.size();
    load.m_progress = load.m_total ? 0.9f * static_cast<float>(done) / static_cast<float>(load.m_total) : 0.9f;
    if (!load.m_pending.empty() || static_cast<double>(m_time.Now()) < load.m_notBefore) return;
    // Keep the load alive through the swap: the splash scene holding it goes.
    const std::shared_ptr<SceneLoad> keep = m_asyncLoad;
    TraceStartup("scene loading");
    LoadNow(load.m_scene);
    TraceStartup("scene loaded");
    // The new scene has taken what it needed at its creation.
    m_resources.ClearCache();
    load.m_progress = 1.0f;
    load.m_done = true;
    m_asyncLoad.reset();
}

void Engine::SetGameServices(std::unique_ptr<GameServicesClient> client) { m_gameServices = std::move(client); }

void Engine::SetAudioOutput(std::unique_ptr<AudioOutput> output) { m_audioOutput = std::move(output); }

void Engine::LoadScene(const std::string& name) {
    if (m_inFrame) {
        m_pendingLoad = name;
        return;
    }
    LoadNow(name);
}

void Engine::PrepareScene(const std::string& name) {
    auto it = m_builders.find(name);
    if (it == m_builders.end()) return;
    auto scene = std::make_unique<Scene>(*this);
    scene->BeginBuild();
    it->second.builder(*scene);
    m_prepared = std::move(scene);
    m_preparedName = name;
}

void Engine::LoadNow(const std::string& name) {
    auto it = m_builders.find(name);
    if (it == m_builders.end()) return;
    m_scene->Clear();
    m_sceneName = name;
    std::unique_ptr<Scene> prepared = std::move(m_prepared);
    if (prepared && m_preparedName == name && m_scene->Roots().empty()) {
        m_scene = std::move(prepared);
    } else {
        m_scene->BeginBuild();
        it->second.builder(*m_scene);
    }
    m_scene->Activate();
}

void Engine::SetScreenSize(Vector2 pixels) { m_input.SetScreenSize(pixels); }

// The scene keeps the live ones in a list of their own (the object's scene:
// during the scene's teardown the engine no longer holds it).
void Engine::RegisterAnimator(Animator* a) { a->Object().GetScene().TrackAnimator(a); }

void Engine::UnregisterAnimator(Animator* a) { a->Object().GetScene().ForgetAnimator(a); }

void Engine::RegisterAudioSource(AudioSource* s) { m_audioSources.push_back(s); }

void Engine::UnregisterAudioSource(AudioSource* s) {
    std::erase(m_audioSources, s);
    if (m_audioOutput) m_audioOutput->Forget(s);
}

}  // namespace engine
