// uPD765 disc controller: command, execution and result phases byte by byte,
// served at once from the disc images in the drive records.
#pragma once

#include <cstdint>

#include "media/disk_image.h"

// Shared with the core's end-of-instruction step, which counts the overrun
// timer down by 4 per instruction and raises the overrun flag at zero.
inline uint8_t fdc_flags;             // bit 0 SK, 1 seek ended, 3 weak read, 4 overrun
inline uint32_t fdc_overrun_timer;    // a multiple of 4; 0 = not running

constexpr uint8_t FDC_FLAG_SKIP = 0x01;
constexpr uint8_t FDC_FLAG_SEEK_END = 0x02;
constexpr uint8_t FDC_FLAG_WEAK_READ = 0x08;
constexpr uint8_t FDC_FLAG_OVERRUN = 0x10;

// Ports: the main status register (IN 0xFB7E), the data register (0xFB7F)
// and the motor (OUT 0xFA7E). The data register drives nothing outside a
// read transfer and the result phase; the read then hands back `a`, the
// Z80's A register at the access.
uint8_t fdc_read_status();
uint8_t fdc_read_data(uint8_t a);
void fdc_write_data(uint8_t value);
void fdc_write_motor(uint8_t value);
void fdc_reset();
// Every controller variable at its power-on value: reset, motor off, weak
// XOR 0, and no drive selected, so the first command selects and loads.
void fdc_power_on();

using FdcHandler = void (*)();

struct FdcCommand {
    uint8_t command;         // MF set where the command has it, never MT; SK removed
    uint8_t length;          // command bytes, the first included
    uint8_t result_length;
    uint8_t to_disc;         // 1: the execution phase takes bytes from the processor
    FdcHandler handler;
};
extern const FdcCommand fdc_command_table[];   // ends with command 0xFF

enum : uint8_t { FDC_PHASE_COMMAND = 0, FDC_PHASE_EXECUTION = 1, FDC_PHASE_RESULT = 2 };

extern uint8_t fdc_phase;
extern uint8_t fdc_cmd[9];            // byte 0 without SK; later bytes stay from longer commands
extern uint32_t fdc_cmd_index, fdc_cmd_length;
extern uint8_t fdc_result[7];
extern uint32_t fdc_res_index, fdc_res_length;
extern uint8_t fdc_to_disc;
extern FdcHandler fdc_handler;
extern uint8_t fdc_st[4];             // ST0-ST3
extern uint8_t fdc_motor;             // bit 0: both drives' motor runs
extern DiskDrive *fdc_drive;          // selected drive; none at power-on

// The loaded track. The current sector record stands for the disc's
// rotational position: searches start there.
extern DiskTrackEntry *fdc_track_entry;
extern DiskTrack *fdc_track;
extern uint32_t fdc_sector_total;
extern uint8_t fdc_sector_index;
extern DiskSectorEntry *fdc_sector;

// The transfer. `fdc_buffer` is the offset of the next byte in the selected
// drive's track buffer, or, for Format Track, in fdc_format_ids.
extern uint64_t fdc_buffer;
extern uint32_t fdc_count;            // bytes left in the current sector
extern uint32_t fdc_sector_size;
extern uint8_t fdc_weak_xor;          // XORed into a weak sector after each complete read
extern uint8_t fdc_format_ids[DISK_MAX_SECTORS * 4];

// Command handlers, run when the command's last byte arrives.
void fdc_cmd_specify();
void fdc_cmd_sense_drive_status();
void fdc_cmd_recalibrate();
void fdc_cmd_sense_interrupt_status();
void fdc_cmd_seek();
void fdc_cmd_read_id();
void fdc_cmd_read_data();        // Read Data and Read Deleted Data
void fdc_cmd_read_track();
void fdc_cmd_write_data();       // Write Data and Write Deleted Data
void fdc_cmd_format_track();
void fdc_cmd_scan_equal();
void fdc_cmd_scan_low_or_equal();
void fdc_cmd_scan_high_or_equal();

void fdc_select_drive();
void fdc_init_status();
void fdc_load_track();
// Looks for the sector whose C, H, R, N (one little-endian word) match,
// from the current record round the track; moves the current record.
bool fdc_find_sector(uint32_t chrn);
