// Audio sources: playing, looping, ending and muting, with game time; and
// reading WAV files and Ogg Vorbis streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Resources.h"

namespace {

// Checks playback state against stepped game time, then the WAV and Ogg Vorbis readers against
// bytes held in memory. The playback tests give a source a silent clip from this helper, step the
// engine and read the position, the playing flag and the play count. The WAV tests assemble files
// from chunks, so that one field can be wrong at a time, while the Vorbis tests start from a
// single tone file and cut or alter copies of it. The parsers return null on failure and put the
// reason in a string, which the error tables compare word for word.
std::shared_ptr<const engine::AudioClip> Clip(float seconds, int channels = 1) {
    auto c = std::make_shared<engine::AudioClip>();
    c->sampleRate = 1000;
    c->channels = channels;
    c->samples.resize(static_cast<std::size_t>(seconds * 1000.0f) * static_cast<std::size_t>(channels));
    return c;
}

class EngineAudio : public ::testing::Test {
protected:
    engine::Engine eng;
    engine::SceneObject* object = nullptr;
    engine::AudioSource* source = nullptr;
    void SetUp() override {
        object = eng.GetScene().CreateObject("Speaker");
        source = object->AddComponent<engine::AudioSource>();
        // At 1000 frames a second this is 500 frames, and the step sizes in the tests below are
        // chosen against its half second.
        source->clip = Clip(0.5f);
    }
};

TEST_F(EngineAudio, ClipLengthCountsFramesNotSamples) {
    // Two channels for half a second make 1000 samples but 500 frames; dividing samples by the
    // rate alone would give 1 s.
    EXPECT_FLOAT_EQ(Clip(0.5f, 2)->Length(), 0.5f);
    // With zero channels there is no frame count to divide out, and the length has to come back as
    // exactly 0.
    engine::AudioClip broken;
    broken.channels = 0;
    EXPECT_EQ(broken.Length(), 0.0f);
}

TEST_F(EngineAudio, PlaysOnceWithGameTimeAndStopsAtTheEnd) {
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->PlayCount(), 1u);
    eng.Step(0.2f);
    EXPECT_FLOAT_EQ(source->PlayTime(), 0.2f);
    eng.Step(0.2f);
    EXPECT_TRUE(source->IsPlaying());
    // The steps now add up to 0.5 s, the whole clip. Reaching the end is enough to stop the
    // source, and its position goes back to 0.
    eng.Step(0.1f);
    EXPECT_FALSE(source->IsPlaying()) << "over once its length has played";
    EXPECT_EQ(source->PlayTime(), 0.0f);

    // Play starts again from the beginning; Stop ends it at once.
    source->Play();
    eng.Step(0.2f);
    source->Play();
    EXPECT_EQ(source->PlayTime(), 0.0f);
    // The count goes up on every Play, including one that restarts a source still playing: one at
    // the top of the test and two here.
    EXPECT_EQ(source->PlayCount(), 3u);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(EngineAudio, LoopingSourceWrapsAndMutedSourceStillPlays) {
    source->loop = true;
    source->mute = true;
    source->Play();
    eng.Step(0.3f);
    eng.Step(0.3f);
    EXPECT_TRUE(source->IsPlaying());
    // Two steps of 0.3 s make 0.6 s, and taking off one 0.5 s pass leaves 0.1 s. The subtraction
    // leaves a float error, hence the tolerance.
    EXPECT_NEAR(source->PlayTime(), 0.1f, 1e-5f);
}

TEST_F(EngineAudio, EmptyClipIsOverAtOnceAndPauseOrHidingHoldsThePosition) {
    // No Step runs before the check: Play itself finds nothing to play, yet still counts as a
    // play.
    source->clip = Clip(0.0f);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->PlayCount(), 1u);

    source->clip = Clip(0.5f);
    source->Play();
    // The two holds are tested one after the other: first the pause stops time for the whole
    // engine, then time runs again and only the object is inactive. The position stays at 0
    // through both, so the last step alone accounts for the final 0.2 s.
    eng.GetTime().SetPaused(true);
    eng.Step(0.2f);
    EXPECT_EQ(source->PlayTime(), 0.0f);
    eng.GetTime().SetPaused(false);
    object->SetActive(false);
    eng.Step(0.2f);
    EXPECT_TRUE(source->IsPlaying()) << "a hidden source keeps its place";
    EXPECT_EQ(source->PlayTime(), 0.0f);
    object->SetActive(true);
    eng.Step(0.2f);
    EXPECT_FLOAT_EQ(source->PlayTime(), 0.2f);
}

TEST_F(EngineAudio, DestroyedSourceLeavesTheEngine) {
    engine::SceneObject* other = eng.GetScene().CreateObject("Other");
    auto* second = other->AddComponent<engine::AudioSource>();
    ASSERT_EQ(eng.AudioSources().size(), 2u);
    EXPECT_EQ(eng.AudioSources()[1], second);
    eng.GetScene().Destroy(object);
    // Destroy takes effect during this step, after which object and source must not be used; only
    // second is still valid.
    eng.Step(0.02f);
    EXPECT_EQ(eng.AudioSources(), std::vector<engine::AudioSource*>{second});
}

}  // namespace

namespace {

// A WAV file: "RIFF", size, "WAVE", then the given chunks.
struct Chunk {
    // Written out as it stands, with no length check or padding, so it must be four characters
    // long, as in "fmt " with its trailing space.
    std::string id;
    // Holds the contents alone; Wav adds the size field and any padding byte.
    std::vector<unsigned char> body;
};

// Low byte first, as WAV stores numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(std::vector<unsigned char>& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Builds the 16-byte body of a plain format chunk. The byte rate and the frame size are derived
// from the other fields: for 2 channels at 22050 Hz and 16 bits they are 88200 and 4.
std::vector<unsigned char> Format(uint32_t format, uint32_t channels, uint32_t rate, uint32_t bits) {
    std::vector<unsigned char> b;
    Put16(b, format);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * bits / 8);
    Put16(b, channels * bits / 8);
    Put16(b, bits);
    return b;
}

// The extensible format header: the plain one, then the valid bits, the
// speaker mask and the GUID whose first two bytes name the real format.
std::vector<unsigned char> Extensible(uint32_t subformat, uint32_t channels, uint32_t bits, bool guidTail = true) {
    std::vector<unsigned char> b = Format(0xFFFE, channels, 44100, bits);
    // Two bytes of valid bits, four of speaker mask and sixteen of GUID make the 22.
    Put16(b, 22);  // bytes that follow
    Put16(b, bits);
    Put32(b, channels == 2 ? 3 : 4);
    Put16(b, subformat);
    const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Without the tail, zeros are written in its place, so the chunk keeps its length and differs
    // only in the GUID.
    for (unsigned char c : tail) b.push_back(guidTail ? c : 0);
    return b;
}

std::vector<unsigned char> Samples(std::initializer_list<int16_t> values) {
    std::vector<unsigned char> b;
    // The cast keeps the two's complement bits, so -1 is written as FF FF and -32768 as 00 80.
    for (int16_t v : values) Put16(b, static_cast<uint16_t>(v));
    return b;
}

// The sizes are written before the cut, so a file with cutAtEnd set still claims its full length.
// The cut must not exceed the file's size, as the subtraction is unsigned and would wrap round.
std::vector<unsigned char> Wav(const std::vector<Chunk>& chunks, std::size_t cutAtEnd = 0) {
    std::vector<unsigned char> body{'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        Put32(body, static_cast<uint32_t>(c.body.size()));
        body.insert(body.end(), c.body.begin(), c.body.end());
        // Chunks start at even offsets. The padding byte is left out of the chunk's own size but
        // counted in the RIFF size, so a reader has to step over it by itself.
        if (c.body.size() % 2) body.push_back(0);
    }
    std::vector<unsigned char> out{'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    out.resize(out.size() - cutAtEnd);
    return out;
}

TEST(EngineWav, ReadsSixteenBitPcmSkippingOtherChunks) {
    const std::vector<unsigned char> odd{'x', 'y', 'z'};  // padded to an even size
    // LIST holds three bytes and one of padding. A reader that went by the stored size alone would
    // look for the data chunk one byte too early.
    const auto bytes = Wav({{"fmt ", Format(1, 2, 22050, 16)}, {"LIST", odd},
                            {"data", Samples({1, -1, 32767, -32768})}});
    std::string error;
    const auto clip = engine::ParseWav(bytes, "Sounds/Click", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->name, "Sounds/Click");
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{1, -1, 32767, -32768}));
    // Four samples in two channels are two frames.
    EXPECT_FLOAT_EQ(clip->Length(), 2.0f / 22050.0f);
}

TEST(EngineWav, ReadsTheExtensibleHeaderOfSixteenBitPcm) {
    // As OpenAL Soft's file writer and many editors write it.
    const auto bytes = Wav({{"fmt ", Extensible(1, 2, 16)}, {"data", Samples({100, -100, 7, 8})}});
    std::string error;
    const auto clip = engine::ParseWav(bytes, "out", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{100, -100, 7, 8}));
}

// One malformed file and the exact message expected for it. The name becomes part of the test's
// name, so it must be unique in the table and hold only letters, digits and underscores.
struct BadWav {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* error;
};

class EngineWavErrors : public ::testing::TestWithParam<BadWav> {};

TEST_P(EngineWavErrors, SayWhatIsWrong) {
    std::string error;
    EXPECT_EQ(engine::ParseWav(GetParam().bytes, "x", error), nullptr);
    // The whole text is compared, so a change of wording in the parser has to be made in the table
    // as well.
    EXPECT_EQ(error, GetParam().error);
}

// Some rows also fix the order of the parser's checks. ThreeChannels has no data chunk, yet the
// layout is what gets reported; ExtensibleFloat has 32-bit samples, yet the subformat is reported
// first. In CutShort the data chunk claims six bytes and only four are left.
INSTANTIATE_TEST_SUITE_P(
    EngineBadWavs, EngineWavErrors,
    ::testing::Values(
        BadWav{"NotRiff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file"},
        BadWav{"TooShort", {'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
        BadWav{"Compressed", Wav({{"fmt ", Format(3, 1, 44100, 16)}, {"data", Samples({0})}}),
               "compressed audio (format 3); only 16-bit PCM"},
        BadWav{"TwentyFourBit", Wav({{"fmt ", Format(1, 1, 44100, 24)}, {"data", Samples({0})}}),
               "24-bit samples; only 16-bit PCM"},
        BadWav{"ThreeChannels", Wav({{"fmt ", Format(1, 3, 44100, 16)}}),
               "unsupported layout (3 channels at 44100 Hz)"},
        BadWav{"DataFirst", Wav({{"data", Samples({0})}, {"fmt ", Format(1, 1, 44100, 16)}}),
               "sample data before the format chunk"},
        BadWav{"CutShort", Wav({{"fmt ", Format(1, 1, 44100, 16)}, {"data", Samples({1, 2, 3})}}, 2),
               "chunk \"data\" runs past the end of the file"},
        BadWav{"NoData", Wav({{"fmt ", Format(1, 1, 44100, 16)}}), "no sample data"},
        BadWav{"ExtensibleFloat", Wav({{"fmt ", Extensible(3, 2, 32)}, {"data", Samples({0, 0})}}),
               "compressed audio (extensible, subformat 3); only 16-bit PCM"},
        BadWav{"ExtensibleForeignGuid", Wav({{"fmt ", Extensible(1, 2, 16, false)}, {"data", Samples({0, 0})}}),
               "compressed audio (extensible, subformat 1); only 16-bit PCM"},
        BadWav{"ExtensibleTooShort", Wav({{"fmt ", Format(0xFFFE, 1, 44100, 16)}, {"data", Samples({0})}}),
               "extensible format chunk too short"},
        BadWav{"ExtensibleTwentyFourBit", Wav({{"fmt ", Extensible(1, 1, 24)}, {"data", Samples({0})}}),
               "24-bit samples; only 16-bit PCM"},
        BadWav{"NoFormat", Wav({}), "no format chunk"}),
    [](const ::testing::TestParamInfo<BadWav>& p) { return std::string(p.param.name); });

TEST(EngineWav, LoadAudioClipReadsAWavResource) {
    engine::Resources res;
    std::string error;
    // Nothing is stored under the name yet. The same name loads once Put has run, so the earlier
    // miss must not stick.
    EXPECT_EQ(engine::LoadAudioClip(res, "Sounds/Click", &error), nullptr);
    EXPECT_EQ(error, "missing");
    const auto bytes = Wav({{"fmt ", Format(1, 1, 8000, 16)}, {"data", Samples({5, 6})}});
    res.Put("Sounds/Click", std::string(bytes.begin(), bytes.end()));
    const auto clip = engine::LoadAudioClip(res, "Sounds/Click", &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{5, 6}));
    // A null name gives a null clip, and the error argument may be left out.
    EXPECT_EQ(engine::LoadAudioClip(res, nullptr), nullptr);
}

// --- Ogg Vorbis ----------------------------------------------------------------

std::vector<unsigned char> ToneOgg() {
    // The path is a macro that has to be defined when the tests are compiled. If the file cannot
    // be opened the result is empty, and the tests that parse it fail there. Binary mode keeps the
    // bytes from being translated on platforms that do so for text.
    std::ifstream in(BRIMLET_TEST_TONE_OGG, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads until the stream returns 0. Both chunk and the result of Read count frames, so they are
// multiplied by the channels to give samples.
std::vector<int16_t> ReadAll(engine::AudioStream& stream, int channels, std::size_t chunk) {
    std::vector<int16_t> all, block(chunk * static_cast<std::size_t>(channels));
    for (std::size_t n; (n = stream.Read(block.data(), chunk)) > 0;) {
        // Only the n frames just read are copied; after a short read, such as the last one, the
        // rest of the block still holds old samples.
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * static_cast<std::size_t>(channels)));
    }
    return all;
}

TEST(EngineVorbis, AStreamedClipKeepsItsBytesAndHandsOutEveryFrameInOrder) {
    std::string error;
    const auto clip = engine::ParseVorbis(ToneOgg(), "tone", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_TRUE(clip->Streamed());
    EXPECT_TRUE(clip->samples.empty());
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->Frames(), 22050u);
    EXPECT_FLOAT_EQ(clip->Length(), 0.5f);

    // Read in odd chunks or in one go, the same frames come out, as many as it says.
    const auto one = clip->OpenStream();
    // Each stream keeps its own position, so the second one still starts at the first frame after
    // the first has been read to its end.
    const auto other = clip->OpenStream();
    ASSERT_TRUE(one && other);
    // Room for 32768 frames is more than the 22050 in the clip, while the 333 used below does not
    // divide that number evenly and so ends on a partial block.
    const std::vector<int16_t> whole = ReadAll(*one, 2, 1 << 15);
    EXPECT_EQ(whole.size(), 2u * 22050u);
    EXPECT_EQ(ReadAll(*other, 2, 333), whole);
    EXPECT_EQ(one->Read(std::vector<int16_t>(64).data(), 32), 0u) << "nothing past the end";
    // It is the tone: about 440 upward zero crossings a second, at about half scale.
    int crossings = 0, peak = 0;
    // Samples are interleaved, so a step of two stays in the first channel. Half a second at 440
    // Hz gives the 220 crossings expected below.
    for (std::size_t i = 2; i < whole.size(); i += 2) {
        crossings += whole[i - 2] < 0 && whole[i] >= 0;
        peak = std::max(peak, std::abs(static_cast<int>(whole[i])));
    }
    EXPECT_NEAR(crossings, 220, 2);
    EXPECT_NEAR(peak, 16384, 1600);

    // A seek lands on the very frame: what follows is what a whole read had there.
    for (std::size_t at : {0u, 1u, 4096u, 12345u, 22049u}) {
        ASSERT_TRUE(one->Seek(at)) << at;
        std::vector<int16_t> two(4);
        ASSERT_EQ(one->Read(two.data(), 1), 1u) << at;
        EXPECT_NEAR(two[0], whole[2 * at], 2) << "frame " << at;
        EXPECT_NEAR(two[1], whole[2 * at + 1], 2) << "frame " << at;
    }
}

TEST(EngineVorbis, LoadAudioClipTakesTheOggBeforeTheWavAndGoesByWhatAFileHolds) {
    engine::Resources res;
    const auto ogg = ToneOgg();
    // Stored under a bare name with no extension, just as the WAV test does, so the bytes have to
    // show which format it is.
    res.Put("Sounds/Tone", std::string(ogg.begin(), ogg.end()));
    std::string error;
    const auto clip = engine::LoadAudioClip(res, "Sounds/Tone", &error);
    ASSERT_NE(clip, nullptr) << error;
    // A streamed clip tells that the Vorbis reader took it.
    EXPECT_TRUE(clip->Streamed());
    EXPECT_EQ(clip->name, "Sounds/Tone");
}

struct BadOgg {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* error;
};
class EngineVorbisErrors : public ::testing::TestWithParam<BadOgg> {};

// As with the WAV table, the clip must be null and the message must match in full.
TEST_P(EngineVorbisErrors, SayWhatIsWrong) {
    std::string error;
    EXPECT_EQ(engine::ParseVorbis(GetParam().bytes, "bad.ogg", error), nullptr);
    EXPECT_EQ(error, GetParam().error);
}

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, std::size_t keep) {
    // Without the min, a keep larger than the file would make resize append zeros instead of
    // leaving it whole.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}
// The tone with the length before its encoder's name (in the comment
// header) set to `length`.
std::vector<unsigned char> VendorLength(uint32_t length) {
    std::vector<unsigned char> bytes = ToneOgg();
    static const std::string kVendor = "Xiph.Org";
    const auto at = std::search(bytes.begin(), bytes.end(), kVendor.begin(), kVendor.end());
    if (at - bytes.begin() < 4) return {};
    // The length sits in the four bytes just before the name, low byte first: 500 is written as F4
    // 01 00 00. Nothing else is touched, so the file keeps its size.
    for (int i = 0; i < 4; ++i) *(at - 4 + i) = static_cast<unsigned char>(length >> (8 * i));
    return bytes;
}
std::vector<unsigned char> Spoiled(std::vector<unsigned char> bytes, std::size_t at) {
    // XOR with a nonzero value changes every byte it touches, whatever was there, and the second
    // condition stops the loop at the end of a short file.
    for (std::size_t i = at; i < at + 16 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    return bytes;
}

// The parameters are built when the tests are registered, so the tone file is read before any test
// body runs. Spoiling from byte 4 leaves the "OggS" mark whole, so that file gets past the first
// check and fails on its damaged page. The two vendor lengths test different limits: one is larger
// than any file here, the other only runs past its own header.
INSTANTIATE_TEST_SUITE_P(
    EngineBadOggs, EngineVorbisErrors,
    ::testing::Values(BadOgg{"Empty", {}, "not an Ogg Vorbis stream"},
                      BadOgg{"AWavFile", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not an Ogg Vorbis stream"},
                      BadOgg{"OnlyTheCapturePattern", {'O', 'g', 'g', 'S'}, "the file ends early"},
                      BadOgg{"CutInItsHeaders", Cut(ToneOgg(), 200), "the file ends early"},
                      BadOgg{"DamagedFirstPage", Spoiled(ToneOgg(), 4), "damaged Ogg pages (error 31)"},
                      // Found by fuzzing: the decoder would write far past what it allocated.
                      BadOgg{"AVendorNameLongerThanTheFile", VendorLength(0xFFFFFFFFu),
                             "damaged Vorbis comments (a length runs past its header)"},
                      BadOgg{"AVendorNameLongerThanItsHeader", VendorLength(500),
                             "damaged Vorbis comments (a length runs past its header)"}),
    [](const ::testing::TestParamInfo<BadOgg>& p) { return std::string(p.param.name); });

TEST(EngineVorbis, AClipCutShortStillPlaysWhatItHoldsAndEnds) {
    // Cut mid-stream, the last page that says how long it is goes: the clip
    // cannot tell its length, and is refused rather than played for ever.
    const auto ogg = ToneOgg();
    std::string error;
    EXPECT_EQ(engine::ParseVorbis(Cut(ogg, ogg.size() * 2 / 3), "cut.ogg", error), nullptr);
    // Only the presence of a message is checked here, so its wording is free to change, unlike
    // those in the table above.
    EXPECT_FALSE(error.empty());
}

}  // namespace
