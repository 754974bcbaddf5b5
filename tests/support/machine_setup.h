// What the development tools (orvix-headless, orvix-debug) share: their way
// of failing (a message on stderr, status 2), their option parsing, the
// options that choose the machine (system ROM, model, expansion ROMs, disk
// images, snapshot) and the machine's set-up from them.
#pragma once

#include <errno.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hardware/gate_array.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "media/disk_image.h"
#include "media/media.h"
#include "media/snapshot_file.h"
#include "tests/support/machine.h"

namespace tool {

// "<program>: message" on stderr, status 2.
[[noreturn]] inline void fail(const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    std::exit(2);
}

inline std::string quoted(const std::string &s) { return "'" + s + "'"; }

// Fails when `path` names something that is there but is not a regular
// file. Only a look at its name: a FIFO is not opened (which could wait for
// a writer for ever), nor a device read (/dev/zero has no end). False when
// nothing is there, with errno set.
inline bool refuse_irregular_file(const std::string &path, const char *what, struct stat &st) {
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) fail(std::string(what) + " " + quoted(path) + " is not a regular file");
    return true;
}
inline void refuse_irregular_file(const std::string &path, const char *what) {
    struct stat st;
    refuse_irregular_file(path, what, st);
}

// At most `limit` bytes from the start of the regular file at `path`, all a
// caller can use of it; `size` is set to the whole file's.
inline std::vector<uint8_t> read_file(const std::string &path, const char *what, size_t limit,
                                      uint64_t *size = nullptr) {
    struct stat st;
    if (!refuse_irregular_file(path, what, st))
        fail("cannot read " + std::string(what) + " " + quoted(path) + ": " + std::strerror(errno));
    if (size) *size = uint64_t(st.st_size);
    // Opened as the loaders open files: should the name have been replaced
    // by a FIFO since, that is refused too, without waiting.
    std::FILE *f = media_open_regular(path.c_str());
    if (!f) fail("cannot read " + std::string(what) + " " + quoted(path));
    std::vector<uint8_t> data(limit);
    const size_t n = std::fread(data.data(), 1, limit, f);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) fail("cannot read " + std::string(what) + " " + quoted(path));
    data.resize(n);
    return data;
}

inline void write_file(const std::string &path, const std::vector<uint8_t> &data, const char *what) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write " + std::string(what) + " " + quoted(path) + ": " + std::strerror(errno));
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0 || !ok) fail("cannot write " + std::string(what) + " " + quoted(path));
}

inline long parse_number(const std::string &option, const std::string &text, long lo, long hi, int base = 10) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < lo || v > hi) {
        const auto shown = [base](long n) {
            char s[24];
            std::snprintf(s, sizeof s, base == 16 ? "%lX" : "%ld", n);
            return std::string(s);
        };
        fail(option + " wants " + (base == 16 ? "a hexadecimal number" : "a number") + " from " + shown(lo) + " to " +
             shown(hi) + ", not " + quoted(text));
    }
    return v;
}

// ------------------------------------------------------------------ options

// An option of a tool whose settings are S: `--name VALUE`, `--name=VALUE`,
// or `--name` alone when `value` is null.
template <class S> struct Option {
    const char *name;
    const char *value;   // shown in the usage; null for a flag
    const char *help;
    void (*apply)(S &, const std::string &option, const std::string &value);
};

template <class S> void usage(std::FILE *to, const char *synopsis, const std::vector<Option<S>> &options) {
    std::fprintf(to, "usage: %s\n", synopsis);
    for (const Option<S> &o : options) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::fprintf(to, "  %-20s %s\n", left.c_str(), o.help);
    }
}

// Applies the command line to `s`; --help prints the usage and exits.
template <class S>
void parse_options(S &s, int argc, char **argv, const char *synopsis, const std::vector<Option<S>> &options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout, synopsis, options);
            std::exit(0);
        }
        std::string value;
        bool inline_value = false;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inline_value = true;
        }
        const Option<S> *opt = nullptr;
        for (const Option<S> &o : options)
            if (arg == o.name) opt = &o;
        if (!opt) fail("unknown option " + quoted(arg) + " (--help lists them)");
        if (opt->value && !inline_value) {
            if (i + 1 >= argc) fail(arg + " wants " + opt->value);
            value = argv[++i];
        } else if (!opt->value && inline_value) {
            fail(arg + " takes no value");
        }
        opt->apply(s, arg, value);
    }
}

// ------------------------------------------------------------------ machine

// The files and the model the machine options name.
struct MachineFiles {
    std::string rom;
    int32_t model = 2;
    std::vector<std::pair<unsigned, std::string>> upper;
    std::string disk_a, disk_b;
    std::string sna;
};

// The machine options, for settings S derived from MachineFiles.
template <class S> std::vector<Option<S>> machine_options() {
    return {
        {"--rom", "FILE", "the 32 KB system ROM", [](S &s, const std::string &, const std::string &v) { s.rom = v; }},
        {"--model", "0|1|2", "CPC 464, 664 or 6128 (default 2)",
         [](S &s, const std::string &o, const std::string &v) {
             s.model = static_cast<int32_t>(parse_number(o, v, 0, 2));
         }},
        {"--upper", "N=FILE", "a 16 KB expansion ROM in upper ROM slot N (repeatable)",
         [](S &s, const std::string &o, const std::string &v) {
             const size_t eq = v.find('=');
             if (eq == std::string::npos || eq + 1 == v.size()) fail(o + " wants N=FILE, not " + quoted(v));
             s.upper.emplace_back(static_cast<unsigned>(parse_number(o, v.substr(0, eq), 0, 255)), v.substr(eq + 1));
         }},
        {"--disk-a", "FILE", "a DSK or EXTENDED DSK image in drive A",
         [](S &s, const std::string &, const std::string &v) { s.disk_a = v; }},
        {"--disk-b", "FILE", "a DSK or EXTENDED DSK image in drive B",
         [](S &s, const std::string &, const std::string &v) { s.disk_b = v; }},
        {"--sna", "FILE", "a snapshot loaded before the first frame; another model's ROM is taken from --rom's folder",
         [](S &s, const std::string &, const std::string &v) { s.sna = v; }},
    };
}

// What the machine is given to draw into, kept for as long as it runs.
struct MachineHost {
    // The emulator's 1024 x 1248 bitmap, drawn into its first 624 rows.
    std::vector<uint8_t> bitmap;
    std::vector<std::unique_ptr<uint8_t[]>> expansion_roms;
};

// The machine at its power-on values with the files loaded (the system ROM
// only when one is named), drawing into the host's bitmap for the doubling
// settings, with sound at `rate` Hz mono.
inline void set_up_machine(const MachineFiles &files, MachineHost &host, uint32_t rate) {
    cpc_model = files.model;
    if (!files.rom.empty()) {
        const std::vector<uint8_t> rom = read_file(files.rom, "system ROM", sizeof system_rom);
        if (rom.size() < sizeof system_rom)
            fail("system ROM " + quoted(files.rom) + " holds " + std::to_string(rom.size()) + " bytes, not " +
                 std::to_string(sizeof system_rom));
        std::memcpy(system_rom, rom.data(), sizeof system_rom);
    }
    for (const auto &[path, drive, name] :
         {std::tuple{files.disk_a, &drive_a, "A"}, std::tuple{files.disk_b, &drive_b, "B"}}) {
        if (path.empty()) continue;
        refuse_irregular_file(path, "disk image");
        const int code = load_disk_image(path.c_str(), drive);
        if (code != 0) {
            const char *text = disk_image_error_text(code);
            fail("disk image " + quoted(path) + " for drive " + name + ": " +
                 (text ? text : "error " + std::to_string(code)));
        }
    }
    for (const auto &[slot, path] : files.upper) {
        const std::vector<uint8_t> data = read_file(path, "expansion ROM", CPC_BLOCK_SIZE);
        if (data.size() < CPC_BLOCK_SIZE)
            fail("expansion ROM " + quoted(path) + " holds " + std::to_string(data.size()) + " bytes, not " +
                 std::to_string(CPC_BLOCK_SIZE));
        host.expansion_roms.emplace_back(new uint8_t[CPC_BLOCK_SIZE]);
        std::memcpy(host.expansion_roms.back().get(), data.data(), CPC_BLOCK_SIZE);
        rom_slots[slot] = host.expansion_roms.back().get();
    }

    host.bitmap.assign(size_t{BITMAP_WIDTH} * BITMAP_HEIGHT, 0);
    renderers_attach_bitmap(host.bitmap.data(), double_x, double_y);
    stereo = 0;
    attach_sound(rate);

    // Last, over the machine as set up, as the emulator loads one between
    // frames: the sound's rate must be known when the AY's registers are
    // restored.
    if (!files.sna.empty()) {
        const size_t slash = files.rom.rfind('/');
        rom_path = slash == std::string::npos ? "." : files.rom.substr(0, slash + 1);
        refuse_irregular_file(files.sna, "snapshot");
        const int code = load_snapshot(files.sna.c_str());
        if (code != 0) {
            const char *text = snapshot_error_text(code);
            fail("snapshot " + quoted(files.sna) + ": " + (text ? text : "error " + std::to_string(code)));
        }
    }
}

}  // namespace tool
