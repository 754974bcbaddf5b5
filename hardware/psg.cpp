#include "hardware/psg.h"

#include <cmath>

#include "hardware/ppi.h"
#include "hardware/settings.h"

// ---------------------------------------------------------------- tables

const uint8_t psg_volume_table[16] = {0, 3, 4, 5, 7, 9, 11, 13, 17, 21, 26, 33, 41, 51, 64, 80};

namespace {

// Row k (2-15) holds k levels from 0 to 15, level i = 15 i / (k - 1) rounded
// half up; rows 0 and 1 (steps under 1/8 sample) hold the single level 15.
constexpr EnvRampTable build_ramp(bool rising) {
    EnvRampTable t{};
    for (unsigned k = 0; k < 16; ++k) {
        unsigned n = k < 2 ? 1 : k;
        for (unsigned i = 0; i < n; ++i) {
            unsigned j = rising ? i : n - 1 - i;
            t[k][i] = static_cast<uint8_t>(k < 2 ? 15 : (30 * j + (k - 1)) / (2 * (k - 1)));
        }
        t[k][n] = ENV_RAMP_END;
    }
    return t;
}

}  // namespace

const EnvRampTable env_ramp_up = build_ramp(true);
const EnvRampTable env_ramp_down = build_ramp(false);

// ---------------------------------------------------------------- state

uint8_t psg_regs[16];

ToneChannel tone_a, tone_b, tone_c;

uint32_t noise_period;
uint8_t noise_frac, noise_frac_acc;
int32_t noise_count;
uint8_t noise_out;
uint32_t noise_seed = 0x12345678;
uint8_t noise_mix_count;

uint32_t psg_mixer = 0x3F;

// Power-on: fast regime on row 0 of the falling table, holding at level 0.
uint8_t env_shape;
uint32_t env_period;
uint8_t env_frac, env_frac_acc;
int32_t env_count;
uint8_t env_level;
uint8_t env_end_level;
int8_t env_step;
uint8_t env_hold = 1;
uint8_t env_volume;
const uint8_t *env_ramp_start = env_ramp_down[0].data();
const uint8_t *env_ramp_pos = env_ramp_down[0].data();
const uint8_t *env_ramp_swap = env_ramp_up[0].data();

uint32_t psg_step;

uint8_t sound_buf_storage[SOUND_BUF_CAPACITY];
uint8_t *sound_buf_start = sound_buf_storage;
uint8_t *sound_buf_end = sound_buf_storage + SOUND_BUF_CAPACITY;
uint8_t *sound_buf_write = sound_buf_storage;

// Until the sound output builds the table, every line makes nothing.
uint8_t line_sample_table[LINE_TABLE_LINES + 1] = {0xFF};
const uint8_t *psg_line_pos = line_sample_table;

// ---------------------------------------------------------------- handlers

namespace {

ToneChannel *const tone_channels[3] = {&tone_a, &tone_b, &tone_c};

// A period in generator clocks to output samples, for half a period: the
// whole samples and the 16ths of the fraction.
void period_to_samples(uint32_t p, uint32_t &whole, uint8_t &frac) {
    uint32_t x = (p * psg_step) >> 1;
    whole = x >> 16;
    frac = static_cast<uint8_t>((x >> 8) & 0xF0);
}

void select_ramp_row(unsigned row) {
    if (env_shape & 4) {
        env_ramp_start = env_ramp_pos = env_ramp_up[row].data();
        env_ramp_swap = env_ramp_down[row].data();
    } else {
        env_ramp_start = env_ramp_pos = env_ramp_down[row].data();
        env_ramp_swap = env_ramp_up[row].data();
    }
}

// One step before the first level of a ramp, so the next step lands on it.
void start_ramp(bool rising) {
    if (rising) {
        env_level = 255;
        env_end_level = 15;
        env_step = 1;
    } else {
        env_level = 16;
        env_end_level = 0;
        env_step = -1;
    }
}

}  // namespace

void psg_set_tone_period(unsigned channel) {
    ToneChannel &t = *tone_channels[channel % 3];
    const unsigned lo = 2 * (channel % 3);
    uint32_t p = (psg_regs[lo] | psg_regs[lo + 1] << 8) & 0xFFF;
    if (p == 0) p = 1;
    period_to_samples(p, t.half_period, t.frac);
    t.frac_acc = t.frac;
}

void psg_set_noise_period() {
    uint32_t p = psg_regs[6] & 0x1F;
    if (p == 0) p = 1;
    period_to_samples(p, noise_period, noise_frac);
    noise_frac_acc = noise_frac;
}

void psg_set_mixer() { psg_mixer = psg_regs[7]; }

void psg_set_amplitude(unsigned channel) {
    const uint8_t v = psg_regs[8 + channel % 3];
    tone_channels[channel % 3]->amplitude = v >= 16 ? 0xFF : psg_volume_table[v];
}

void psg_set_envelope_period() {
    uint32_t p = psg_regs[11] | psg_regs[12] << 8;
    if (p == 0) p = 1;
    // Step length in 16ths of a sample; the product needs up to 48 bits.
    const uint32_t y = static_cast<uint32_t>((static_cast<uint64_t>(p) * psg_step * 16) >> 16);
    env_frac = static_cast<uint8_t>((y & 15) << 4);
    env_period = y >> 4;
    // The slow regime keeps its count and level: the new length applies from
    // the next reload.
    if (env_period == 0) select_ramp_row(y);
}

void psg_set_envelope_shape() {
    env_shape = psg_regs[13] & 15;
    const bool rising = env_shape & 4;
    env_volume = rising ? psg_volume_table[0] : psg_volume_table[15];
    start_ramp(rising);
    env_hold = 0;
    env_count = static_cast<int32_t>(env_period);
    env_frac_acc = env_frac;
    if (env_period == 0) select_ramp_row(env_frac >> 4);
}

const PsgHandler psg_handler_table[14] = {
    [] { psg_set_tone_period(0); }, [] { psg_set_tone_period(0); },
    [] { psg_set_tone_period(1); }, [] { psg_set_tone_period(1); },
    [] { psg_set_tone_period(2); }, [] { psg_set_tone_period(2); },
    psg_set_noise_period,
    psg_set_mixer,
    [] { psg_set_amplitude(0); }, [] { psg_set_amplitude(1); }, [] { psg_set_amplitude(2); },
    psg_set_envelope_period, psg_set_envelope_period,
    psg_set_envelope_shape,
};

void psg_recompute_register(unsigned r) {
    if (r < 14) psg_handler_table[r]();
}

void psg_reset() {
    for (auto &r : psg_regs) r = 0;
    psg_regs[7] = 0x3F;
    psg_select = 0;
    psg_control = 0;
    tone_a.amplitude = tone_b.amplitude = tone_c.amplitude = 0;
    psg_mixer = 0x3F;
}

void psg_power_on() {
    for (auto &r : psg_regs) r = 0;
    tone_a = tone_b = tone_c = ToneChannel{};
    noise_period = 0;
    noise_frac = noise_frac_acc = 0;
    noise_count = 0;
    noise_out = 0;
    noise_seed = 0x12345678;
    noise_mix_count = 0;
    psg_mixer = 0x3F;
    env_shape = 0;
    env_period = 0;
    env_frac = env_frac_acc = 0;
    env_count = 0;
    env_level = 0;
    env_end_level = 0;
    env_step = 0;
    env_hold = 1;
    env_volume = 0;
    env_ramp_start = env_ramp_pos = env_ramp_down[0].data();
    env_ramp_swap = env_ramp_up[0].data();
    psg_line_pos = line_sample_table;
}

// ---------------------------------------------------------------- envelope

namespace {

inline void envelope_slow_step() {
    if (!env_hold) env_level = static_cast<uint8_t>(env_level + env_step);
    env_volume = psg_volume_table[env_level];
    if (!env_hold && env_level == env_end_level) {
        // The volume of this step stays the end level's; a new env_level is
        // heard from the next step.
        switch (env_shape) {
        case 8: case 12:    // saw: the same ramp again
            start_ramp(env_shape & 4);
            break;
        case 9: case 13:    // hold at the end level
            env_hold = 1;
            break;
        case 10: case 14:   // triangle: the turning level is heard twice
            start_ramp(env_step < 0);
            break;
        case 11: case 15:   // hold at the other extreme
            env_level = (env_shape & 4) ? 0 : 15;
            env_hold = 1;
            break;
        default:            // 0-7: one ramp, then silence
            env_level = 0;
            env_hold = 1;
            break;
        }
    }
    // Reload; the step still runs while holding.
    env_count = static_cast<int32_t>(env_period);
    const unsigned acc = env_frac_acc + env_frac;
    env_frac_acc = static_cast<uint8_t>(acc);
    if (acc > 0xFF) ++env_count;
}

inline void envelope_fast_step() {
    if (env_hold) {
        env_volume = psg_volume_table[env_level];
        return;
    }
    env_volume = psg_volume_table[*env_ramp_pos];
    if (*++env_ramp_pos != ENV_RAMP_END) return;
    switch (env_shape) {
    case 8: case 12:
        env_ramp_pos = env_ramp_start;
        break;
    case 9: case 13:    // on the row's last level
        --env_ramp_pos;
        env_level = *env_ramp_pos;
        env_hold = 1;
        break;
    case 10: case 14: {  // the same row of the other table
        const uint8_t *left = env_ramp_start;
        env_ramp_start = env_ramp_pos = env_ramp_swap;
        env_ramp_swap = left;
        break;
    }
    case 11: case 15:   // on the row's first level
        env_ramp_pos = env_ramp_start;
        env_level = *env_ramp_pos;
        env_hold = 1;
        break;
    default:
        env_ramp_pos = env_ramp_start;
        env_level = 0;
        env_hold = 1;
        break;
    }
}

inline void envelope_step() {
    // The count stays at 0 in the fast regime instead of running down for
    // ever; the next slow step after a period change comes as it would.
    if (env_count > 0 && --env_count > 0) return;
    if (env_period != 0)
        envelope_slow_step();
    else
        envelope_fast_step();
}

}  // namespace

void psg_envelope_step() { envelope_step(); }

// ---------------------------------------------------------------- synthesis

namespace {

inline void noise_step() {
    uint32_t s = noise_seed;
    if (noise_mix_count == 0) {
        noise_mix_count = 31;
        const uint32_t t = s ^ 0x32608410u;
        if (__builtin_parity(t & 0xFF)) s = (s & 0xFFFF0000u) | ((s & 0xFFFF) >> 1) | ((s & 1) << 15);
        s = (s >> 17) | (s << 15);
        s ^= t;
    }
    s = (s >> 1) | (s << 31);
    noise_seed = s;
    --noise_mix_count;
    noise_out = (s & 1) ? 0xFF : 0x00;
    noise_count = 0;
    const unsigned acc = noise_frac_acc + noise_frac;
    noise_frac_acc = static_cast<uint8_t>(acc);
    if (acc > 0xFF) noise_count = -1;
}

inline void tone_step(ToneChannel &t, unsigned lo) {
    if (static_cast<uint32_t>(t.count + 1) < t.half_period) {
        ++t.count;
        return;
    }
    // Periods 0-4 lie above hearing: the channel sounds as a constant level.
    // The pair is taken whole here, the high register's upper bits included.
    const unsigned pair = psg_regs[lo] | psg_regs[lo + 1] << 8;
    t.output = pair < 5 ? 0xFF : static_cast<uint8_t>(~t.output);
    t.count = 0;
    const unsigned acc = t.frac_acc + t.frac;
    t.frac_acc = static_cast<uint8_t>(acc);
    if (acc > 0xFF) t.count = -1;
}

inline uint8_t channel_level(const ToneChannel &t, uint32_t tone_off, uint32_t noise_off) {
    uint8_t level = (t.amplitude & 0x80) ? env_volume : t.amplitude;
    if (!tone_off) level &= t.output;
    if (!noise_off) level &= noise_out;
    return level;
}

template <bool Stereo>
void render_samples(unsigned n) {
    const uint32_t m = psg_mixer;   // no register changes inside one line
    do {
        const uint8_t a = channel_level(tone_a, m & 0x01, m & 0x08);
        const uint8_t b = channel_level(tone_b, m & 0x02, m & 0x10);
        const uint8_t c = channel_level(tone_c, m & 0x04, m & 0x20);
        uint8_t *w = sound_buf_write;
        if (Stereo) {
            w[0] = static_cast<uint8_t>(a + (b >> 1));
            w[1] = static_cast<uint8_t>(c + (b >> 1));
            w += 2;
        } else {
            w[0] = static_cast<uint8_t>(a + b + c);
            w += 1;
        }
        sound_buf_write = w >= sound_buf_end ? sound_buf_start : w;

        envelope_step();
        if (static_cast<uint32_t>(noise_count + 1) >= noise_period)
            noise_step();
        else
            ++noise_count;
        tone_step(tone_a, 0);
        tone_step(tone_b, 2);
        tone_step(tone_c, 4);
    } while (--n);
}

}  // namespace

void psg_render_line() {
    if (!emulate_AY) return;
    const uint8_t n = *psg_line_pos;
    if (n >= 0x80) return;   // the frame's sound is done until the frame end
    ++psg_line_pos;
    if (n == 0) return;
    if (stereo)
        render_samples<true>(n);
    else
        render_samples<false>(n);
}

uint32_t psg_build_line_table(uint32_t samples, uint32_t lines) {
    if (lines > LINE_TABLE_LINES) lines = LINE_TABLE_LINES;
    if (lines != 0) {
        const float step = static_cast<float>(static_cast<double>(samples) / lines);
        float acc = 0.0f;
        uint32_t emitted = 0;
        for (uint32_t i = 0; i < lines; ++i) {
            acc += step;
            const uint32_t n = static_cast<uint32_t>(std::ceil(static_cast<double>(acc) - emitted));
            line_sample_table[i] = static_cast<uint8_t>(n);
            emitted += n;
        }
    }
    line_sample_table[lines] = 0xFF;
    return lines;
}
