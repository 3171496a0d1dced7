// The demo's sounds: short pieces synthesised from sine partials and
// filtered noise, written as 16-bit mono PCM WAV files.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoImageFile.h"
#include "tools/demo/DemoPictures.h"

namespace demo {

// Samples per second. The synthesis code uses it to turn seconds into sample indexes and EncodeWav
// writes it into the header, so pitch and length stay right only while both use the same value.
constexpr int kSoundRate = 22050;

// Writes a 44-byte header, then two bytes per sample. One second is 22050 samples, so data is
// 44100 and the file has 44144 bytes.
inline std::vector<uint8_t> EncodeWav(const std::vector<float>& samples)
{
    const uint32_t data = static_cast<uint32_t>(samples.size()) * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + data);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out the tag and the size field themselves: 44 - 8 = 36 header bytes,
    // plus the samples.
    PutLe(&out, 36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    // Length of the format fields that follow, up to the "data" tag.
    PutLe(&out, 16, 4);
    PutLe(&out, 1, 2);  // PCM
    PutLe(&out, 1, 2);  // mono
    PutLe(&out, kSoundRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together with it.
    PutLe(&out, kSoundRate * 2, 4);
    PutLe(&out, 2, 2);
    PutLe(&out, 16, 2);
    tag("data");
    PutLe(&out, data, 4);
    for (float s : samples) {
        // Overlapping notes can add up to more than 1, so the sum is clamped before scaling;
        // without that it would wrap round in 16 bits. The result lies between -32767 and 32767.
        const float v = std::round(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767);
        // The step through int32_t matters, as converting a negative float straight to unsigned is
        // undefined. The mask then keeps the low two bytes, so -1 becomes 0xFFFF.
        PutLe(&out, static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF, 2);
    }
    return out;
}

// Note 69 is 440 Hz and 12 steps double the frequency: 57 gives 220 Hz, 81 gives 880 Hz.
inline float NoteHz(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// A plucked or struck note added into buf: partials with their own decays.
inline void AddNote(std::vector<float>* buf, float start, float length, float hz, float gain, float decay,
                    const std::vector<float>& partials)
{
    const int s0 = static_cast<int>(start * kSoundRate);
    const int n = static_cast<int>(length * kSoundRate);
    // The buffer never grows; a note that runs past its end is cut there. One that starts at 7.75
    // s in an 8 s buffer sounds for 0.25 s.
    for (int i = 0; i < n && s0 + i < static_cast<int>(buf->size()); ++i) {
        const float t = static_cast<float>(i) / kSoundRate;
        // Rises over the first 8 ms, decays exponentially and fades out linearly over the last 50
        // ms. Without the two ramps a note would start or stop with a click.
        const float env = std::fmin(1.0f, t / 0.008f) * std::exp(-t * decay) * std::fmin(1.0f, (length - t) / 0.05f);
        float v = 0;
        // partials[k] is the strength of harmonic k + 1, so a zero skips one: {1, 0, 0.2} sounds
        // the first and third.
        for (size_t k = 0; k < partials.size(); ++k) v += partials[k] * std::sin(2 * kPi * hz * (k + 1) * t);
        (*buf)[s0 + i] += gain * env * v;
    }
}

// Noise through a one-pole low-pass whose cut-off and level follow the time.
inline void AddNoise(std::vector<float>* buf, uint32_t seed, const std::function<float(float)>& level,
                     const std::function<float(float)>& smoothing)
{
    CDemoRandom r(seed);
    float lp = 0;
    for (size_t i = 0; i < buf->size(); ++i) {
        const float t = static_cast<float>(i) / kSoundRate;
        const float white = r.Unit() * 2 - 1;
        const float k = smoothing(t);
        // lp moves the fraction k of the way towards the new noise value, so a small k sounds dull
        // and k = 1 lets the noise through unfiltered. The level is applied only to the output, so
        // it does not disturb the filter's state.
        lp += (white - lp) * k;
        (*buf)[i] += lp * level(t);
    }
}

// This fixes the length of a sound, since notes and noise are only added into existing samples.
inline std::vector<float> Silence(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kSoundRate), 0.0f); }

// Two loops for the channels of music.
inline std::vector<float> SynthMusic(const std::string& which)
{
    // Both pieces fill it: four bars of 2 s, or sixteen notes 0.5 s apart.
    std::vector<float> buf = Silence(8);
    const std::vector<float> soft = {1.0f, 0.25f, 0.08f}, box = {1.0f, 0.0f, 0.35f, 0.0f, 0.12f};
    if (which == "mist") {
        // A minor, slow arpeggios over a held chord.
        const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}};
        for (int bar = 0; bar < 4; ++bar) {
            // The held chord lies an octave (12 steps) below the arpeggio.
            for (int k = 0; k < 3; ++k) AddNote(&buf, bar * 2.0f, 2.0f, NoteHz(chords[bar][k] - 12), 0.06f, 0.6f, soft);
            for (int step = 0; step < 8; ++step) {
                // step % 3 picks the chord tone and step / 3 lifts it by octaves. The first bar
                // runs 57, 60, 64, 69, 72, 76, 81, 84.
                const int note = chords[bar][step % 3] + (step / 3) * 12;
                AddNote(&buf, bar * 2.0f + step * 0.25f, 0.9f, NoteHz(note), 0.11f, 3.0f, soft);
            }
        }
    } else {
        // C major, a music box tune.
        const int tune[16] = {72, 76, 79, 76, 74, 77, 81, 77, 76, 79, 84, 79, 77, 74, 71, 74};
        for (int k = 0; k < 16; ++k) AddNote(&buf, k * 0.5f, 1.2f, NoteHz(tune[k]), 0.16f, 2.5f, box);
        const int bass[4] = {48, 53, 52, 55};
        for (int k = 0; k < 4; ++k) AddNote(&buf, k * 2.0f, 2.0f, NoteHz(bass[k]), 0.12f, 1.2f, soft);
    }
    return buf;
}

// An unknown name sets *error and returns an empty buffer, which MakeSound takes as the failure
// sign, so a new effect must return at least one sample.
inline std::vector<float> SynthEffect(const std::string& which, std::string* error)
{
    std::vector<float> buf;
    if (which == "waves") {
        // Room for two swells: the level is 1.2 * 0.35 = 0.42 at 0, 2 and 4 s and peaks at 1.2 at
        // 1 and 3 s.
        buf = Silence(4);
        // The swell repeats every two seconds, so that the loop has no seam.
        AddNoise(&buf, 7, [](float t) { return 1.2f * (0.35f + 0.65f * std::pow(std::sin(kPi * t / 2), 2.0f)); },
                 [](float t) { return 0.03f + 0.05f * std::pow(std::sin(kPi * t / 2), 2.0f); });
    } else if (which == "bell") {
        buf = Silence(3);
        // Ratios such as 2.4 and 4.2 are no whole multiples, which AddNote's partials cannot
        // express. Each therefore becomes a note of its own with a single partial, and the higher
        // ones die away faster.
        const float ratios[5] = {1.0f, 2.0f, 2.4f, 3.0f, 4.2f}, gains[5] = {0.4f, 0.22f, 0.16f, 0.1f, 0.07f};
        for (int k = 0; k < 5; ++k) AddNote(&buf, 0, 3.0f, 330 * ratios[k], gains[k], 1.2f + k * 0.6f, {1.0f});
    } else if (which == "door") {
        buf = Silence(0.8f);
        AddNote(&buf, 0, 0.4f, 70, 0.6f, 10, {1.0f, 0.5f});
        // Two bursts: the first has nearly died away by 0.25 s, when a second, brighter one starts
        // at 0.4.
        AddNoise(&buf, 9, [](float t) { return t < 0.25f ? 0.7f * std::exp(-t * 18) : 0.4f * std::exp(-(t - 0.25f) * 6); },
                 [](float t) { return t < 0.25f ? 0.2f : 0.5f; });
    } else if (which == "chime") {
        buf = Silence(0.7f);
        AddNote(&buf, 0, 0.5f, NoteHz(84), 0.3f, 6, {1.0f, 0.0f, 0.2f});
        AddNote(&buf, 0.12f, 0.55f, NoteHz(91), 0.25f, 6, {1.0f, 0.0f, 0.2f});
    } else if (which == "wind") {
        // The 2.5 here recurs in both curves; together they make one half sine, so the wind starts
        // and ends at zero and is loudest at 1.25 s.
        buf = Silence(2.5f);
        AddNoise(&buf, 11, [](float t) { return 1.6f * std::sin(kPi * t / 2.5f); },
                 [](float t) { return 0.01f + 0.03f * std::sin(kPi * t / 2.5f); });
    } else {
        *error = "unknown sound \"" + which + "\"";
    }
    return buf;
}

// A stand-in voice: syllables of a gliding tone with a vowel-like colour.
inline std::vector<float> SynthVoice(int baseHz, int syllables)
{
    // Each syllable takes 0.18 s, with 0.2 s for the lead-in and the tail. Three give 0.74 s, the
    // last sounding from 0.41 to 0.57 s.
    std::vector<float> buf = Silence(0.18f * syllables + 0.2f);
    // The seed comes from the arguments, so 100 and 3 give 3103 on each run.
    CDemoRandom r(static_cast<uint32_t>(baseHz * 31 + syllables));
    for (int k = 0; k < syllables; ++k) {
        const float hz = baseHz * (0.9f + 0.25f * r.Unit());
        const float brightness = 0.2f + 0.5f * r.Unit();
        AddNote(&buf, 0.05f + k * 0.18f, 0.16f, hz, 0.28f, 8, {1.0f, brightness, brightness * 0.6f, 0.1f});
    }
    return buf;
}

// args: the voice's kind first, then its arguments.
inline bool MakeSound(const std::vector<std::string>& args, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<float> samples;
    std::vector<int> v;
    // SynthMusic plays its second tune for any name but "mist", so the names are checked here.
    if (args[0] == "music" && args.size() == 2 && (args[1] == "mist" || args[1] == "lamp")) {
        samples = SynthMusic(args[1]);
    } else if (args[0] == "voice") {
        // The shared range is narrowed to a base of at least 50 Hz and at most 40 syllables, which
        // caps a voice at 7.4 s.
        if (!ParseInts(args, 1, 2, 1, 2000, &v) || v[0] < 50 || v[1] > 40) {
            *error = "voice BASE_HZ SYLLABLES";
            return false;
        }
        samples = SynthVoice(v[0], v[1]);
    } else if (args.size() == 1) {
        samples = SynthEffect(args[0], error);
        if (samples.empty()) return false;
    } else {
        *error = "unknown sound recipe";
        return false;
    }
    *out = EncodeWav(samples);
    return true;
}

}  // namespace demo
