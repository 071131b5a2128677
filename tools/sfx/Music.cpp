/*
 * Builds a song as lists of notes placed by beat and renders it to one stereo loop. MainTheme
 * collects the tracks: the lead and the bass's last bar are parsed from text by Phrase, the chords
 * and the rest of the bass follow the table in Progression, and the drums are laid out bar by bar.
 * RenderSong then passes each note through its track's voice, mixes two passes and keeps the
 * second. The progression, the lead's text and the song's bar count must agree on the length: 20
 * bars, or 80 beats.
 */
#include "tools/sfx/Music.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "tools/sfx/Voices.h"

namespace sfx {

float Phrase(std::vector<Note>& notes, float beat, std::string_view text, float velocity) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at == text.size()) break;
        // The last token has no space after it, so find returns npos and min cuts it at the end of
        // the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string token(text.substr(at, end - at));
        at = end;
        const std::size_t colon = token.find(':');
        // A token without a colon lasts one beat; "g5:.5" has its colon at index 2, so strtof
        // reads ".5".
        const float beats = colon == std::string::npos ? 1.0f : std::strtof(token.c_str() + colon + 1, nullptr);
        const std::string pitch = token.substr(0, colon);
        if (pitch != "r") {
            // Semitones of a to g above C.
            static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};
            // The letter indexes the table directly, so it must be a to g in either case; 'e' is
            // index 4, which gives 4 semitones.
            int semitone = kSemitones[std::tolower(static_cast<unsigned char>(pitch[0])) - 'a'];
            std::size_t i = 1;
            if (i < pitch.size() && pitch[i] == '#') {
                ++semitone;
                ++i;
            }
            const int octave = std::atoi(pitch.c_str() + i);
            // MIDI counts octaves from -1, hence the octave + 1: "e5" gives 12 * 6 + 4 = 76, and
            // "c#5" gives 73. A rest adds no note but still moves the beat on below.
            notes.push_back({beat, beats, static_cast<float>(12 * (octave + 1) + semitone), velocity});
        }
        beat += beats;
    }
    return beat;
}

Stereo RenderSong(const Song& song, float peak) {
    const double samplesPerBeat = 60.0 * kRate / song.bpm;
    // At 120 beats a minute a beat is half a second, so 20 bars of four beats make a loop of 40
    // seconds.
    const auto loop = static_cast<std::size_t>(std::llround(samplesPerBeat * 4.0 * song.bars));
    const float secondsPerBeat = 60.0f / static_cast<float>(song.bpm);

    // Two passes of the loop; the second hears the first one's tails.
    Stereo mix(2 * loop);
    Signal send(2 * loop, 0.0f);
    uint32_t seed = 1;
    for (const Track& track : song.tracks) {
        Signal part(2 * loop, 0.0f);
        for (const Note& note : track.notes) {
            // The seed counts notes across all tracks, so repeated hits get different seeds while
            // every run gets the same ones. Adding a note or reordering tracks shifts the seeds of
            // all the notes after it.
            ++seed;
            const Signal sound = track.voice(NoteHz(note.midi), note.beats * secondsPerBeat, note.velocity, seed);
            for (std::size_t pass = 0; pass < 2; ++pass) {
                // The beat is rounded before the loop length is added, so both copies of a note
                // lie exactly one loop apart.
                const auto at = static_cast<std::size_t>(std::llround(note.beat * samplesPerBeat)) + pass * loop;
                AddInto(part, sound, at, 1.0f);
            }
        }
        AddInto(mix, part, track.gain, track.pan);
        // The send is mono and scaled by the track's gain as well, so turning a track down also
        // lowers its share of the reverb.
        AddInto(send, part, 0, track.gain * track.reverb);
    }
    // This has to run before the cut below: the second half then holds the reverb that the first
    // pass left ringing.
    Reverb(0.62f, 0.45f).Process(send, mix, 1.0f);
    RemoveDc(mix.left);
    RemoveDc(mix.right);

    Stereo out(loop);
    std::copy(mix.left.begin() + static_cast<std::ptrdiff_t>(loop), mix.left.end(), out.left.begin());
    std::copy(mix.right.begin() + static_cast<std::ptrdiff_t>(loop), mix.right.end(), out.right.begin());
    // Normalising after the cut measures the peak on the part that is kept.
    Normalize(out, peak);
    return out;
}

namespace {

struct Chord {
    float bass;                 // MIDI note of the root, low
    std::vector<float> voicing;  // the chord around middle C
};

// One chord a bar: C G Am F | C G F G | F G Em Am | F G C C | Dm Em F G.
std::vector<Chord> Progression() {
    // The voicings are inverted to stay within notes 59 to 69, so the upper notes move little
    // between chords: C to G goes 60 to 59, 64 to 62, and 67 stays.
    const Chord C{48, {60, 64, 67}}, G{43, {59, 62, 67}}, Am{45, {60, 64, 69}}, F{41, {60, 65, 69}},
        Em{40, {59, 64, 67}}, Dm{50, {62, 65, 69}};
    return {C, G, Am, F, C, G, F, G, F, G, Em, Am, F, G, C, C, Dm, Em, F, G};
}

// A small velocity wobble per note so repeated hits do not sound machine-made.
float Humanise(std::size_t i) { return 0.9f + 0.1f * static_cast<float>((i * 7919u) % 11u) / 10.0f; }

// Each string holds two bars, eight beats, with a double space at the bar line, which Phrase
// skips. Every call starts where the last one ended, so a wrong length in one string shifts the
// whole tune after it.
Track Lead() {
    Track t{.voice = Pluck, .gain = 1.0f, .pan = 0.15f, .reverb = 0.35f};
    float beat = 0.0f;
    // Bars 1-8: the tune.
    beat = Phrase(t.notes, beat, "e5:1 g5:.5 e5:.5 d5:.5 c5:.5 d5:1  d5:.5 b4:.5 g4:1 r:.5 g4:.5 b4:.5 d5:.5");
    beat = Phrase(t.notes, beat, "c5:1 e5:.5 a5:.5 g5:1 e5:1  f5:.5 e5:.5 c5:1 a4:1 r:1");
    beat = Phrase(t.notes, beat, "e5:1 g5:.5 e5:.5 d5:.5 c5:.5 e5:.5 g5:.5  a5:1 g5:.5 d5:.5 b4:1 d5:1");
    beat = Phrase(t.notes, beat, "c5:.5 a4:.5 c5:.5 f5:.5 e5:1 d5:1  d5:1.5 b4:.5 g4:1 r:1");
    // Bars 9-16: the answer, a little higher.
    beat = Phrase(t.notes, beat, "a4:.5 c5:.5 f5:1 e5:.5 f5:.5 a5:1  g5:1.5 f5:.5 d5:1 b4:1");
    beat = Phrase(t.notes, beat, "e5:.5 g5:.5 b5:1 a5:.5 g5:.5 e5:1  c5:1.5 e5:.5 a5:2");
    beat = Phrase(t.notes, beat, "a5:.5 g5:.5 f5:.5 e5:.5 f5:1 c5:1  d5:.5 e5:.5 f5:.5 g5:.5 b5:1 g5:1");
    beat = Phrase(t.notes, beat, "c6:1.5 g5:.5 e5:1 g5:1  e5:2 r:2");
    // Bars 17-20: a lighter turn-around that runs back into the top.
    beat = Phrase(t.notes, beat, "r:1 d5:.5 f5:.5 a5:1 f5:1  r:1 e5:.5 g5:.5 b5:1 g5:1", 0.85f);
    Phrase(t.notes, beat, "r:1 f5:.5 a5:.5 c6:1 a5:1  b5:.5 a5:.5 g5:.5 f5:.5 e5:.5 d5:.5 b4:.5 g4:.5", 0.85f);
    // The factor runs from 0.9 to 1.0 and depends only on the index: 0.9, 1.0, 0.99, 0.98 and so
    // on, repeating after 11 notes.
    for (std::size_t i = 0; i < t.notes.size(); ++i) t.notes[i].velocity *= Humanise(i);
    return t;
}

Track ChordKeys() {
    Track t{.voice = [](float hz, float seconds, float velocity, uint32_t) { return Keys(hz, seconds, velocity); },
            .gain = 0.16f,
            .pan = -0.25f,
            .reverb = 0.3f};
    const auto chords = Progression();
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const float top = 4.0f * static_cast<float>(bar);
        for (float midi : chords[bar].voicing) {
            // Each hit is released before the next: 0 to 1.75, 2 to 3.25 and 3.5 to 3.9 beats.
            t.notes.push_back({top, 1.75f, midi, 0.8f});
            t.notes.push_back({top + 2.0f, 1.25f, midi, 0.65f});
            t.notes.push_back({top + 3.5f, 0.4f, midi, 0.45f});
        }
    }
    return t;
}

Track BassLine() {
    Track t{.voice = [](float hz, float seconds, float velocity, uint32_t) { return Bass(hz, seconds, velocity); },
            .gain = 0.3f};
    const auto chords = Progression();
    // Stops one bar early, because the walk-up below fills the last bar from beat 76.
    for (std::size_t bar = 0; bar + 1 < chords.size(); ++bar) {
        const float top = 4.0f * static_cast<float>(bar);
        const float root = chords[bar].bass;
        for (Note n : {Note{0.0f, 0.9f, root, 1.0f}, Note{1.5f, 0.4f, root, 0.7f}, Note{2.0f, 0.9f, root, 0.9f},
                       Note{3.5f, 0.4f, root + 12.0f, 0.7f}}) {
            // The beats in the list count from the start of the bar; n is a copy, moved here to
            // its place in the song.
            n.beat += top;
            t.notes.push_back(n);
        }
    }
    // The last bar walks up to the top of the loop.
    Phrase(t.notes, 4.0f * static_cast<float>(chords.size() - 1), "g2:.9 r:.1 a2:.9 r:.1 b2:.9 r:.1 d3:.9", 0.9f);
    return t;
}

Track Drum(Voice voice, float gain, float pan, float reverb) {
    return Track{.voice = std::move(voice), .gain = gain, .pan = pan, .reverb = reverb};
}

}  // namespace

Song MainTheme() {
    Song song{.bpm = 120, .bars = 20};
    // The drum voices ignore pitch and length, so the 36, the 60 and the beats in their notes do
    // not change the sound.
    Track kick = Drum([](float, float, float v, uint32_t) { return Kick(v); }, 0.7f, 0.0f, 0.0f);
    Track clap = Drum([](float, float, float v, uint32_t seed) { return Clap(v, seed); }, 0.75f, 0.05f, 0.25f);
    Track hat = Drum([](float, float, float v, uint32_t seed) { return Hat(v, 0.03f, seed); }, 0.35f, 0.3f, 0.1f);
    for (int bar = 0; bar < song.bars; ++bar) {
        const float top = 4.0f * static_cast<float>(bar);
        // The turn-around drops the kick for two bars.
        if (bar != 16 && bar != 17) {
            kick.notes.push_back({top, 1.0f, 36.0f, 0.9f});
            kick.notes.push_back({top + 2.0f, 1.0f, 36.0f, 0.85f});
        }
        clap.notes.push_back({top + 1.0f, 1.0f, 60.0f, 0.8f});
        clap.notes.push_back({top + 3.0f, 1.0f, 60.0f, 0.8f});
        for (int eighth = 0; eighth < 8; ++eighth) {
            // Odd eighths fall between the beats and are the louder ones, which gives the hat its
            // off-beat lift.
            const float velocity = eighth % 2 ? 0.8f : 0.4f;
            hat.notes.push_back({top + 0.5f * static_cast<float>(eighth), 0.5f, 60.0f,
                                 velocity * Humanise(static_cast<std::size_t>(bar * 8 + eighth))});
        }
    }
    // A little clap roll, growing, at the end of the last bar into the top of the loop.
    const float lastBar = 4.0f * static_cast<float>(song.bars - 1);
    // These follow the regular clap on beat 79, landing at 79.25, 79.5 and 79.75.
    for (const auto& [at, velocity] : {std::pair{3.25f, 0.45f}, {3.5f, 0.5f}, {3.75f, 0.6f}}) {
        clap.notes.push_back({lastBar + at, 0.25f, 60.0f, velocity});
    }

    song.tracks.push_back(Lead());
    song.tracks.push_back(ChordKeys());
    song.tracks.push_back(BassLine());
    song.tracks.push_back(std::move(kick));
    song.tracks.push_back(std::move(clap));
    song.tracks.push_back(std::move(hat));
    return song;
}

}  // namespace sfx
