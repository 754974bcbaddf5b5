// orvix-headless: runs the emulated machine with no window and no sound card,
// a frame at a time as the emulator's frame loop does, for integration tests.
// It types text through the host keyboard callback and writes what the
// machine produced: the visible picture as a PPM, the RAM, and the sound as a
// WAV. Test infrastructure; not a part of the emulator.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/z80.h"
#include "hardware/gate_array.h"
#include "hardware/host_palette.h"
#include "hardware/keyboard.h"
#include "hardware/psg.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "hardware/video.h"
#include "tests/support/machine_setup.h"

namespace {

using tool::fail;
using tool::parse_number;
using tool::quoted;
using tool::read_file;
using tool::write_file;

// ------------------------------------------------------------------ typing

// A CPC key as (row << 4) | bit, the form of the host key map.
constexpr uint8_t cpc_key(unsigned row, unsigned bit) { return static_cast<uint8_t>(row << 4 | bit); }
constexpr uint8_t CPC_SHIFT = cpc_key(2, 5);

struct CharKey {
    char c;
    uint8_t key;
    bool shift;
};

// What the CPC keyboard types: lower case letters unshifted, the symbols on
// their keys with and without Shift.
const CharKey char_keys[] = {
    {'0', cpc_key(4, 0), false}, {'1', cpc_key(8, 0), false}, {'2', cpc_key(8, 1), false},
    {'3', cpc_key(7, 1), false}, {'4', cpc_key(7, 0), false}, {'5', cpc_key(6, 1), false},
    {'6', cpc_key(6, 0), false}, {'7', cpc_key(5, 1), false}, {'8', cpc_key(5, 0), false},
    {'9', cpc_key(4, 1), false},
    {'_', cpc_key(4, 0), true},  {'!', cpc_key(8, 0), true},  {'"', cpc_key(8, 1), true},
    {'#', cpc_key(7, 1), true},  {'$', cpc_key(7, 0), true},  {'%', cpc_key(6, 1), true},
    {'&', cpc_key(6, 0), true},  {'\'', cpc_key(5, 1), true}, {'(', cpc_key(5, 0), true},
    {')', cpc_key(4, 1), true},
    {'a', cpc_key(8, 5), false}, {'b', cpc_key(6, 6), false}, {'c', cpc_key(7, 6), false},
    {'d', cpc_key(7, 5), false}, {'e', cpc_key(7, 2), false}, {'f', cpc_key(6, 5), false},
    {'g', cpc_key(6, 4), false}, {'h', cpc_key(5, 4), false}, {'i', cpc_key(4, 3), false},
    {'j', cpc_key(5, 5), false}, {'k', cpc_key(4, 5), false}, {'l', cpc_key(4, 4), false},
    {'m', cpc_key(4, 6), false}, {'n', cpc_key(5, 6), false}, {'o', cpc_key(4, 2), false},
    {'p', cpc_key(3, 3), false}, {'q', cpc_key(8, 3), false}, {'r', cpc_key(6, 2), false},
    {'s', cpc_key(7, 4), false}, {'t', cpc_key(6, 3), false}, {'u', cpc_key(5, 2), false},
    {'v', cpc_key(6, 7), false}, {'w', cpc_key(7, 3), false}, {'x', cpc_key(7, 7), false},
    {'y', cpc_key(5, 3), false}, {'z', cpc_key(8, 7), false},
    {' ', cpc_key(5, 7), false}, {'\n', cpc_key(2, 2), false},
    {'-', cpc_key(3, 1), false}, {'=', cpc_key(3, 1), true},
    {'^', cpc_key(3, 0), false},
    {'@', cpc_key(3, 2), false}, {'|', cpc_key(3, 2), true},
    {'[', cpc_key(2, 1), false}, {'{', cpc_key(2, 1), true},
    {']', cpc_key(2, 3), false}, {'}', cpc_key(2, 3), true},
    {';', cpc_key(3, 4), false}, {'+', cpc_key(3, 4), true},
    {':', cpc_key(3, 5), false}, {'*', cpc_key(3, 5), true},
    {',', cpc_key(4, 7), false}, {'<', cpc_key(4, 7), true},
    {'.', cpc_key(3, 7), false}, {'>', cpc_key(3, 7), true},
    {'/', cpc_key(3, 6), false}, {'?', cpc_key(3, 6), true},
    {'\\', cpc_key(2, 6), false}, {'`', cpc_key(2, 6), true},
};

// The firmware scans the keyboard once a frame and repeats a key held for
// more than half a second: three frames down, then three up, is seen once.
constexpr unsigned KEY_HOLD_FRAMES = 3;
constexpr unsigned KEY_GAP_FRAMES = 3;

// The first host key the real key map puts on the CPC key.
int host_code_for(uint8_t key) {
    for (unsigned code = 0; code < KEY_TABLE_SIZE; ++code)
        if (key_scancode_map[code] == key) return static_cast<int>(code);
    return -1;
}

struct KeyEvent {
    unsigned long frame;
    int code;   // with 0x80 for a release
};

void schedule_text(std::vector<KeyEvent> &events, unsigned long frame, const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            c = text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        }
        bool shift = false;
        uint8_t key = KEY_NONE;
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            shift = true;
        }
        for (const CharKey &k : char_keys)
            if (k.c == c) {
                key = k.key;
                shift = shift || k.shift;
                break;
            }
        if (key == KEY_NONE) {
            char shown[8];
            std::snprintf(shown, sizeof shown, c >= 32 && c < 127 ? "'%c'" : "0x%02X", static_cast<unsigned char>(c));
            fail(std::string("--type: the CPC keyboard has no key for ") + shown);
        }
        const int code = host_code_for(key);
        const int shift_code = host_code_for(CPC_SHIFT);
        if (code < 0 || shift_code < 0) fail("--type: no host key reaches the CPC key");
        if (shift) events.push_back({frame, shift_code});
        events.push_back({frame, code});
        events.push_back({frame + KEY_HOLD_FRAMES, code | 0x80});
        if (shift) events.push_back({frame + KEY_HOLD_FRAMES, shift_code | 0x80});
        frame += KEY_HOLD_FRAMES + KEY_GAP_FRAMES;
    }
}

// ------------------------------------------------------------------ output

uint8_t scale6(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// The part of the bitmap the CPC Screen window shows for the doubling settings.
// The renderers draw only the CPC colours, which the host palette's fixed
// entries hold.
std::vector<uint8_t> picture_ppm(const uint8_t *bitmap) {
    const unsigned x0 = double_x ? 176 : 88, width = double_x ? 768 : 384;
    const unsigned y0 = double_y ? 70 : 35, height = double_y ? 528 : 264;
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + size_t{width} * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const uint8_t index = bitmap[size_t{y0 + y} * BITMAP_WIDTH + x0 + x];
            const HostRgb c = index < HOST_PALETTE_FIXED ? host_palette[index] : HostRgb{0, 0, 0};
            out.push_back(scale6(c.r));
            out.push_back(scale6(c.g));
            out.push_back(scale6(c.b));
        }
    return out;
}

void put16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t> &v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// 8-bit unsigned PCM: the synthesis's own sample format.
std::vector<uint8_t> wav_file(const std::vector<uint8_t> &samples, uint32_t rate, unsigned channels) {
    std::vector<uint8_t> w;
    auto tag = [&w](const char *t) { w.insert(w.end(), t, t + 4); };
    const uint32_t size = static_cast<uint32_t>(samples.size());
    tag("RIFF");
    put32(w, 36 + size + (size & 1));
    tag("WAVE");
    tag("fmt ");
    put32(w, 16);
    put16(w, 1);
    put16(w, channels);
    put32(w, rate);
    put32(w, rate * channels);
    put16(w, channels);
    put16(w, 8);
    tag("data");
    put32(w, size);
    w.insert(w.end(), samples.begin(), samples.end());
    if (size & 1) w.push_back(0);
    return w;
}

// ------------------------------------------------------------------ options

// The options that choose the machine are the ones the tools share.
struct Settings : tool::MachineFiles {
    unsigned long frames = 50;
    std::vector<KeyEvent> keys;
    std::string shot, ram, wav;
};

using Option = tool::Option<Settings>;

const Option options[] = {
    {"--frames", "N", "frames to run (default 50)",
     [](Settings &s, const std::string &o, const std::string &v) {
         s.frames = static_cast<unsigned long>(parse_number(o, v, 0, 100000000));
     }},
    {"--type", "FRAME:TEXT", "type TEXT from frame FRAME on, the first frame being 0; \\n is Return (repeatable)",
     [](Settings &s, const std::string &o, const std::string &v) {
         const size_t colon = v.find(':');
         if (colon == std::string::npos) fail(o + " wants FRAME:TEXT, not " + quoted(v));
         schedule_text(s.keys, static_cast<unsigned long>(parse_number(o, v.substr(0, colon), 0, 100000000)),
                       v.substr(colon + 1));
     }},
    {"--double-x", nullptr, "wide renderers (the view 768 pixels across)",
     [](Settings &, const std::string &, const std::string &) { double_x = 1; }},
    {"--double-y", nullptr, "two host rows per scan line (the view 528 rows high)",
     [](Settings &, const std::string &, const std::string &) { double_y = 1; }},
    {"--shot", "FILE", "write the visible picture as a binary PPM at the end",
     [](Settings &s, const std::string &, const std::string &v) { s.shot = v; }},
    {"--ram", "FILE", "write the 128 KB of RAM at the end",
     [](Settings &s, const std::string &, const std::string &v) { s.ram = v; }},
    {"--wav", "FILE", "write every sample the sound synthesis made, as a WAV",
     [](Settings &s, const std::string &, const std::string &v) { s.wav = v; }},
};

Settings parse(int argc, char **argv) {
    std::vector<Option> all = tool::machine_options<Settings>();
    all.insert(all.end(), std::begin(options), std::end(options));
    Settings s;
    tool::parse_options(s, argc, argv, "orvix-headless --rom FILE [options]", all);
    if (s.rom.empty()) fail("--rom FILE is required (--help lists the options)");
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    const Settings s = parse(argc, argv);

    // The sound: 22050 Hz mono.
    const uint32_t rate = 22050;
    tool::MachineHost host;
    tool::set_up_machine(s, host, rate);
    const std::vector<uint8_t> &bitmap = host.bitmap;
    std::vector<uint8_t> samples;

    std::vector<KeyEvent> keys = s.keys;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyEvent &a, const KeyEvent &b) { return a.frame < b.frame; });
    size_t next_key = 0;

    const auto started = std::chrono::steady_clock::now();
    for (unsigned long frame = 0; frame < s.frames; ++frame) {
        for (; next_key < keys.size() && keys[next_key].frame == frame; ++next_key)
            key_event_callback(keys[next_key].code);
        const uint8_t *from = sound_buf_write;
        frame_lines = 0;
        z80_execute();
        // A frame writes at most its table's samples, far less than the ring.
        for (const uint8_t *p = from; p != sound_buf_write;) {
            samples.push_back(*p);
            if (++p == sound_buf_end) p = sound_buf_start;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (!s.shot.empty()) write_file(s.shot, picture_ppm(bitmap.data()), "picture");
    if (!s.ram.empty()) write_file(s.ram, std::vector<uint8_t>(cpc_ram, cpc_ram + sizeof cpc_ram), "RAM");
    if (!s.wav.empty()) write_file(s.wav, wav_file(samples, rate, 1), "sound");
    // The machine's time: four T-states a character.
    std::printf("frames %lu tstates %llu seconds %.3f\n", s.frames,
                static_cast<unsigned long long>(4 * video_characters), seconds);
    return 0;
}
