// The sound manager: five effect channels taken lowest free first, the music
// channel, and the two switches that mute them and persist as 1 or 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Messages.h"
#include "engine/Resources.h"
#include "profile/SoundManager.h"

namespace {

using brimlet::SOUND;
using brimlet::SoundManager;

// A 16-bit mono WAV file of `seconds` of silence at 8 kHz.
std::string Wav(float seconds) {
    // The cast drops any part of a sample, and each sample takes two bytes. Wav(0.5f) gives 4000
    // samples and 8000 data bytes.
    const uint32_t samples = static_cast<uint32_t>(seconds * 8000.0f);
    const uint32_t data = samples * 2;
    std::string b;
    // WAV numbers are little-endian, so the low byte goes first: 16000 is 0x3E80 and is appended
    // as 80 3E 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>(v >> 8));
    };
    b += "RIFF";
    // The RIFF size leaves out its own first 8 bytes. The 36 is 4 for WAVE, 24 for the format
    // chunk and 8 for the data chunk's header, so Wav(0.5f) writes 8036.
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);      // PCM
    u16(1);      // mono
    u32(8000);   // rate
    u32(16000);  // bytes per second
    u16(2);      // block
    u16(16);     // bits
    b += "data";
    u32(data);
    // Samples are signed 16-bit, so zero bytes are silence. The count must equal the size written
    // just above, or a reader would find the file cut short.
    b.append(data, '\0');
    return b;
}

// Each test gets a new engine, with its own store and resources. The manager is reached through
// static calls and is made by Start(), not by SetUp(), so a test can first change what the manager
// will read.
class ProfileSound : public ::testing::Test {
protected:
    void SetUp() override {
        // The three lengths differ so that tests can tell the clips apart by time: the click ends
        // at 0.5 s, while the gold effect still plays until 1.0 s.
        engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_BG_GAME), Wav(2.0f));
        engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_SFX_CLICK), Wav(0.5f));
        engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_SFX_GOLDGAIN), Wav(1.0f));
    }
    // Makes the manager, which reads the switches from the store as it is made.
    void Start() { ASSERT_NE(SoundManager::get(), nullptr); }
    // Dereferences the manager's channel, so the tests call Start() before this and before
    // Music().
    engine::AudioSource& Channel(int i) { return *SoundManager::EffectChannel(i); }
    engine::AudioSource& Music() { return *SoundManager::MusicChannel(); }
    // True only if every effect channel has this mute state. AllEffectsMuted(false) therefore
    // means that none is muted, which is more than the opposite of AllEffectsMuted(true).
    bool AllEffectsMuted(bool muted) {
        for (int i = 0; i < SoundManager::kChannels; ++i) {
            if (Channel(i).mute != muted) return false;
        }
        return true;
    }

    engine::Engine engine;
};

TEST_F(ProfileSound, GetMakesOneManagerKeptAcrossSceneLoads) {
    Start();
    SoundManager* first = SoundManager::get();
    EXPECT_EQ(SoundManager::get(), first);
    EXPECT_TRUE(first->Object().IsPersistent());
    EXPECT_TRUE(Music().loop);
    // Effects must not loop: a channel becomes free when its clip ends, and a looping one would
    // stay busy.
    for (int i = 0; i < SoundManager::kChannels; ++i) EXPECT_FALSE(Channel(i).loop) << i;
}

TEST_F(ProfileSound, EffectsTakeTheLowestFreeChannelAndASixthIsDropped) {
    Start();
    // Channels 0, 2 and 4 get the one-second clip and channels 1 and 3 the half-second one, so a
    // later step can free just two channels in the middle.
    const SOUND order[] = {SOUND::SD_SFX_GOLDGAIN, SOUND::SD_SFX_CLICK, SOUND::SD_SFX_GOLDGAIN, SOUND::SD_SFX_CLICK,
                           SOUND::SD_SFX_GOLDGAIN};
    for (SOUND key : order) SoundManager::Play(key, false);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Channel(i).IsPlaying()) << i;
        // Clips are compared by identity: plays of one key share one clip object, and channels 0
        // and 1 serve as the reference for the two keys.
        EXPECT_EQ(Channel(i).clip, order[i] == SOUND::SD_SFX_CLICK ? Channel(1).clip : Channel(0).clip) << i;
    }

    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    // Two of the first five plays were clicks. A dropped request does not count as a play, so the
    // number stays at 2.
    EXPECT_EQ(SoundManager::PlayCount(SOUND::SD_SFX_CLICK), 2u) << "the sixth effect is dropped";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Channel(i).PlayCount(), 1u) << "nothing is cut short for it, channel " << i;

    // 0.6 s lies between the two lengths: the clicks have ended, and the gold effects on channels
    // 0, 2 and 4 have about 0.4 s left.
    engine.Step(0.6f);  // the two clicks (channels 1 and 3) are over
    ASSERT_FALSE(Channel(1).IsPlaying());
    ASSERT_FALSE(Channel(3).IsPlaying());
    // Channels 1 and 3 are both free here. The first request must take 1 and the next one 3, which
    // shows that the search starts from the lowest channel each time.
    SoundManager::Play(SOUND::SD_SFX_GOLDGAIN, false);
    EXPECT_EQ(Channel(1).PlayCount(), 2u);
    EXPECT_EQ(Channel(1).clip, Channel(0).clip);
    SoundManager::Play(SOUND::SD_SFX_GOLDGAIN, false);
    EXPECT_EQ(Channel(3).PlayCount(), 2u);
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    EXPECT_EQ(SoundManager::PlayCount(SOUND::SD_SFX_CLICK), 2u) << "full again";
}

TEST_F(ProfileSound, KeysWithoutAClipEntryPlayNothing) {
    Start();
    SoundManager::Play(SOUND::SD_NONE, false);
    SoundManager::Play(SOUND::MAX_SOUNDNUM, false);
    // Forced, so the refusal comes from the missing entry and not from the rule that leaves a clip
    // already held alone.
    SoundManager::PlayBGM(SOUND::SD_NONE, true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Channel(i).PlayCount(), 0u) << i;
    EXPECT_EQ(Music().PlayCount(), 0u);
}

TEST_F(ProfileSound, AMissingClipIsSilentAndTakesNoChannelForLong) {
    Start();
    SoundManager::Play(SOUND::SD_SFX_LEFT, false);  // no clip resource for this key here
    // The request counts as a play although nothing is heard, unlike one dropped because all
    // channels are busy.
    EXPECT_EQ(SoundManager::PlayCount(SOUND::SD_SFX_LEFT), 1u);
    EXPECT_FALSE(Channel(0).IsPlaying());
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    EXPECT_TRUE(Channel(0).IsPlaying()) << "the channel is free again at once";
}

TEST_F(ProfileSound, AnUnplayableSoundFileIsNamedOnceAndTheRestPlays) {
    // Music that claims to be Ogg but is not, and an effect that is no sound file at all.
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_BG_GAME), std::string("OggS") + std::string(60, 'x'));
    // Both bad files must be in place before Start(), because the manager loads its clips, and
    // reports the bad ones, while it is being made.
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_SFX_COIN), "not a sound");
    ::testing::internal::CaptureStderr();
    Start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string& name = engine::MessagePrefix();
    // The whole output is compared, so a repeated line, another order or a message about a clip
    // that is merely absent would fail here.
    EXPECT_EQ(said, name + "the sound Sounds/001_BGM_Main_1 cannot be played (the file ends early); the game goes on "
                           "without it.\n" +
                        name + "the sound Sounds/006_SFX_Coin cannot be played (not a RIFF/WAVE file); the game goes on "
                               "without it.\n")
        << "named once each; the sounds that are missing (most here) say nothing";
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    EXPECT_FALSE(Music().IsPlaying());
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    EXPECT_TRUE(Channel(0).IsPlaying()) << "the other sounds play";
}

// Clips loaded ahead are taken by the next manager made with the same
// resources, once; with other resources, or the second time, the manager
// loads its own.
struct AheadCase {
    const char* name;
    bool sameResources;
    bool twice;  // a second manager is made after the first
    // The length tells which set of clips was used: 2 s is the one loaded ahead, 3 s the manager's
    // own load, and 5 s would mean clips taken from the other resources.
    float musicSeconds;  // what the (last) manager's music lasts
};

class ProfileSoundAhead : public ProfileSound, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(ProfileSoundAhead, TheNextManagerOfTheSameResourcesTakesThemOnce) {
    const AheadCase& c = GetParam();
    engine::Resources other;
    other.Put(SoundManager::ClipPath(SOUND::SD_BG_GAME), Wav(5.0f));
    // The engine's music is still the 2 s file from SetUp() at this moment, so a clip loaded ahead
    // keeps that length after the file is replaced below.
    SoundManager::LoadClipsAhead(c.sameResources ? engine.GetResources() : other);
    // The music changes after the clips were loaded: a manager loading its own reads this one.
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_BG_GAME), Wav(3.0f));
    Start();
    if (c.twice) {
        // The old manager has to be gone before Start(), or get() would return it again. The step
        // after Destroy() lets the removal happen, and the second manager then finds no clips
        // waiting and loads the 3 s music.
        engine.GetScene().Destroy(&SoundManager::get()->Object());
        engine.Step(1.0f / 60.0f);
        Start();
    }
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    ASSERT_TRUE(Music().clip);
    EXPECT_NEAR(Music().clip->Length(), c.musicSeconds, 0.01f);
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    EXPECT_TRUE(Channel(0).IsPlaying()) << "the effects came with the music";
}

INSTANTIATE_TEST_SUITE_P(Clips, ProfileSoundAhead,
                         ::testing::Values(AheadCase{"Taken", true, false, 2.0f},
                                           AheadCase{"OtherResourcesLoadTheirOwn", false, false, 3.0f},
                                           AheadCase{"TakenOnlyOnce", true, true, 3.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileSound, MusicRestartsOnlyWhenForcedOrForAnotherClip) {
    Start();
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    ASSERT_TRUE(Music().IsPlaying());
    engine.Step(0.5f);
    // Stop() leaves the clip on the channel, and that held clip is what an unforced PlayBGM()
    // compares with.
    Music().Stop();
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, false);
    EXPECT_FALSE(Music().IsPlaying()) << "stopped music holding that clip stays stopped";
    EXPECT_EQ(Music().PlayCount(), 1u);

    // The music channel accepts an effect's key too: what counts is whether the clip differs from
    // the one held.
    SoundManager::PlayBGM(SOUND::SD_SFX_CLICK, false);
    EXPECT_TRUE(Music().IsPlaying()) << "another clip starts";
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, false);
    // Moves the play time away from 0, so that the 0 expected after the forced call proves a
    // restart.
    engine.Step(0.25f);
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    EXPECT_TRUE(Music().IsPlaying());
    EXPECT_FLOAT_EQ(Music().PlayTime(), 0.0f) << "forced: from the beginning";
    // Longer than the 2 s clip, so music without a loop would have ended by now.
    engine.Step(3.0f);
    EXPECT_TRUE(Music().IsPlaying()) << "the music loops";
}

TEST_F(ProfileSound, OnlyAStoredOneSwitchesASoundOff) {
    struct Case {
        int32_t bgm, sfx;
        bool musicOff, effectsOff;
    };
    // Values such as 2 and -1 leave the sound on. The last two rows set the switches differently,
    // which would reveal one being read in place of the other.
    for (const Case& c : {Case{0, 0, false, false}, Case{1, 1, true, true}, Case{2, 1, false, true},
                          Case{1, -1, true, false}}) {
        engine::Engine fresh;  // a new process
        // The store is filled before Start(), since the switches are read when the manager is
        // made. Each round has its own engine and so its own manager.
        fresh.GetStore().Set(SoundManager::kBgmKey, c.bgm);
        fresh.GetStore().Set(SoundManager::kSfxKey, c.sfx);
        Start();
        EXPECT_EQ(SoundManager::Bgm(), c.musicOff) << "BGM " << c.bgm;
        EXPECT_EQ(SoundManager::Sfx(), c.effectsOff) << "SFX " << c.sfx;
        EXPECT_EQ(Music().mute, c.musicOff) << "BGM " << c.bgm;
        EXPECT_TRUE(AllEffectsMuted(c.effectsOff)) << "SFX " << c.sfx;
    }
}

TEST_F(ProfileSound, SwitchesPersistAsOneOrZeroAndMuteOnlyTheirOwnChannels) {
    Start();
    SoundManager::SaveBGM(true);
    // The default of -1 would come back if the key had never been written, so 1 here, and 0
    // further down, prove a write.
    EXPECT_EQ(engine.GetStore().Get(SoundManager::kBgmKey, -1), 1);
    EXPECT_TRUE(Music().mute);
    EXPECT_TRUE(AllEffectsMuted(false)) << "the music switch never mutes effects";

    SoundManager::SaveSfx(true);
    EXPECT_EQ(engine.GetStore().Get(SoundManager::kSfxKey, -1), 1);
    EXPECT_TRUE(AllEffectsMuted(true));

    SoundManager::SaveBGM(false);
    EXPECT_EQ(engine.GetStore().Get(SoundManager::kBgmKey, -1), 0);
    EXPECT_FALSE(Music().mute) << "the effects switch never mutes the music";
    EXPECT_TRUE(AllEffectsMuted(true));
}

TEST_F(ProfileSound, MutedEffectsStillTakeAChannelAndAreUnmutedWhilePlaying) {
    engine.GetStore().Set(SoundManager::kSfxKey, 1);
    Start();
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    EXPECT_TRUE(Channel(0).IsPlaying());
    EXPECT_TRUE(Channel(0).mute) << "silent";
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    EXPECT_TRUE(Channel(1).IsPlaying()) << "a muted playing channel counts as busy";

    // Unmuting changes only the mute flag: the clip on channel 0 plays on and is not started
    // again.
    SoundManager::SaveSfx(false);
    EXPECT_TRUE(Channel(0).IsPlaying());
    EXPECT_TRUE(AllEffectsMuted(false)) << "including the ones still playing";
}

// The browser downloads the music while the game already runs: the clip is
// missing when the sounds load, and arrives later.
TEST(ProfileSoundLate, AClipThatArrivesLaterLoadsAndTheMusicAskedForStarts) {
    engine::Engine engine;
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_SFX_CLICK), Wav(0.5f));
    ASSERT_NE(SoundManager::get(), nullptr);
    engine::AudioSource& music = *SoundManager::MusicChannel();
    // Nothing can play yet, but the manager remembers the request, and ClipArrived() acts on it
    // below.
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    EXPECT_FALSE(music.IsPlaying()) << "no music yet";

    SoundManager::ClipArrived(SOUND::SD_BG_GAME);  // still not there: nothing changes
    EXPECT_EQ(music.clip, nullptr);

    // The file goes into the resources first and the manager is told afterwards. The call above,
    // made without the file, changed nothing.
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_BG_GAME), Wav(2.0f));
    SoundManager::ClipArrived(SOUND::SD_BG_GAME);
    ASSERT_NE(music.clip, nullptr);
    EXPECT_TRUE(music.IsPlaying()) << "asked for before it came, it starts when it comes";
    EXPECT_FLOAT_EQ(music.PlayTime(), 0.0f);
    // Moves the music off its start, so that a restart by the repeated ClipArrived() would show in
    // both the play count and the play time.
    engine.Step(0.5f);
    const auto count = music.PlayCount();
    SoundManager::ClipArrived(SOUND::SD_BG_GAME);  // again: the music playing goes on
    EXPECT_EQ(music.PlayCount(), count);
    EXPECT_GT(music.PlayTime(), 0.0f);
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    EXPECT_EQ(music.clip->Length(), 2.0f) << "the manager keeps the clip that came";

    // An effect that comes later plays from then on; it does not touch the music.
    SoundManager::Play(SOUND::SD_SFX_LEFT, false);
    // A request for an absent effect is lost, not remembered like the music's: a late effect would
    // no longer fit what caused it.
    EXPECT_FALSE(SoundManager::EffectChannel(0)->IsPlaying());
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_SFX_LEFT), Wav(0.5f));
    SoundManager::ClipArrived(SOUND::SD_SFX_LEFT);
    EXPECT_FALSE(SoundManager::EffectChannel(0)->IsPlaying()) << "an effect is not replayed by arriving";
    SoundManager::Play(SOUND::SD_SFX_LEFT, false);
    EXPECT_TRUE(SoundManager::EffectChannel(0)->IsPlaying());
}

TEST(ProfileSoundLate, MusicThatArrivesUnaskedWaitsToBeAsked) {
    engine::Engine engine;
    ASSERT_NE(SoundManager::get(), nullptr);
    engine.GetResources().Put(SoundManager::ClipPath(SOUND::SD_BG_GAME), Wav(2.0f));
    SoundManager::ClipArrived(SOUND::SD_BG_GAME);
    // The counterpart of the test above: without an earlier PlayBGM(), arrival only loads the
    // clip.
    EXPECT_FALSE(SoundManager::MusicChannel()->IsPlaying());
    SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
    EXPECT_TRUE(SoundManager::MusicChannel()->IsPlaying());
}

}  // namespace
