#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/z80.h"
#include "hardware/gate_array.h"
#include "hardware/settings.h"
#include "media/media.h"
#include "media/snapshot_file.h"
#include "scratch_dir.h"
#include "sna_builder.h"
#include "tests/support/files.h"
#include "tests/support/machine.h"

namespace {

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + seed + (i >> 10));
    return b;
}

// A CPC 464 whose RAM, registers and system ROM are known, and a ROM
// directory that holds the 664's and the 6128's ROMs.
class LoadSnapshot : public ::testing::Test {
protected:
    ScratchDir dir;
    Bytes rom464 = pattern(32768, 0x46), rom664 = pattern(32768, 0x66), rom6128 = pattern(32768, 0x61);

    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        power_on_machine();
        rom_path = dir.path;
        ASSERT_TRUE(write_file(dir.at("cpc664.rom"), rom664));
        ASSERT_TRUE(write_file(dir.at("cpc6128.rom"), rom6128));
        cpc_model = 0;
        std::memcpy(system_rom, rom464.data(), rom464.size());
        std::memset(cpc_ram, 0xAA, sizeof cpc_ram);
        z80_regs.pc = 0x1234;
    }

    int load(const SnaBuilder &b, const char *name = "test.sna") {
        EXPECT_TRUE(b.write(dir.at(name)));
        return load_snapshot(dir.at(name).c_str());
    }
    int load_bytes(const Bytes &bytes) {
        EXPECT_TRUE(write_file(dir.at("raw.sna"), bytes));
        return load_snapshot(dir.at("raw.sna").c_str());
    }

    // What a failed load must leave: no reset, nothing applied, the model
    // and its ROM as they were.
    void expect_untouched() const {
        for (size_t i = 0; i < sizeof cpc_ram; ++i) ASSERT_EQ(cpc_ram[i], 0xAA) << i;
        EXPECT_EQ(z80_regs.pc, 0x1234u);
        EXPECT_EQ(cpc_model, 0);
        EXPECT_EQ(std::memcmp(system_rom, rom464.data(), rom464.size()), 0);
    }
    bool rom_is(const Bytes &rom) const { return std::memcmp(system_rom, rom.data(), rom.size()) == 0; }
};

SnaBuilder snapshot(unsigned kb, uint8_t version, uint8_t model) {
    SnaBuilder b(kb);
    b.header.version = version;
    b.header.model = model;
    SnaBuilder::put(b.header.pc, 0x4321);
    b.header.rom_config = 0x8D;
    b.ram = pattern(size_t{kb} * 1024, 0x5E);
    return b;
}

TEST_F(LoadSnapshot, LoadsTheRamAndAppliesTheHeader) {
    for (unsigned kb : {64u, 128u}) {
        SCOPED_TRACE(kb);
        std::memset(cpc_ram, 0xAA, sizeof cpc_ram);
        const SnaBuilder b = snapshot(kb, 3, 0);
        ASSERT_EQ(load(b), 0);
        EXPECT_EQ(std::memcmp(cpc_ram, b.ram.data(), b.ram.size()), 0);
        // A 64 KB snapshot leaves the second 64 KB as the reset left it.
        for (size_t i = b.ram.size(); i < sizeof cpc_ram; ++i) ASSERT_EQ(cpc_ram[i], 0) << i;
        EXPECT_EQ(z80_regs.pc, 0x4321u);
        EXPECT_EQ(ga_rom_config, 0x8D);
        EXPECT_EQ(std::memcmp(work_buffer, &b.header, sizeof b.header), 0) << "the header stays in the work buffer";
        EXPECT_EQ(media_file, nullptr);
    }
}

TEST_F(LoadSnapshot, HeaderChecks) {
    struct {
        const char *signature;
        unsigned kb;
        int code;
    } const cases[] = {
        {"MV - SNA", 64, 0},
        {"mv - sna", 128, 0},
        {"Mv - SnA", 64, 0},
        {"MV - SNB", 64, ERR_SNA_INVALID},
        {"MV -SNA ", 64, ERR_SNA_INVALID},
        {"MV - SNA", 96, ERR_SNA_MEMORY},
        {"MV - SNA", 0, ERR_SNA_MEMORY},
        {"MV - SNA", 0xFFFF, ERR_SNA_MEMORY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.signature) + " " + std::to_string(c.kb));
        SetUp();
        SnaBuilder b = snapshot(64, 3, 0);
        std::memcpy(b.header.signature, c.signature, 8);
        SnaBuilder::put(b.header.memory_kb, c.kb);
        b.ram.resize(c.kb == 128 ? 131072 : 65536);
        EXPECT_EQ(load(b), c.code);
        if (c.code != 0) expect_untouched();
    }
}

TEST_F(LoadSnapshot, ModelSwitch) {
    struct {
        uint8_t version, model;
        int32_t model_after;
    } const cases[] = {
        {1, 1, 0},      // version 1 carries no model
        {2, 1, 1},
        {3, 2, 2},
        {0x80, 1, 0},   // the version is signed: no model either
        {3, 3, 0},      // no such model: the current one runs on
        {3, 0, 0},      // the current model: no ROM read
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.model));
        SetUp();
        ASSERT_EQ(load(snapshot(64, c.version, c.model)), 0);
        EXPECT_EQ(cpc_model, c.model_after);
        EXPECT_TRUE(rom_is(c.model_after == 1 ? rom664 : c.model_after == 2 ? rom6128 : rom464));
        EXPECT_EQ(z80_regs.pc, 0x4321u);
    }

    // A snapshot of the model already running opens no ROM: with the file
    // gone it still loads.
    SetUp();
    cpc_model = 2;
    std::remove(dir.at("cpc6128.rom").c_str());
    EXPECT_EQ(load(snapshot(64, 3, 2)), 0);
    EXPECT_TRUE(rom_is(rom464));

    // The path is the ROM directory and the name, with or without a
    // trailing separator.
    SetUp();
    rom_path = dir.path + "/";
    EXPECT_EQ(load(snapshot(64, 2, 1)), 0);
    EXPECT_EQ(cpc_model, 1);
}

TEST_F(LoadSnapshot, MissingOrShortRomChangesNothing) {
    const std::string rom = dir.at("cpc664.rom");
    struct {
        const char *what;
        Bytes contents;   // empty: no file
    } const cases[] = {{"missing", {}}, {"16 KB", pattern(16384, 1)}, {"32 KB less one", pattern(32767, 2)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::remove(rom.c_str());
        if (!c.contents.empty()) {
            ASSERT_TRUE(write_file(rom, c.contents));
        }
        EXPECT_EQ(load(snapshot(64, 2, 1)), ERR_SNA_ROM_MISSING);
        expect_untouched();
    }
    // A directory in place of the ROM file.
    SetUp();
    std::remove(rom.c_str());
    ASSERT_EQ(::mkdir(rom.c_str(), 0700), 0);
    EXPECT_EQ(load(snapshot(64, 2, 1)), ERR_SNA_ROM_MISSING);
    expect_untouched();
    // A ROM longer than 32 KB gives its first 32 KB.
    ::rmdir(rom.c_str());
    SetUp();
    Bytes longer = rom664;
    longer.resize(40000, 0xEE);
    ASSERT_TRUE(write_file(rom, longer));
    EXPECT_EQ(load(snapshot(64, 2, 1)), 0);
    EXPECT_TRUE(rom_is(rom664));
}

// A file must hold its whole header and all the RAM it declares; anything
// shorter is refused before the machine is touched, also when an earlier
// header is still in the work buffer.
TEST_F(LoadSnapshot, TruncatedFilesAreRefused) {
    const SnaBuilder good = snapshot(64, 2, 1);
    const Bytes whole = good.build();
    ASSERT_EQ(load(good), 0);   // leaves a valid header in the work buffer
    for (size_t size : {size_t{0}, size_t{100}, size_t{255}, size_t{256}, whole.size() - 1024, whole.size() - 1}) {
        SCOPED_TRACE(size);
        SetUp();
        EXPECT_EQ(load_bytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(size))), ERR_SNA_INVALID);
        expect_untouched();
    }
    // A 128 KB snapshot cut after 64 KB.
    SetUp();
    const Bytes big = snapshot(128, 3, 0).build();
    EXPECT_EQ(load_bytes(Bytes(big.begin(), big.begin() + 256 + 65536)), ERR_SNA_INVALID);
    expect_untouched();
    // Bytes beyond the RAM are not read.
    SetUp();
    Bytes longer = whole;
    longer.resize(whole.size() + 5000, 0x77);
    EXPECT_EQ(load_bytes(longer), 0);
}

TEST_F(LoadSnapshot, FilesThatCannotBeOpened) {
    EXPECT_EQ(load_snapshot(dir.at("absent.sna").c_str()), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(load_snapshot(dir.path.c_str()), ERR_FILE_NOT_FOUND);
    ASSERT_EQ(::mkfifo(dir.at("fifo.sna").c_str(), 0600), 0);
    EXPECT_EQ(load_snapshot(dir.at("fifo.sna").c_str()), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(load_snapshot("/dev/zero"), ERR_FILE_NOT_FOUND);
    expect_untouched();
    EXPECT_EQ(media_file, nullptr);
}

TEST_F(LoadSnapshot, Messages) {
    EXPECT_STREQ(snapshot_error_text(ERR_FILE_NOT_FOUND), "The selected file could not be found!");
    EXPECT_STREQ(snapshot_error_text(ERR_SNA_INVALID),
                 "The selected file is either corrupt or not a valid CPC snapshot!");
    EXPECT_STREQ(snapshot_error_text(ERR_SNA_MEMORY), "The selected snapshot uses an invalid memory size!");
    EXPECT_STREQ(snapshot_error_text(ERR_SNA_ROM_MISSING),
                 "The selected snapshot uses a CPC model for which the ROM file is missing!");
    EXPECT_EQ(snapshot_error_text(0), nullptr);
    EXPECT_EQ(snapshot_error_text(2), nullptr);
}

}  // namespace
