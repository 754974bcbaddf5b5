// The configuration file's reader and writer on any bytes as orvix.cfg: the
// keys the program reads are read, the [file] keys it saves are set (to what
// was read, to nothing, or to other bytes, as the input's first byte
// chooses), and the saved bytes read again. It fails on a crash, on a value
// read back otherwise than it was set or than it was before, on a line the
// program does not own that changed, and on a second save that changes
// anything.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/config_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using Key = std::pair<std::string, std::string>;

const std::vector<std::string> &saved_keys() {
    static const std::vector<std::string> keys = {"path_rom",  "path_snap",  "path_driveA", "path_driveB",
                                                  "path_temp", "path_sdump", "drvA_file",   "drvB_file",
                                                  "fs_entries", "fs_x",      "fs_y"};
    return keys;
}

const std::vector<Key> &read_keys() {
    static const std::vector<Key> keys = [] {
        std::vector<Key> k;
        for (const std::string &key : saved_keys()) k.emplace_back("file", key);
        k.emplace_back("file", "fs_width");
        for (const char *key : {"CPC_model", "speed", "joy_type", "joy_config"}) k.emplace_back("general", key);
        for (const char *key : {"gfx_driver", "res_x", "res_y", "50hz_refresh", "double_x", "double_y"})
            k.emplace_back("video", key);
        for (const char *key : {"sound_driver", "emulate_AY", "playback_rate", "stereo"}) k.emplace_back("sound", key);
        for (int n = 2; n <= 15; ++n) k.emplace_back("expansion", (n < 10 ? "rom_0" : "rom_") + std::to_string(n));
        k.emplace_back("sound", "digi_card");
        return k;
    }();
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in(reinterpret_cast<const char *>(data), size);
    const ConfigText before(in);
    FUZZ_CHECK(before.bytes() == in);

    std::vector<std::optional<std::string>> values;
    for (const Key &k : read_keys()) {
        values.push_back(before.get(k.first, k.second));
        int32_t number;
        if (values.back()) (void)parse_config_int(*values.back(), number);
    }

    // Each key the expansion ROMs are looked for among is one get() finds.
    for (const std::string &name : before.keys("expansion")) FUZZ_CHECK(before.get("expansion", name).has_value());

    // The save: each key keeps what was read, is emptied, or takes new bytes.
    ConfigText saved(in);
    const unsigned choice = size ? data[0] : 0;
    std::vector<std::optional<std::string>> wanted(values.size());
    for (size_t i = 0; i < saved_keys().size(); ++i) {
        const unsigned mode = (choice >> (i % 4 * 2)) & 3;
        std::string value = mode == 0 && values[i] ? *values[i]
                            : mode == 1            ? std::string()
                            : mode == 2            ? "/d\xC3\xA9j\xC3\xA0/" + std::to_string(i) + "\xFF"
                                                   : std::to_string(-int(i));
        FUZZ_CHECK(saved.set("file", saved_keys()[i], value));   // a value read is one that can be written
        wanted[i] = value;
    }
    const std::string out = saved.bytes();

    // The program's lines are where it reads them; every other line is as it was.
    std::set<long> owners;
    for (size_t i = 0; i < saved_keys().size(); ++i)
        if (wanted[i]) owners.insert(saved.find("file", saved_keys()[i]));
    const std::vector<ConfigText::Line> &old_lines = before.lines();
    const std::vector<ConfigText::Line> &new_lines = saved.lines();
    long next = 0;
    for (size_t i = 0; i < new_lines.size(); ++i) {
        const ConfigText::Line &l = new_lines[i];
        if (l.origin < 0) {
            FUZZ_CHECK(owners.count(long(i)) || l.text == "[file]");
            continue;
        }
        FUZZ_CHECK(l.origin == next);
        const ConfigText::Line &was = old_lines[size_t(next++)];
        if (l.rewritten)
            FUZZ_CHECK(owners.count(long(i)));
        else
            FUZZ_CHECK(l.text == was.text);
        FUZZ_CHECK(l.end == was.end || (was.end.empty() && size_t(l.origin) + 1 == old_lines.size()));
    }
    FUZZ_CHECK(size_t(next) == old_lines.size());

    // Read again: the values set, and every other as before.
    const ConfigText after(out);
    FUZZ_CHECK(after.lines().size() == new_lines.size());
    for (size_t i = 0; i < read_keys().size(); ++i) {
        const std::optional<std::string> now = after.get(read_keys()[i].first, read_keys()[i].second);
        FUZZ_CHECK(now == (i < saved_keys().size() && wanted[i] ? wanted[i] : values[i]));
    }

    // A second save of the same values changes nothing.
    ConfigText again(out);
    for (size_t i = 0; i < saved_keys().size(); ++i)
        if (wanted[i]) FUZZ_CHECK(again.set("file", saved_keys()[i], *wanted[i]));
    FUZZ_CHECK(again.bytes() == out);
    return 0;
}
