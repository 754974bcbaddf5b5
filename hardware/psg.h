// AY-3-8912 sound generator: its sixteen registers, the values the synthesis
// derives from them, the envelope generator, and the per-scan-line synthesis
// into the sound ring buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// R0-R15, each byte exactly as written (no masking: the synthesis and the
// snapshot writer read the whole bytes).
extern uint8_t psg_regs[16];

// Recompute handlers of R0-R13, run after the register is stored. Both
// registers of a pair share the handler, which reads the pair.
using PsgHandler = void (*)();
extern const PsgHandler psg_handler_table[14];

void psg_set_tone_period(unsigned channel);   // 0 A (R0/R1), 1 B (R2/R3), 2 C (R4/R5)
void psg_set_noise_period();                  // R6
void psg_set_mixer();                         // R7
void psg_set_amplitude(unsigned channel);     // R8, R9, R10
void psg_set_envelope_period();               // R11/R12
void psg_set_envelope_shape();                // R13: restarts the envelope

// Runs register r's handler (0-13; others do nothing). The snapshot mapping
// runs R0 to R13 in order after copying all sixteen, so R13 restarts last.
void psg_recompute_register(unsigned r);

// Machine reset: registers to 0 with R7 = 0x3F, bus select and function
// cleared, channels silent. Periods, counters, noise and envelope state stay.
void psg_reset();

// Every variable of the sound generator and the synthesis back to its
// power-on value (tests and start-up; the machine reset is psg_reset). The
// ring buffer and the line table, which the sound output sets up, are kept;
// the table position goes back to the table's start.
void psg_power_on();

// Periods are held in output samples: a whole part and a fraction in 16ths in
// the high nibble, which an accumulator turns into an extra sample now and
// then, so pitches are exact on average.
struct ToneChannel {
    int32_t count;          // samples since the output last changed; -1 after a fraction carry
    uint32_t half_period;   // whole samples per half period
    uint8_t frac_acc;
    uint8_t frac;           // 16ths of a sample per half period, high nibble
    uint8_t output;         // square wave, 0x00 or 0xFF
    uint8_t amplitude;      // level from psg_volume_table, or 0xFF to follow the envelope
};
extern ToneChannel tone_a, tone_b, tone_c;

extern uint32_t noise_period;   // whole samples per noise step
extern uint8_t noise_frac, noise_frac_acc;
extern int32_t noise_count;     // samples since the last step; -1 after a fraction carry
extern uint8_t noise_out;       // 0x00 or 0xFF
extern uint32_t noise_seed;     // never reset
extern uint8_t noise_mix_count; // steps left until the state is mixed again

extern uint32_t psg_mixer;      // copy of R7

// Envelope. A step of one sample or more runs the slow regime (counting
// samples per step); a shorter step runs the fast regime, which plays a ready
// ramp, one entry per sample. While env_hold is set, env_level is the level
// held (0-15) and both regimes output its volume: a period change or a regime
// switch never makes a held envelope jump.
extern uint8_t env_shape;       // R13 AND 15
extern uint32_t env_period;     // whole samples per step; 0 = fast regime
extern uint8_t env_frac, env_frac_acc;
extern int32_t env_count;       // samples left in the step (slow regime); never below 0
extern uint8_t env_level;       // current level; a restart puts it one step before the first
extern uint8_t env_end_level;   // the level that ends the ramp
extern int8_t env_step;         // -1 falling, +1 rising
extern uint8_t env_hold;
extern uint8_t env_volume;      // the envelope's output, a psg_volume_table value
extern const uint8_t *env_ramp_start;   // fast regime: the current ramp row
extern const uint8_t *env_ramp_pos;     // the entry of that row being played
extern const uint8_t *env_ramp_swap;    // the same row of the other ramp table

// Advances the envelope by one output sample.
void psg_envelope_step();

// Output levels of amplitudes 0-15; three channels at full level sum to 240.
extern const uint8_t psg_volume_table[16];

// Fast-regime ramps: row y serves steps of y/16 sample and holds the ramp
// sampled once per output sample, levels 0-15, then the terminator, then 0.
constexpr uint8_t ENV_RAMP_END = 0xFF;
using EnvRampTable = std::array<std::array<uint8_t, 16>, 16>;
extern const EnvRampTable env_ramp_up;
extern const EnvRampTable env_ramp_down;

// Output samples per period of the generator's 62,500 Hz clock, 16.16.
extern uint32_t psg_step;
inline uint32_t psg_step_for_rate(uint32_t sample_rate) {
    return static_cast<uint32_t>(static_cast<double>(sample_rate) / 62500.0 * 65536.0);
}

// The ring buffer the host plays as one looping sample: unsigned 8-bit, mono
// or interleaved stereo (A + B/2 first, C + B/2 second), silence 0. The
// storage is the machine's own, big enough for five frames of the fastest
// rate in stereo; the sound output points the three positions into it.
constexpr size_t SOUND_BUF_CAPACITY = 5 * 1764 * 2;
extern uint8_t sound_buf_storage[SOUND_BUF_CAPACITY];
extern uint8_t *sound_buf_start;
extern uint8_t *sound_buf_end;
extern uint8_t *sound_buf_write;

// Samples to make at the end of each scan line of a frame (0-127), then a
// value of 0x80 or more that ends the frame's sound.
constexpr unsigned LINE_TABLE_LINES = 512;
extern uint8_t line_sample_table[LINE_TABLE_LINES + 1];
// Next entry of line_sample_table; the video timing puts it back to the
// table's start at every frame end.
extern const uint8_t *psg_line_pos;

// Spreads `samples` over `lines` scan lines (at most LINE_TABLE_LINES; more
// are cut) with a running single-precision sum, so that a frame of 312 lines
// yields exactly `samples`. Returns the lines covered.
uint32_t psg_build_line_table(uint32_t samples, uint32_t lines);

// Makes the samples of the scan line that has just ended.
void psg_render_line();
