// synth.h - a small deterministic synthesizer for the soundtrack: a score of notes for a
// handful of instruments (drums, bass, pads, leads, plucks, bells, effects), rendered block
// by block through a sidechain, a plate-like reverb, a ping-pong delay and a peak limiter.
// The same score always renders to the same samples.
#pragma once
#include <cstdint>
#include <vector>

namespace synth {

const int RATE = 44100;

// The instruments. Each note names one; what `p[]` means depends on it (see synth.cpp).
enum Kind {
    KICK,      // p0 top pitch Hz, p1 end pitch Hz, p2 decay s, p3 drive, p4 click
    SNARE,     // p0 body Hz, p1 noise decay s, p2 tone mix
    CLAP,      // p0 band Hz, p1 tail decay s
    HAT,       // p0 decay s, p1 high-pass Hz
    CRASH,     // p0 decay s, p1 brightness Hz
    TOM,       // p0 pitch Hz, p1 decay s
    BOOM,      // p0 top pitch Hz, p1 end pitch Hz, p2 decay s, p3 noise
    RISER,     // p0 start Hz, p1 end Hz (band-pass sweep over the note), p2 pitched saw mix
    SWELL,     // reversed cymbal: rises over the note, stops dead at its end; p0 high-pass Hz
    BASS,      // p0 cutoff Hz, p1 envelope Hz, p2 env decay s, p3 drive, p4 sub mix, p5 square mix
    PAD,       // p0 cutoff Hz, p1 attack s, p2 release s, p3 detune cents, p4 lfo depth
    LEAD,      // p0 cutoff Hz, p1 glide-from midi (0: none), p2 vibrato semitones, p3 release s, p4 tone (0 soft .. 1 saw)
    PLUCK,     // p0 brightness 0..1, p1 decay (feedback 0.9 .. 0.999)
    BELL,      // p0 ratio, p1 index, p2 decay s
    CRICKET,   // p0 pulses, p1 pulse period s
    PUMP       // silent: only triggers the sidechain
};

struct Note {
    Kind kind;
    double start;          // seconds
    float dur;             // seconds the note is held (tails ring on after it)
    float midi;            // pitch of pitched instruments
    float vel;             // 0..1
    float pan;             // -1 left .. 1 right
    float rev;             // reverb send
    float dly;             // delay send
    bool duck;             // follows the sidechain
    bool pump;             // triggers the sidechain
    float p[6];
};

// Mix settings that change over time (piecewise constant from `start` on).
struct MixPoint {
    double start;
    float duckDepth;       // how far the sidechain pulls the ducked bus down, 0..1
    float duckRelease;     // seconds for it to come back
    float reverbGain;      // return level of the reverb
    float delayFeedback;
};

// Renders the score into planar stereo blocks; `sink` gets each block in order. The output
// is delayed by the limiter's look-ahead (2.2 ms). Returns the peak before the limiter and
// the number of samples it turned down (for the build log).
struct RenderStats {
    float peakBeforeLimiter;
    long limitedSamples;
};
typedef void (*BlockSink)(const float *left, const float *right, int frames, void *user);
RenderStats render(std::vector<Note> score, const std::vector<MixPoint> &mix, long frames,
                   float masterGain, BlockSink sink, void *user);

float midiHz(float midi);

}  // namespace synth
