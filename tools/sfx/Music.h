// The game's music: a light, looping tune in C major at 120 beats a minute,
// written with a tiny sequencer.
//
// A song is a few tracks of notes placed by beat; each track has a voice, a
// level, a place in the stereo field and how much of it goes to the reverb.
// The loop is rendered twice in a row and the second pass kept, so the notes
// and the reverb still ringing at the end are already in the beginning: the
// clip plays round without a seam.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "tools/sfx/Dsp.h"

namespace sfx {

struct Note {
    float beat = 0.0f;   // start, in beats from the top of the loop
    float beats = 1.0f;  // how long it is held
    float midi = 60.0f;
    float velocity = 1.0f;  // 0..1
};

// Renders one note: pitch, seconds held, velocity and a seed for its noise.
using Voice = std::function<Signal(float hz, float seconds, float velocity, uint32_t seed)>;

struct Track {
    Voice voice;
    std::vector<Note> notes;
    float gain = 1.0f;
    float pan = 0.0f;     // -1 left .. 1 right
    float reverb = 0.0f;  // how much goes to the reverb
};

struct Song {
    int bpm = 120;
    int bars = 20;  // of four beats
    std::vector<Track> tracks;
};

// Notes written as text: "e5:1 g5:.5 r:.5" is E5 for a beat, G5 for half a
// beat, then half a beat of rest. Note names are a to g, with '#' for sharp,
// then the octave; "r" rests. Appends to `notes` from `beat` on and returns the
// beat after the last note.
float Phrase(std::vector<Note>& notes, float beat, std::string_view text, float velocity = 1.0f);

// The whole loop, a whole number of bars long, peaking at `peak`.
Stereo RenderSong(const Song& song, float peak);

// Brimlet's tune.
Song MainTheme();

}  // namespace sfx
