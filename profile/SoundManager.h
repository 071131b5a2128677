// Music and sound effects, and the player's two sound switches.
//
// One process-wide manager on an object of its own that survives scene loads:
// a looping music channel and five effect channels. An effect takes the first
// channel that is not playing; with all five busy it is dropped. The switches
// ("BGM", "SFX" in the store; 1 means off) mute the channels, which keep
// playing silently.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "engine/Component.h"

namespace engine {
struct AudioClip;
class AudioSource;
class Resources;
}  // namespace engine

namespace brimlet {

enum class SOUND : int32_t {
    SD_NONE = -1,
    SD_BG_GAME = 0,
    SD_SFX_LEFT = 1,
    SD_SFX_RIGHT = 2,
    SD_SFX_JUMP1 = 3,
    SD_SFX_JUMP2 = 4,
    SD_SFX_FAILED = 5,
    SD_SFX_COIN = 6,
    SD_SFX_JEWEL = 7,
    SD_SFX_CLICK = 8,
    SD_SFX_GOLDGAIN = 9,
    SD_SFX_CONTINUE = 10,
    SD_SFX_UPGRADE = 11,
    SD_SFX_GAMEOVER = 12,
    SD_SFX_COUNTDOWN = 13,
    MAX_SOUNDNUM = 14,
};

enum class SOUND_TYPE : int32_t { SND_BGM = 0, SND_EFFECT = 1, MAX_SOUND_TYPE = 2 };
enum class VOLUMNE_TYPE : int32_t { VOL_LEVEL0 = 0, VOL_LEVEL1 = 1, VOL_LEVEL2 = 2, VOL_LEVEL3 = 3, MAX_VOL_NUM = 4 };

class SoundManager : public engine::ComponentOf<SoundManager> {
public:
    // The music's gain against the effects' 1: about 6 dB under them, so
    // effects stand about 11 dB over the music as the game mixes its clips.
    static constexpr float kMusicVolume = 0.5f;
    static constexpr int kChannels = 5;
    // The switches' keys in the store (1: off); saved profiles carry these names.
    static constexpr const char* kBgmKey = "BGM";
    static constexpr const char* kSfxKey = "SFX";

    // The clip resource of a key, or nullptr for keys without one.
    static const char* ClipPath(SOUND key);

    static SoundManager* get();
    // Reads and parses every clip ahead of the manager's making, on a thread
    // that has `resources` to itself meanwhile (a player's window, while the
    // game scene is built beside the opening window); the next manager made
    // in an engine with these very resources takes them instead of loading
    // its own. A sound that cannot be played is named here, once.
    static void LoadClipsAhead(const engine::Resources& resources);
    static bool Bgm() { return s_bgm; }  // true while the music is switched off
    static bool Sfx() { return s_sfx; }  // true while the effects are switched off

    static void PlayBGM(SOUND key, bool force);
    // Loads again a clip that was missing when the sounds loaded (a browser
    // fetches the music while the game already runs); if the game has asked
    // the music channel for it meanwhile, it starts playing.
    static void ClipArrived(SOUND key);
    static void SetMuteBGM(bool mute);
    static void Play(SOUND key, bool loop);
    static void SetMute(bool mute);
    static void SaveBGM(bool bgm);
    static void SaveSfx(bool sfx);

    // What has been asked to play, for tests and the bot's report.
    static uint32_t PlayCount(SOUND key);
    static engine::AudioSource* MusicChannel() { return m_sourceBgm; }
    static engine::AudioSource* EffectChannel(int i) { return m_sources[static_cast<std::size_t>(i)]; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static engine::AudioSource* GetAudioSource();
    void LoadSetting();
    void LoadAudioClips();

    static inline SoundManager* m_instance = nullptr;
    static inline engine::AudioSource* m_sourceBgm = nullptr;
    static inline std::array<engine::AudioSource*, kChannels> m_sources{};
    static inline std::map<SOUND, std::shared_ptr<const engine::AudioClip>> m_clips;
    // Clips loaded ahead (LoadClipsAhead), and from which resources.
    static inline std::map<SOUND, std::shared_ptr<const engine::AudioClip>> s_clipsAhead;
    static inline const engine::Resources* s_clipsAheadFrom = nullptr;
    static inline SOUND s_bgmAsked = SOUND::MAX_SOUNDNUM;  // the music last asked for
    static inline bool s_bgm = false;
    static inline bool s_sfx = false;
    static inline std::array<uint32_t, static_cast<std::size_t>(SOUND::MAX_SOUNDNUM)> s_playCounts{};
};

}  // namespace brimlet
