/*
 * Plays one music track and short effects through audio sources kept in static members, so callers
 * use the static methods without holding the manager. The first get() makes the object; OnCreate
 * then builds the channels, applies the stored switches and fills the clip map, taking clips
 * loaded ahead when they came from the same resources. PlayBGM and Play look a key up in that map
 * and start a channel; while no manager exists the map is empty and both do nothing.
 */
#include "profile/SoundManager.h"

#include <iostream>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Messages.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"

namespace brimlet {

// The number in a path does not follow from the key: SD_SFX_CONTINUE is 10 but its file starts
// with 011, so paths are listed, not computed.
const char* SoundManager::ClipPath(SOUND key) {
    switch (key) {
        case SOUND::SD_BG_GAME: return "Sounds/001_BGM_Main_1";
        case SOUND::SD_SFX_LEFT: return "Sounds/001_SFX_Left";
        case SOUND::SD_SFX_RIGHT: return "Sounds/002_SFX_Right";
        case SOUND::SD_SFX_JUMP1: return "Sounds/003_SFX_Jump_1";
        case SOUND::SD_SFX_JUMP2: return "Sounds/004_SFX_Jump_2";
        case SOUND::SD_SFX_FAILED: return "Sounds/005_SFX_Failed";
        case SOUND::SD_SFX_COIN: return "Sounds/006_SFX_Coin";
        case SOUND::SD_SFX_JEWEL: return "Sounds/007_SFX_Jewel";
        case SOUND::SD_SFX_CLICK: return "Sounds/008_SFX_Click";
        case SOUND::SD_SFX_GOLDGAIN: return "Sounds/009_SFX_Goldgain";
        case SOUND::SD_SFX_CONTINUE: return "Sounds/011_SFX_Continue";
        case SOUND::SD_SFX_UPGRADE: return "Sounds/012_SFX_Upgrade";
        case SOUND::SD_SFX_GAMEOVER: return "Sounds/013_SFX_Gameover";
        case SOUND::SD_SFX_COUNTDOWN: return "Sounds/014_SFX_Countdown";
        default: return nullptr;
    }
}

// Makes the manager on first use and returns the same one until OnDestroy clears m_instance;
// without a current engine the result is nullptr, so callers have to test it.
SoundManager* SoundManager::get() {
    if (m_instance) return m_instance;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return nullptr;
    engine::SceneObject* o = e->GetScene().CreateObject("SoundManager");
    o->SetPersistent(true);
    m_instance = o->AddComponent<SoundManager>();
    return m_instance;
}

void SoundManager::OnCreate() {
    m_clips.clear();
    engine::Scene& scene = GetEngine().GetScene();
    engine::SceneObject* music = scene.CreateObject("Music", &Object());
    m_sourceBgm = music->AddComponent<engine::AudioSource>();
    m_sourceBgm->loop = true;
    // The music sits under the effects: a hop, a coin or a click has to
    // stand clearly over it, and the music plays all the time.
    m_sourceBgm->volume = kMusicVolume;
    for (int k = 1; k <= kChannels; ++k) {
        engine::SceneObject* channel = scene.CreateObject("Effect" + std::to_string(k - 1), &Object());
        auto* source = channel->AddComponent<engine::AudioSource>();
        source->loop = false;
        m_sources[static_cast<std::size_t>(k - 1)] = source;
    }
    // Both are static and outlive a manager, so a new one starts them afresh; MAX_SOUNDNUM stands
    // for no music asked for yet.
    s_playCounts.fill(0);
    s_bgmAsked = SOUND::MAX_SOUNDNUM;
    // Has to come after the channels are made, because the switches are applied by setting mute on
    // those sources.
    LoadSetting();
    LoadAudioClips();
}

// The channels and clips are shared statics, so only the registered manager may clear them; the
// pointers must go with it, or the static methods would reach destroyed sources.
void SoundManager::OnDestroy() {
    if (m_instance != this) return;
    m_instance = nullptr;
    m_sourceBgm = nullptr;
    m_sources.fill(nullptr);
    m_clips.clear();
}

void SoundManager::LoadSetting() {
    engine::KeyValueStore& store = GetEngine().GetStore();
    // Only a stored 1 switches the music off; a missing key or any other number leaves it on.
    s_bgm = store.Get(kBgmKey, 0) == 1;
    SetMuteBGM(s_bgm);
    s_sfx = store.Get(kSfxKey, 0) == 1;
    SetMute(s_sfx);
}

namespace {
// A sound file that is there but cannot be played is named once; the game
// goes on without that sound. (A missing one is not: the browser's music
// comes later, and test scenes carry no sounds.)
std::shared_ptr<const engine::AudioClip> LoadClip(const engine::Resources& resources, const char* path) {
    std::string why;
    auto clip = engine::LoadAudioClip(resources, path, &why);
    if (!clip && path && why != "missing") {
        // Locates the file only to name it in the message, trying .ogg before .wav; if neither is
        // found the bare resource path is printed.
        std::filesystem::path file = resources.Locate(path, ".ogg");
        if (file.empty()) file = resources.Locate(path, ".wav");
        std::cerr << engine::MessagePrefix() << "the sound " << (file.empty() ? std::string(path) : file.string())
                  << " cannot be played (" << why << "); the game goes on without it.\n";
    }
    return clip;
}
}  // namespace

void SoundManager::LoadClipsAhead(const engine::Resources& resources) {
    s_clipsAhead.clear();
    for (int k = static_cast<int>(SOUND::SD_BG_GAME); k <= static_cast<int>(SOUND::SD_SFX_COUNTDOWN); ++k) {
        const auto key = static_cast<SOUND>(k);
        // A clip that fails to load is kept as a null entry, so its key is still found later.
        s_clipsAhead[key] = LoadClip(resources, ClipPath(key));
    }
    s_clipsAheadFrom = &resources;
}

void SoundManager::LoadAudioClips() {
    const engine::Resources& resources = GetEngine().GetResources();
    // Compares addresses, not contents: clips loaded from another Resources object are not taken.
    // The mark is cleared next, so one set of clips serves at most one manager.
    const bool ahead = s_clipsAheadFrom == &resources;
    s_clipsAheadFrom = nullptr;
    if (ahead) {
        m_clips = std::move(s_clipsAhead);
        s_clipsAhead.clear();
        return;
    }
    for (int k = static_cast<int>(SOUND::SD_BG_GAME); k <= static_cast<int>(SOUND::SD_SFX_COUNTDOWN); ++k) {
        const auto key = static_cast<SOUND>(k);
        m_clips[key] = LoadClip(resources, ClipPath(key));
    }
}

// Without force, asking for the track the channel already holds leaves it running and uncounted.
// If the clip is missing and the channel is empty, both pointers are null and equal, so the call
// ends there too, but the key has been noted for ClipArrived.
void SoundManager::PlayBGM(SOUND key, bool force) {
    auto it = m_clips.find(key);
    if (it == m_clips.end() || !m_sourceBgm) return;
    s_bgmAsked = key;
    if (!force && m_sourceBgm->clip == it->second) return;
    m_sourceBgm->clip = it->second;
    m_sourceBgm->Play();
    ++s_playCounts[static_cast<std::size_t>(key)];
}

void SoundManager::ClipArrived(SOUND key) {
    if (!m_instance) return;
    auto clip = LoadClip(m_instance->GetEngine().GetResources(), ClipPath(key));
    if (!clip) return;
    auto& kept = m_clips[key];
    const bool wasMissing = !kept;
    kept = clip;
    // Starts only music that was asked for while missing and only on an empty channel, so a
    // repeated arrival or another track already set is not interrupted. This start is not added to
    // the play counts.
    if (wasMissing && key == s_bgmAsked && m_sourceBgm && !m_sourceBgm->clip) {
        m_sourceBgm->clip = clip;
        m_sourceBgm->Play();
    }
}

void SoundManager::SetMuteBGM(bool mute) {
    if (m_sourceBgm) m_sourceBgm->mute = mute;
}

engine::AudioSource* SoundManager::GetAudioSource() {
    for (engine::AudioSource* s : m_sources) {
        if (s && !s->IsPlaying()) return s;
    }
    return nullptr;
}

void SoundManager::Play(SOUND key, bool loop) {
    auto it = m_clips.find(key);
    if (it == m_clips.end()) return;
    engine::AudioSource* source = GetAudioSource();
    if (!source) return;
    source->clip = it->second;
    // Set on each play because channels are reused: a channel that last looped would otherwise
    // repeat the next effect.
    source->loop = loop;
    source->Play();
    ++s_playCounts[static_cast<std::size_t>(key)];
}

void SoundManager::SetMute(bool mute) {
    for (engine::AudioSource* s : m_sources) {
        if (s) s->mute = mute;
    }
}

// The flag is true for off. With no manager only the flag changes, and the next manager's
// LoadSetting replaces it with the stored value.
void SoundManager::SaveBGM(bool bgm) {
    s_bgm = bgm;
    if (m_instance) m_instance->GetEngine().GetStore().Set(kBgmKey, s_bgm ? 1 : 0);
    SetMuteBGM(s_bgm);
}

void SoundManager::SaveSfx(bool sfx) {
    s_sfx = sfx;
    if (m_instance) m_instance->GetEngine().GetStore().Set(kSfxKey, s_sfx ? 1 : 0);
    SetMute(s_sfx);
}

uint32_t SoundManager::PlayCount(SOUND key) {
    const auto i = static_cast<int>(key);
    // SD_NONE is -1 and MAX_SOUNDNUM is 14, both outside the 14 counters, so they give 0.
    if (i < 0 || i >= static_cast<int>(SOUND::MAX_SOUNDNUM)) return 0;
    return s_playCounts[static_cast<std::size_t>(i)];
}

}  // namespace brimlet
