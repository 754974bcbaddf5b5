// Drives the disc controller byte by byte as the firmware does, checking the
// main status register before every byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "hardware/fdc.h"
#include "media/disk_image.h"
#include "tests/media/dsk_builder.h"

using Bytes = std::vector<uint8_t>;

// A Read/Write Data, Read Track or Scan command.
inline Bytes data_command(uint8_t op, uint8_t unit_head, uint8_t c, uint8_t h, uint8_t r, uint8_t n, uint8_t eot,
                          uint8_t dtl = 0xFF) {
    return {op, unit_head, c, h, r, n, eot, 0x2A, dtl};
}

class FdcTest : public ::testing::Test {
protected:
    void SetUp() override {
        fdc_power_on();
        fdc_motor = 1;
        for (DiskDrive *d : {&drive_a, &drive_b}) {
            eject_disk_image(d);
            d->current_track = d->head = d->access_side2 = d->write_protected = 0;
        }
    }

    static void insert(DiskDrive &d, const DskBuilder &image) {
        Bytes bytes = image.build();
        std::FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(load_disk_image_in(f, &d), 0);
        std::fclose(f);
    }

    // Sends a command; before its first byte the controller must be idle,
    // before each further byte busy with an incomplete command.
    static void send(const Bytes &command) {
        for (size_t i = 0; i < command.size(); ++i) {
            ASSERT_EQ(fdc_read_status(), i == 0 ? 0x80 : 0x90) << "before command byte " << i;
            fdc_write_data(command[i]);
        }
    }

    // Reads data bytes while the status shows a transfer from the disc.
    static Bytes read_transfer() {
        Bytes out;
        while (fdc_read_status() == 0xF0 && out.size() < (1u << 22)) out.push_back(fdc_read_data(0x5A));
        return out;
    }

    // Writes data bytes, each offered while the status shows a transfer to the disc.
    static void write_transfer(const Bytes &data) {
        for (size_t i = 0; i < data.size(); ++i) {
            ASSERT_EQ(fdc_read_status(), 0xB0) << "before data byte " << i;
            fdc_write_data(data[i]);
        }
    }

    // Reads the result bytes; afterwards the controller is idle again.
    static Bytes results() {
        Bytes out;
        while (fdc_read_status() == 0xD0 && out.size() < 8) out.push_back(fdc_read_data(0x5A));
        EXPECT_EQ(fdc_read_status(), 0x80) << "after the result";
        return out;
    }

    static Bytes read_command(const Bytes &command, Bytes *data = nullptr) {
        send(command);
        Bytes d = read_transfer();
        if (data) *data = d;
        return results();
    }

    // The core's end-of-instruction step, `n` times.
    static void run_instructions(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            if (fdc_overrun_timer != 0) {
                fdc_overrun_timer -= 4;
                if (fdc_overrun_timer == 0) fdc_flags |= FDC_FLAG_OVERRUN;
            }
    }
};

// 40 single-sided tracks of nine 512-byte sectors C1-C9 (C = track, H = 0).
inline DskBuilder nine_sector_disc(unsigned tracks = 40, unsigned sides = 1) {
    return DskBuilder::uniform(false, tracks, sides, 9, 2);
}

// The bytes a sector of a builder image holds.
inline Bytes image_sector(const DskBuilder &b, size_t entry, size_t k) { return b.sector_bytes(entry, k); }
