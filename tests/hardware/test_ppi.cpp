// The PPI's latches and the AY bus cycles, driven in the order the firmware
// drives them.
#include <gtest/gtest.h>

#include "hardware/keyboard.h"
#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/video.h"

namespace {

class Ppi : public ::testing::Test {
protected:
    void SetUp() override {
        ppi_power_on();
        psg_power_on();
        keyboard_release_all();
        crtc_flags = 0;
    }
    void TearDown() override {
        keyboard_release_all();
        crtc_flags = 0;
    }

    // The firmware's register write: select through a latch cycle, then
    // write, each followed by an inactive bus.
    static void firmware_write(uint8_t reg, uint8_t value) {
        ppi_write_port_a(reg);
        ppi_write_port_c(0xC0);
        ppi_write_port_c(0x00);
        ppi_write_port_a(value);
        ppi_write_port_c(0x80);
        ppi_write_port_c(0x00);
    }

    // The firmware's keyboard scan of one row: select R14, turn port A into
    // an input, put the row and the read function on port C, read port A.
    static uint8_t firmware_scan(uint8_t row) {
        ppi_write_port_a(14);
        ppi_write_port_c(0xC0);
        ppi_write_port_c(0x00);
        ppi_write_control(0x92);
        ppi_write_port_c(static_cast<uint8_t>(0x40 | row));
        uint8_t v = ppi_read_port_a();
        ppi_write_control(0x82);
        return v;
    }
};

TEST_F(Ppi, FirmwareWriteStoresTheRegisterAndRecomputes) {
    firmware_write(7, 0x38);
    EXPECT_EQ(psg_regs[7], 0x38);
    EXPECT_EQ(psg_mixer, 0x38u);
    firmware_write(8, 0x0F);
    EXPECT_EQ(tone_a.amplitude, 80);
    firmware_write(15, 0xAB);   // stored, no handler
    EXPECT_EQ(psg_regs[15], 0xAB);
    EXPECT_EQ(psg_select, 15);
    EXPECT_EQ(psg_control, 0x00);
}

// Each register's write reaches its own handler, and only that one.
TEST_F(Ppi, EveryRegisterWriteRunsItsHandler) {
    psg_step = psg_step_for_rate(22050);
    struct Case {
        uint8_t reg, value;
        bool (*changed)();
    } cases[] = {
        {0, 100, [] { return tone_a.half_period == 17 && tone_b.half_period == 0 && tone_c.half_period == 0; }},
        {1, 1, [] { return tone_a.half_period == 45 && tone_b.half_period == 0; }},
        {2, 100, [] { return tone_b.half_period == 17 && tone_a.half_period == 0 && tone_c.half_period == 0; }},
        {3, 1, [] { return tone_b.half_period == 45 && tone_c.half_period == 0; }},
        {4, 100, [] { return tone_c.half_period == 17 && tone_a.half_period == 0 && tone_b.half_period == 0; }},
        {5, 1, [] { return tone_c.half_period == 45 && tone_a.half_period == 0; }},
        {6, 31, [] { return noise_period == 5 && tone_a.half_period == 0; }},
        {7, 0x38, [] { return psg_mixer == 0x38; }},
        {8, 15, [] { return tone_a.amplitude == 80 && tone_b.amplitude == 0 && tone_c.amplitude == 0; }},
        {9, 15, [] { return tone_b.amplitude == 80 && tone_a.amplitude == 0 && tone_c.amplitude == 0; }},
        {10, 15, [] { return tone_c.amplitude == 80 && tone_a.amplitude == 0 && tone_b.amplitude == 0; }},
        {11, 0x10, [] { return env_period == 5 && env_hold == 1; }},
        {12, 1, [] { return env_period == 90 && env_hold == 1; }},
        {13, 8, [] { return env_shape == 8 && env_hold == 0 && env_period == 0; }},
    };
    for (const Case &c : cases) {
        psg_power_on();
        firmware_write(c.reg, c.value);
        EXPECT_EQ(psg_regs[c.reg], c.value) << "R" << int(c.reg);
        EXPECT_TRUE(c.changed()) << "R" << int(c.reg);
    }
}

TEST_F(Ppi, KeyboardScanReadsTheSelectedRow) {
    keyboard_press(8, 5);   // A
    keyboard_press(0, 0);   // cursor up
    EXPECT_EQ(firmware_scan(8), 0xDF);
    EXPECT_EQ(firmware_scan(0), 0xFE);
    EXPECT_EQ(firmware_scan(5), 0xFF);
    EXPECT_EQ(firmware_scan(12), 0xFF);
    EXPECT_EQ(keyboard_row, 0x4C);
    // Only the low nibble selects the row; bits 4-5 of port C drive other lines.
    ppi_write_control(0x92);
    ppi_write_port_c(0x78);
    EXPECT_EQ(ppi_read_port_a(), 0xDF);
}

TEST_F(Ppi, RegisterFourteenFollowsTheIoDirection) {
    keyboard_press(8, 5);
    firmware_write(14, 0x5A);   // dropped: the I/O port is an input
    EXPECT_EQ(psg_regs[14], 0x00);
    EXPECT_EQ(firmware_scan(8), 0xDF);

    firmware_write(7, 0x40);    // I/O port an output
    firmware_write(14, 0x5A);
    EXPECT_EQ(psg_regs[14], 0x5A);
    EXPECT_EQ(firmware_scan(8), 0x5A);
}

TEST_F(Ppi, PortAInputReadsByBusFunctionAndSelect) {
    firmware_write(3, 0x1F);
    ppi_write_control(0x92);   // A input; latches cleared
    ppi_write_port_a(0x77);    // latch only, no bus cycle
    EXPECT_EQ(psg_select, 3);
    struct Case {
        uint8_t port_c;
        uint8_t select;
        uint8_t want;
    } cases[] = {
        {0x40, 3, 0x1F},    // read: the whole register
        {0x00, 3, 0x1F},    // inactive reads the same
        {0x80, 3, 0x77},    // write function: the latch
        {0xC0, 3, 0x77},    // latch function: the latch
        {0x40, 16, 0x77},   // no such register: the latch
        {0x40, 0xFF, 0x77},
    };
    for (const Case &c : cases) {
        psg_control = c.port_c;
        psg_select = c.select;
        EXPECT_EQ(ppi_read_port_a(), c.want) << "port C " << int(c.port_c) << " select " << int(c.select);
    }
    ppi_write_control(0x82);   // A output
    ppi_write_port_a(0x42);
    EXPECT_EQ(ppi_read_port_a(), 0x42);
}

TEST_F(Ppi, SelectAboveFifteenWritesNothing) {
    firmware_write(7, 0x40);   // even R14 would take a write now
    firmware_write(16, 0x99);
    EXPECT_EQ(psg_select, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(psg_regs[i], i == 7 ? 0x40 : 0) << "R" << i;
    ppi_write_control(0x92);
    ppi_write_port_a(0x5D);
    ppi_write_port_c(0x40);
    EXPECT_EQ(ppi_read_port_a(), 0x5D);
}

TEST_F(Ppi, PortCBitSetDrivesTheBus) {
    ppi_write_port_a(13);
    ppi_write_control(0x0F);   // port C bit 7 set: 0x80 = write ... to the latched select
    EXPECT_EQ(ppi_port_c, 0x80);
    EXPECT_EQ(psg_control, 0x80);
    EXPECT_EQ(psg_regs[0], 13);   // select 0 after power-on
    ppi_write_control(0x0D);   // bit 6 set: 0xC0 latch
    EXPECT_EQ(psg_select, 13);
    ppi_write_control(0x0E);   // bit 7 clear: 0x40 read, nothing written
    ppi_write_control(0x0C);   // bit 6 clear
    EXPECT_EQ(ppi_port_c, 0x00);
    ppi_write_port_a(0x0E);    // R13 = shape 14 through the bit form
    ppi_write_control(0x0F);
    EXPECT_EQ(psg_regs[13], 0x0E);
    EXPECT_EQ(env_shape, 14);
    ppi_write_control(0x0B);   // bit 5 set: bus function unchanged (write), another cycle
    EXPECT_EQ(ppi_port_c, 0xA0);
    EXPECT_EQ(psg_control, 0xA0);
}

TEST_F(Ppi, ModeSetClearsLatchesOnly) {
    ppi_write_port_a(0x11);
    ppi_write_port_b(0x22);
    ppi_write_port_c(0x48);
    ppi_write_control(0x82);
    EXPECT_EQ(ppi_control, 0x82);
    EXPECT_EQ(ppi_port_a, 0);
    EXPECT_EQ(ppi_port_b, 0);
    EXPECT_EQ(ppi_port_c, 0);
    EXPECT_EQ(keyboard_row, 0x48);
    EXPECT_EQ(psg_control, 0x48);
}

TEST_F(Ppi, PortAWriteWhileInputRunsNoCycle) {
    ppi_write_port_c(0x80);    // write function pending
    ppi_write_control(0x92);   // A input
    ppi_write_port_a(0x3C);
    EXPECT_EQ(ppi_port_a, 0x3C);
    EXPECT_EQ(psg_regs[0], 0);
}

TEST_F(Ppi, PortBReadsVsyncWhenInput) {
    ppi_write_control(0x82);
    EXPECT_EQ(ppi_read_port_b(), 0x1E);
    crtc_flags = CRTC_VSYNC | 0x7E;   // other timing flags do not show
    EXPECT_EQ(ppi_read_port_b(), 0x1F);
    distributor_id = 2;
    EXPECT_EQ(ppi_read_port_b(), 0x15);
    ppi_write_control(0x80);
    ppi_write_port_b(0xC3);
    EXPECT_EQ(ppi_read_port_b(), 0xC3);
}

TEST_F(Ppi, PortCReadByDirectionOfItsHalves) {
    struct Case {
        uint8_t control, port_c, want;
    } cases[] = {
        {0x80, 0xC5, 0xC5},   // both outputs
        {0x81, 0xC5, 0xCF},   // low half input
        {0x88, 0xC5, 0xA5},   // high half input: 0xC0 reads as 0x80, bit 5 set
        {0x88, 0x45, 0x65},
        {0x89, 0xC5, 0xAF},   // both inputs
        {0x89, 0x15, 0x2F},
    };
    for (const Case &c : cases) {
        ppi_write_control(c.control);
        ppi_write_port_c(c.port_c);
        EXPECT_EQ(ppi_read_port_c(), c.want) << "control " << int(c.control) << " C " << int(c.port_c);
    }
    // With both halves inputs a port C write is latched and goes nowhere.
    ppi_write_control(0x89);
    keyboard_row = 3;
    psg_control = 0;
    ppi_write_port_c(0xC7);
    EXPECT_EQ(keyboard_row, 3);
    EXPECT_EQ(psg_control, 0);
}

}  // namespace
