// The AY's derived values, its envelope and the samples the synthesis writes
// into the ring buffer, at the 22050 Hz rate unless a test says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/settings.h"

namespace {

class Psg : public ::testing::Test {
protected:
    std::vector<uint8_t> buf = std::vector<uint8_t>(4096, 0xEE);
    uint8_t table[2] = {0, 0xFF};

    void SetUp() override {
        psg_power_on();
        psg_step = psg_step_for_rate(22050);
        emulate_AY = 1;
        stereo = 0;
        attach(buf.size());
    }
    void TearDown() override {
        emulate_AY = 0;
        stereo = 0;
        psg_power_on();
        sound_buf_start = sound_buf_write = sound_buf_storage;
        sound_buf_end = sound_buf_storage + SOUND_BUF_CAPACITY;
    }

    void attach(size_t size) {
        sound_buf_start = sound_buf_write = buf.data();
        sound_buf_end = buf.data() + size;
    }
    static void reg(unsigned r, uint8_t v) {
        psg_regs[r] = v;
        psg_recompute_register(r);
    }
    // n samples (n bytes mono, 2n stereo) through the per-line entry point.
    std::vector<uint8_t> samples(unsigned n) {
        std::vector<uint8_t> out;
        const size_t width = stereo ? 2 : 1;
        while (n) {
            unsigned k = n > 100 ? 100 : n;
            uint8_t *from = sound_buf_write;
            table[0] = static_cast<uint8_t>(k);
            psg_line_pos = table;
            psg_render_line();
            EXPECT_EQ(psg_line_pos, table + 1);
            for (size_t i = 0; i < k * width; ++i) {
                out.push_back(*from++);
                if (from >= sound_buf_end) from = sound_buf_start;
            }
            n -= k;
        }
        return out;
    }
    // Channel A alone, in envelope mode, heard at the envelope's volume.
    static void envelope_on_a(uint8_t r11, uint8_t shape) {
        reg(7, 0x3F);
        reg(8, 0x10);
        reg(11, r11);
        reg(12, 0);
        reg(13, shape);
    }
};

// Lengths of the runs of equal values.
std::vector<size_t> run_lengths(const std::vector<uint8_t> &v, size_t from) {
    std::vector<size_t> runs;
    size_t start = from;
    for (size_t i = from + 1; i <= v.size(); ++i)
        if (i == v.size() || v[i] != v[start]) {
            runs.push_back(i - start);
            start = i;
        }
    return runs;
}

// Distinct consecutive values.
std::vector<uint8_t> collapse(const std::vector<uint8_t> &v) {
    std::vector<uint8_t> out;
    for (uint8_t x : v)
        if (out.empty() || out.back() != x) out.push_back(x);
    return out;
}

TEST_F(Psg, StepForEachOutputRate) {
    EXPECT_EQ(psg_step_for_rate(22050), 23121u);
    EXPECT_EQ(psg_step_for_rate(44100), 46242u);
    EXPECT_EQ(psg_step_for_rate(88200), 92484u);
}

TEST_F(Psg, PeriodHandlersTurnRegistersIntoSamples) {
    struct Tone {
        uint8_t lo, hi;
        uint32_t half;
        uint8_t frac;
    } tones[] = {
        {0, 0, 0, 0x20},        // 0 counts as 1: x = 11560
        {1, 0, 0, 0x20},
        {100, 0, 17, 0xA0},     // x = 1,156,050
        {0xFF, 0x0F, 722, 0x50}, // 4095
        {0xFF, 0x1F, 722, 0x50}, // 12 bits: the same
        {0x00, 0x10, 0, 0x20},  // 0x1000 masks to 0, counted as 1
    };
    for (const Tone &t : tones) {
        reg(2, t.lo);
        reg(3, t.hi);
        EXPECT_EQ(tone_b.half_period, t.half) << int(t.lo) << "," << int(t.hi);
        EXPECT_EQ(tone_b.frac, t.frac);
        EXPECT_EQ(tone_b.frac_acc, t.frac);
    }
    EXPECT_EQ(tone_a.half_period, 0u);   // other channels untouched
    EXPECT_EQ(tone_c.frac, 0);

    reg(6, 0x20);   // bits 0-4 only: period 1
    EXPECT_EQ(noise_period, 0u);
    EXPECT_EQ(noise_frac, 0x20);
    reg(6, 0x1F);
    EXPECT_EQ(noise_period, 5u);   // 31 * 23121 / 2 = 358,375

    struct Env {
        uint8_t r11, r12;
        uint32_t period;
        uint8_t frac;
    } envs[] = {
        {0, 0, 0, 0x50},      // y = 5: fast regime, row 5
        {1, 0, 0, 0x50},
        {0x10, 0, 5, 0xA0},   // y = 90
        {0xFF, 0xFF, 23120, 0xA0},   // 65535: the product needs 48 bits
    };
    for (const Env &e : envs) {
        reg(11, e.r11);
        reg(12, e.r12);
        EXPECT_EQ(env_period, e.period) << int(e.r11) << "," << int(e.r12);
        EXPECT_EQ(env_frac, e.frac);
    }
    reg(11, 1);
    reg(12, 0);
    EXPECT_EQ(env_ramp_pos, env_ramp_down[5].data());   // shape 0 falls
    EXPECT_EQ(env_ramp_swap, env_ramp_up[5].data());

    psg_step = psg_step_for_rate(44100);
    reg(11, 1);
    EXPECT_EQ(env_period, 0u);
    EXPECT_EQ(env_frac, 0xB0);
    reg(11, 2);
    EXPECT_EQ(env_period, 1u);
    EXPECT_EQ(env_frac, 0x60);
}

TEST_F(Psg, AmplitudeAboveFifteenFollowsTheEnvelope) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0x0F, 80}, {0x00, 0}, {0x07, 13},
                                                 {0x10, 0xFF}, {0x25, 0xFF}, {0xF0, 0xFF}};
    for (auto [v, want] : cases) {
        reg(10, v);
        EXPECT_EQ(tone_c.amplitude, want) << int(v);
    }
}

TEST_F(Psg, RampTables) {
    const std::vector<uint8_t> up3 = {0, 8, 15}, up5 = {0, 4, 8, 11, 15}, up7 = {0, 3, 5, 8, 10, 13, 15},
                               up15 = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}, down4 = {15, 10, 5, 0};
    auto row = [](const EnvRampTable &t, int r) {
        std::vector<uint8_t> v;
        for (int i = 0; t[r][i] != ENV_RAMP_END; ++i) v.push_back(t[r][i]);
        return v;
    };
    EXPECT_EQ(row(env_ramp_up, 3), up3);
    EXPECT_EQ(row(env_ramp_up, 5), up5);
    EXPECT_EQ(row(env_ramp_up, 7), up7);
    EXPECT_EQ(row(env_ramp_up, 15), up15);
    EXPECT_EQ(row(env_ramp_down, 4), down4);
    for (int r = 0; r < 16; ++r) {
        const int n = r < 2 ? 1 : r;
        EXPECT_EQ(env_ramp_up[r][n], ENV_RAMP_END) << r;
        EXPECT_EQ(env_ramp_down[r][n], ENV_RAMP_END) << r;
        for (int i = n + 1; i < 16; ++i) EXPECT_EQ(env_ramp_up[r][i], 0) << r;
        auto u = row(env_ramp_up, r), d = row(env_ramp_down, r);
        std::reverse(d.begin(), d.end());
        EXPECT_EQ(u, d) << r;
        EXPECT_EQ(u.back(), 15);
    }
}

// Envelope period 1 at 22050 Hz is a step of 5/16 sample: every shape plays
// row 5 (levels 0 4 8 11 15) one entry per sample. The first sample is the
// level the restart set.
TEST_F(Psg, EveryShapeInTheFastRegime) {
    const std::vector<uint8_t> fall_then_0 = {80, 80, 33, 17, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> rise_then_0 = {0, 0, 7, 17, 33, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::vector<uint8_t>> want = {
        fall_then_0, fall_then_0, fall_then_0, fall_then_0,
        rise_then_0, rise_then_0, rise_then_0, rise_then_0,
        {80, 80, 33, 17, 7, 0, 80, 33, 17, 7, 0, 80, 33, 17, 7, 0},   // 8
        fall_then_0,                                                 // 9
        {80, 80, 33, 17, 7, 0, 0, 7, 17, 33, 80, 80, 33, 17, 7, 0},   // 10
        {80, 80, 33, 17, 7, 0, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80}, // 11
        {0, 0, 7, 17, 33, 80, 0, 7, 17, 33, 80, 0, 7, 17, 33, 80},    // 12
        {0, 0, 7, 17, 33, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80}, // 13
        {0, 0, 7, 17, 33, 80, 80, 33, 17, 7, 0, 0, 7, 17, 33, 80},    // 14
        rise_then_0,                                                 // 15
    };
    for (uint8_t shape = 0; shape < 16; ++shape) {
        envelope_on_a(1, shape);
        EXPECT_EQ(samples(16), want[shape]) << "shape " << int(shape);
        // A held shape stays where it is.
        if (shape < 8 || (shape & 1)) {
            auto later = samples(200);
            EXPECT_EQ(collapse(later), std::vector<uint8_t>{want[shape].back()}) << "shape " << int(shape);
        }
    }
}

// With rows 0 and 1 (steps under 1/8 sample) a ramp is its single level 15.
TEST_F(Psg, ShortestRowsHoldLevelFifteen) {
    psg_step = 2000;   // R11 = 1: y = 0
    envelope_on_a(1, 9);
    EXPECT_EQ(collapse(samples(50)), std::vector<uint8_t>{80});
    envelope_on_a(1, 13);
    EXPECT_EQ(samples(4), (std::vector<uint8_t>{0, 80, 80, 80}));
}

// Envelope period 16 at 22050 Hz: steps of 5 10/16 samples.
TEST_F(Psg, EveryShapeInTheSlowRegime) {
    const std::vector<uint8_t> down = {80, 64, 51, 41, 33, 26, 21, 17, 13, 11, 9, 7, 5, 4, 3, 0};
    const std::vector<uint8_t> up(down.rbegin(), down.rend());
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> v;
        for (auto &p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::vector<uint8_t> up_tail(up.begin() + 1, up.end()), down_tail(down.begin() + 1, down.end());
    const std::vector<uint8_t> v0 = {0}, v80 = {80};
    const std::vector<std::vector<uint8_t>> want = {
        down, down, down, down, cat({up, v0}), cat({up, v0}), cat({up, v0}), cat({up, v0}),
        cat({down, down, down}),                      // 8: saw
        down,                                         // 9
        cat({down, up_tail, down_tail}),              // 10: turning levels twice
        cat({down, v80}),                             // 11
        cat({up, up, up}),                            // 12
        up,                                           // 13
        cat({up, down_tail, up_tail}),                // 14
        cat({up, v0}),                                // 15
    };
    for (uint8_t shape = 0; shape < 16; ++shape) {
        envelope_on_a(0x10, shape);
        auto got = collapse(samples(300));   // 53 steps
        got.resize(std::min(got.size(), want[shape].size()));
        EXPECT_EQ(got, want[shape]) << "shape " << int(shape);
    }
}

// Shape 13 rising: the restart level and the first step share a value, so the
// first level lasts two steps; the steps last 5 or 6 samples, 10 of every 16
// one sample longer.
TEST_F(Psg, SlowStepsCarryTheirFraction) {
    envelope_on_a(0x10, 13);
    auto v = samples(200);
    auto runs = run_lengths(v, 0);
    ASSERT_GE(runs.size(), 16u);
    EXPECT_EQ(runs[0], 11u);   // 5, then 6 after the first carry
    std::vector<size_t> steps(runs.begin() + 1, runs.begin() + 15);
    for (size_t s : steps) EXPECT_TRUE(s == 5 || s == 6) << s;
    // The 16th level lands 5 samples and 15 reloads after the restart: 15 x 5
    // samples and 10 carries of the fraction.
    const size_t held_from = std::accumulate(runs.begin(), runs.begin() + 15, size_t{0});
    EXPECT_EQ(held_from, 90u);
    EXPECT_EQ(v[held_from], 80);
    EXPECT_EQ(collapse(std::vector<uint8_t>(v.begin() + static_cast<long>(held_from), v.end())),
              std::vector<uint8_t>{80});
}

TEST_F(Psg, HeldEnvelopeSurvivesPeriodChanges) {
    // Fast regime falls and holds at 0; moving to the slow regime must keep
    // the hold (and read nothing past the volume table).
    envelope_on_a(1, 0);
    auto v = samples(20);
    EXPECT_EQ(v[19], 0);
    reg(11, 0x40);
    EXPECT_EQ(collapse(samples(1000)), std::vector<uint8_t>{0});

    // Shape 9 ends at 0 in the slow regime; a fast-regime period must not
    // jump it to the ramp row's first level.
    envelope_on_a(0x10, 9);
    v = samples(200);
    EXPECT_EQ(v.back(), 0);
    reg(11, 1);
    EXPECT_EQ(collapse(samples(300)), std::vector<uint8_t>{0});

    // Shape 13 holds at 80 in either regime.
    envelope_on_a(1, 13);
    samples(20);
    reg(11, 0x40);
    EXPECT_EQ(collapse(samples(500)), std::vector<uint8_t>{80});
    reg(11, 1);
    EXPECT_EQ(collapse(samples(100)), std::vector<uint8_t>{80});
}

TEST_F(Psg, PowerOnEnvelopeIsSilent) {
    reg(7, 0x3F);
    reg(8, 0x10);   // follows an envelope never started
    EXPECT_EQ(collapse(samples(100)), std::vector<uint8_t>{0});
}

TEST_F(Psg, RestartAndRegimeChanges) {
    // R13 while the fast regime holds starts the row again.
    envelope_on_a(1, 9);
    samples(30);
    reg(13, 9);
    EXPECT_EQ(samples(6), (std::vector<uint8_t>{80, 80, 33, 17, 7, 0}));
    // A new attack bit switches the table.
    reg(13, 13);
    EXPECT_EQ(samples(3), (std::vector<uint8_t>{0, 0, 7}));
    // A period write in the slow regime keeps the ramp's place.
    envelope_on_a(0x10, 8);
    samples(20);   // three steps down
    const uint8_t level = env_level;
    reg(11, 0x20);
    EXPECT_EQ(env_level, level);
    EXPECT_EQ(env_hold, 0);
}

TEST_F(Psg, ConstantLevelsMonoAndStereo) {
    reg(7, 0x3F);
    reg(8, 15);
    EXPECT_EQ(collapse(samples(50)), std::vector<uint8_t>{80});
    reg(9, 15);
    reg(10, 15);
    EXPECT_EQ(collapse(samples(50)), std::vector<uint8_t>{240});

    stereo = 1;
    reg(10, 0);
    auto v = samples(30);
    ASSERT_EQ(v.size(), 60u);
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_EQ(v[i], 120);
        EXPECT_EQ(v[i + 1], 40);
    }
}

// Channel A at 625 Hz: half periods of 17 10/16 samples.
TEST_F(Psg, KnownToneHasItsPeriodInTheBuffer) {
    reg(0, 100);
    reg(1, 0);
    reg(7, 0x3E);
    reg(8, 15);
    auto v = samples(22050);
    EXPECT_EQ(collapse(v).size() > 1000, true);
    for (uint8_t x : v) ASSERT_TRUE(x == 0 || x == 80);
    auto runs = run_lengths(v, 0);
    runs.pop_back();   // cut off by the end
    for (size_t i = 1; i < runs.size(); ++i) ASSERT_TRUE(runs[i] == 17 || runs[i] == 18) << i;
    for (size_t i = 1; i + 16 <= runs.size(); ++i) {
        const size_t sum = std::accumulate(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(i + 16), size_t{0});
        ASSERT_EQ(sum, 282u) << i;
    }
    // One second of sound holds 625 periods, to the fraction's precision.
    const size_t periods = (runs.size() + 1) / 2;
    EXPECT_NEAR(static_cast<double>(periods), 22050.0 / 35.25, 1.0);

    // The same tone in stereo: A and half of B on the left, C and half of B
    // on the right.
    stereo = 1;
    reg(9, 15);
    v = samples(2000);
    std::vector<uint8_t> left, right;
    for (size_t i = 0; i < v.size(); i += 2) {
        left.push_back(v[i]);
        right.push_back(v[i + 1]);
    }
    EXPECT_EQ(collapse(right), std::vector<uint8_t>{40});
    runs = run_lengths(left, 0);
    runs.pop_back();
    for (size_t i = 1; i < runs.size(); ++i) ASSERT_TRUE(runs[i] == 17 || runs[i] == 18) << i;
    for (uint8_t x : left) ASSERT_TRUE(x == 40 || x == 120);
}

TEST_F(Psg, PeriodsBelowFiveSoundAsConstantLevel) {
    reg(7, 0x3E);
    reg(8, 15);
    reg(0, 4);
    reg(1, 0);
    samples(3);
    EXPECT_EQ(collapse(samples(50)), std::vector<uint8_t>{80});
    // 0x1004 is not below 5 taken whole, though its period is 4.
    reg(1, 0x10);
    auto v = samples(40);
    for (size_t i = 1; i < v.size(); ++i) ASSERT_NE(v[i], v[i - 1]) << i;
}

TEST_F(Psg, NoiseSequenceFromPowerOn) {
    reg(6, 1);   // steps at every sample
    reg(7, 0x37);
    reg(8, 15);
    auto v = samples(5);
    EXPECT_EQ(v, (std::vector<uint8_t>{0, 80, 0, 0, 80}));
    psg_power_on();
    reg(6, 1);
    reg(7, 0x37);
    reg(8, 15);
    samples(1);
    EXPECT_EQ(noise_seed, 0x1AE56DB9u);
    samples(1);
    EXPECT_EQ(noise_seed, 0x8D72B6DCu);
    samples(1);
    EXPECT_EQ(noise_seed, 0x46B95B6Eu);
    // Over many steps, both levels are common and the sequence does not stick.
    v = samples(20000);
    const size_t high = static_cast<size_t>(std::count(v.begin(), v.end(), 80));
    EXPECT_EQ(std::count(v.begin(), v.end(), 0) + static_cast<long>(high), 20000);
    EXPECT_GT(high, 8000u);
    EXPECT_LT(high, 12000u);
    const auto runs = run_lengths(v, 0);
    EXPECT_LT(*std::max_element(runs.begin(), runs.end()), 40u);
}

TEST_F(Psg, NoiseAndToneCombine) {
    reg(0, 100);
    reg(6, 1);
    reg(7, 0x36);   // tone and noise on A
    reg(8, 15);
    auto v = samples(2000);
    // Wherever the tone is low the output is 0; the noise gates the rest.
    size_t high = 0;
    for (uint8_t x : v) {
        ASSERT_TRUE(x == 0 || x == 80);
        high += x == 80;
    }
    EXPECT_GT(high, 300u);
    EXPECT_LT(high, 700u);
}

TEST_F(Psg, LineTableDrivesTheCount) {
    reg(7, 0x3F);
    reg(8, 15);
    uint8_t lines[] = {3, 0, 2, 0xFF, 5};
    psg_line_pos = lines;
    const size_t counts[] = {3, 0, 2, 0, 0};
    const ptrdiff_t pos[] = {1, 2, 3, 3, 3};
    for (int i = 0; i < 5; ++i) {
        uint8_t *before = sound_buf_write;
        psg_render_line();
        EXPECT_EQ(static_cast<size_t>(sound_buf_write - before), counts[i]) << i;
        EXPECT_EQ(psg_line_pos - lines, pos[i]) << i;
    }
    EXPECT_EQ(buf[4], 80);
    EXPECT_EQ(buf[5], 0xEE);
}

TEST_F(Psg, SoundOffTouchesNothing) {
    emulate_AY = 0;
    reg(8, 15);
    uint8_t lines[] = {5, 0xFF};
    psg_line_pos = lines;
    psg_render_line();
    EXPECT_EQ(psg_line_pos, lines);
    EXPECT_EQ(sound_buf_write, buf.data());
    EXPECT_EQ(buf[0], 0xEE);
}

TEST_F(Psg, WriteWrapsAtTheBufferEnd) {
    reg(7, 0x3F);
    reg(8, 15);
    attach(10);
    samples(9);
    EXPECT_EQ(sound_buf_write, buf.data() + 9);
    samples(1);
    EXPECT_EQ(sound_buf_write, buf.data());
    samples(3);
    EXPECT_EQ(sound_buf_write, buf.data() + 3);
    EXPECT_EQ(buf[10], 0xEE);

    stereo = 1;
    attach(10);
    sound_buf_write = buf.data() + 8;   // the last two bytes
    samples(1);
    EXPECT_EQ(sound_buf_write, buf.data());
    EXPECT_EQ(buf[8], 80);
    EXPECT_EQ(buf[9], 0);
    EXPECT_EQ(buf[10], 0xEE);
}

TEST_F(Psg, RegisterWriteIsHeardFromTheNextSample) {
    reg(7, 0x3F);
    reg(8, 15);
    samples(4);
    reg(8, 8);
    EXPECT_EQ(samples(2), (std::vector<uint8_t>{17, 17}));
}

TEST_F(Psg, ResetSilencesAndKeepsCounters) {
    reg(0, 100);
    reg(7, 0x3E);
    reg(8, 15);
    reg(9, 0x10);
    psg_select = 9;
    psg_control = 0xC0;
    samples(25);
    const ToneChannel before = tone_a;
    psg_reset();
    for (int r = 0; r < 16; ++r) EXPECT_EQ(psg_regs[r], r == 7 ? 0x3F : 0) << r;
    EXPECT_EQ(psg_select, 0);
    EXPECT_EQ(psg_control, 0);
    EXPECT_EQ(psg_mixer, 0x3Fu);
    EXPECT_EQ(tone_a.count, before.count);
    EXPECT_EQ(tone_a.half_period, before.half_period);
    EXPECT_EQ(tone_a.output, before.output);
    EXPECT_EQ(collapse(samples(100)), std::vector<uint8_t>{0});
}

TEST(LineTable, SpreadsAFrameOverItsLines) {
    struct Case {
        uint32_t samples, lines;
        std::vector<uint8_t> first;
        uint32_t total;
    } cases[] = {
        {441, 312, {2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 1}, 441},
        {882, 312, {3, 3, 3, 3, 3, 2}, 882},
        {1764, 312, {6, 6, 5, 6, 6, 5}, 1764},
        {437, 312, {}, 437}, {445, 312, {}, 445}, {878, 312, {}, 878}, {886, 312, {}, 886},
        {1760, 312, {}, 1760}, {1768, 312, {}, 1768},
        {441, 313, {}, 441},
        {437, 313, {}, 438},   // the single-precision sum ends just above 437
    };
    for (const Case &c : cases) {
        EXPECT_EQ(psg_build_line_table(c.samples, c.lines), c.lines);
        uint32_t total = 0;
        for (uint32_t i = 0; i < c.lines; ++i) {
            ASSERT_LT(line_sample_table[i], 8) << i;
            total += line_sample_table[i];
        }
        EXPECT_EQ(line_sample_table[c.lines], 0xFF);
        EXPECT_EQ(total, c.total) << c.samples << " over " << c.lines;
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(line_sample_table[i], c.first[i]) << i;
    }
    EXPECT_EQ(psg_build_line_table(441, 600), 512u);
    EXPECT_EQ(line_sample_table[512], 0xFF);
    EXPECT_EQ(psg_build_line_table(441, 0), 0u);
    EXPECT_EQ(line_sample_table[0], 0xFF);
}

}  // namespace
