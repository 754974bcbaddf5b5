/*
 * Emulates the floppy disc controller as a state machine driven by the processor's accesses.
 * Command bytes collect in fdc_cmd, the last one starts the handler found in fdc_command_table,
 * and the outcome is read back from fdc_result. Transfers advance one byte per data access, and
 * the last byte of a sector decides between the next sector and the result phase. fdc_cmd also
 * serves as working state: its sector number moves on during a transfer, so the result shows where
 * it stopped. The selected drive, track and sector persist between commands, and
 * start_data_command reloads them when they are out of date.
 */
#include "hardware/fdc.h"

#include <algorithm>
#include <cstring>
#include <new>

uint8_t fdc_phase;
uint8_t fdc_cmd[9];
uint32_t fdc_cmd_index, fdc_cmd_length;
uint8_t fdc_result[7];
uint32_t fdc_res_index, fdc_res_length;
uint8_t fdc_to_disc;
FdcHandler fdc_handler;
uint8_t fdc_st[4];
uint8_t fdc_motor;
DiskDrive *fdc_drive;

DiskTrackEntry *fdc_track_entry;
DiskTrack *fdc_track;
uint32_t fdc_sector_total;
uint8_t fdc_sector_index;
DiskSectorEntry *fdc_sector;

// An offset into the drive's track_data during sector transfers, but an index into fdc_format_ids
// while a format command takes its IDs.
uint64_t fdc_buffer;
// Bytes still to come for the current sector, or for the ID list of a format.
uint32_t fdc_count;
uint32_t fdc_sector_size;
uint8_t fdc_weak_xor;
uint8_t fdc_format_ids[DISK_MAX_SECTORS * 4];

// The columns are the command code without its 0x20 bit, the command length, the result length,
// whether data goes to the disc, and the handler. The 0xFF row ends the search and must stay last.
const FdcCommand fdc_command_table[] = {
    {0x03, 3, 0, 0, fdc_cmd_specify},
    {0x04, 2, 1, 0, fdc_cmd_sense_drive_status},
    {0x07, 2, 0, 0, fdc_cmd_recalibrate},
    {0x08, 1, 2, 0, fdc_cmd_sense_interrupt_status},
    {0x0F, 3, 0, 0, fdc_cmd_seek},
    {0x42, 9, 7, 0, fdc_cmd_read_track},
    {0x45, 9, 7, 1, fdc_cmd_write_data},
    {0x46, 9, 7, 0, fdc_cmd_read_data},
    {0x49, 9, 7, 1, fdc_cmd_write_data},
    {0x4A, 2, 7, 0, fdc_cmd_read_id},
    {0x4C, 9, 7, 0, fdc_cmd_read_data},
    {0x4D, 6, 7, 1, fdc_cmd_format_track},
    {0x51, 9, 7, 0, fdc_cmd_scan_equal},
    {0x59, 9, 7, 0, fdc_cmd_scan_low_or_equal},
    {0x5D, 9, 7, 0, fdc_cmd_scan_high_or_equal},
    {0xFF, 0, 0, 0, nullptr},
};

namespace {

constexpr uint8_t CMD_READ_TRACK = 0x42;
constexpr uint8_t CMD_WRITE_DELETED = 0x49;
constexpr uint8_t CMD_READ_DELETED = 0x4C;
constexpr uint8_t CMD_FORMAT = 0x4D;

constexpr uint8_t ST0_ABNORMAL = 0x40, ST0_INVALID = 0x80, ST0_NOT_READY = 0x08;
constexpr uint8_t ST1_EN = 0x80, ST1_DE = 0x20, ST1_OR = 0x10, ST1_ND = 0x04, ST1_NW = 0x02, ST1_MA = 0x01;
constexpr uint8_t ST2_CM = 0x40, ST2_DD = 0x20, ST2_SN = 0x04, ST2_WC = 0x10, ST2_BC = 0x02;

// Whose track is loaded, so that a new disc, or a load skipped while the
// drive was not ready, is noticed before a command reaches the drive.
DiskDrive *loaded_drive;
uint32_t loaded_generation;
int loaded_entry = -1;

// The track slot of the current transfer: writes, the weak-sector XOR
// included, stay within its data, so they never reach another track's
// header; reads may run on through the buffer.
uint64_t slot_data_start, slot_end;

uint8_t &st0 = fdc_st[0];
uint8_t &st1 = fdc_st[1];
uint8_t &st2 = fdc_st[2];

// Yields 0 or 4, not 0 or 1. DiskDrive's head is stored in the same form, so the two can be
// compared directly.
uint8_t command_head() { return fdc_cmd[1] & 4; }
// Packs cylinder, head, sector and size code into one word so that a single comparison matches a
// whole ID. The bytes 00 00 C1 02 give 0x02C10000.
uint32_t command_chrn() { return get_le32(&fdc_cmd[2]); }

// The last_side test also protects wanted_entry, which shifts by that value.
bool drive_ready(const DiskDrive &d) { return d.tracks != 0 && (fdc_motor & 1) && d.last_side <= 1; }

// The table entry a track load would choose now, or -1 where it would fail
// (head 1 of a single-sided disc).
int wanted_entry(const DiskDrive &d, uint8_t head) {
    if (d.last_side > 1) return -1;
    // Double-sided discs use two entries per track: track 5 starts at 5 << 1 = 10 and its second
    // side is 11, while on a single-sided disc track 5 is entry 5. access_side2 selects the second
    // entry whatever head the command names.
    uint32_t i = std::min<uint32_t>(d.current_track, DISK_MAX_TRACKS - 1) << d.last_side;
    if (d.access_side2)
        ++i;
    else if (head) {
        if (d.last_side == 0) return -1;
        ++i;
    }
    return int(std::min<uint32_t>(i, DISK_TRACK_ENTRIES - 1));
}

// Compares what the last successful load recorded with what is wanted now. A seek with the motor
// off, for instance, changes current_track but skips the load, and the differing entry shows it
// here.
bool loaded_track_stale() {
    const DiskDrive &d = *fdc_drive;
    return loaded_drive != &d || loaded_generation != d.generation ||
           loaded_entry != wanted_entry(d, command_head());
}

// Copies the status bytes as they stand, so they must be final before this call. The number of
// bytes handed out comes from the command's table row.
void enter_result(uint32_t chrn) {
    fdc_result[0] = st0;
    fdc_result[1] = st1;
    fdc_result[2] = st2;
    put_le32(&fdc_result[3], chrn);
    fdc_res_index = 0;
    fdc_phase = FDC_PHASE_RESULT;
}
void enter_result() { enter_result(command_chrn()); }

uint32_t sector_size(uint8_t n) {
    if (n == 0) return std::min<uint32_t>(fdc_cmd[8], 128);
    const unsigned r = n & 31;
    // Rotates 128 left by N modulo 32: N = 2 gives 512, N = 6 gives 8192, and N = 25 wraps round
    // to 1. A rotation of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
    return r == 0 ? 128u : (128u << r) | (128u >> (32 - r));
}

// The start every data command shares; false once it has gone to its result.
bool start_data_command(bool writes, bool needs_sectors) {
    // The drive is selected before the status is set up, as readiness is judged on the selected
    // drive and any status bits from the load made on selection are overwritten.
    fdc_select_drive();
    fdc_init_status();
    if (st0 & ST0_NOT_READY) {
        enter_result();
        return false;
    }
    if (writes && uint8_t(fdc_drive->write_protected)) {
        st0 |= ST0_ABNORMAL;
        st1 |= ST1_NW;
        enter_result();
        return false;
    }
    // Reloads only when needed: a load puts fdc_sector_index back to 0, and repeated Read ID
    // commands would then keep returning the first sector. The load can itself set error bits,
    // hence the second status test below.
    if (command_head() != uint8_t(fdc_drive->head) || loaded_track_stale()) fdc_load_track();
    if (st0 & (ST0_ABNORMAL | ST0_INVALID)) {
        enter_result();
        return false;
    }
    // Only formatting passes false here, since it must also work on a track that has no sectors
    // yet.
    if (needs_sectors && fdc_sector_total == 0) {
        st0 |= ST0_ABNORMAL;
        st1 |= ST1_MA;
        enter_result();
        return false;
    }
    return true;
}

// later means that at least one sector had already been accepted before the search failed; the
// result then carries the ID of the track's first sector instead of the one asked for. A differing
// cylinder in that first sector sets ST2_WC, or ST2_BC when it is 0xFF.
void sector_not_found(bool later) {
    st0 |= ST0_ABNORMAL;
    st1 |= ST1_ND;
    const DiskSectorEntry &first = fdc_track->sector[0];
    if (first.c != fdc_cmd[2]) st2 |= first.c == 0xFF ? ST2_BC : ST2_WC;
    enter_result(later ? disk_sector_id(first) : command_chrn());
}

void take_sector_status() {
    st1 = fdc_sector->st1 & 0x25;
    st2 = fdc_sector->st2 & 0x61;
    // ST2_CM reports a sector of the kind not asked for. For Read Deleted the stored mark is
    // therefore inverted: a deleted sector gives 0 and an ordinary one gives 1.
    if (fdc_cmd[0] == CMD_READ_DELETED) st2 ^= ST2_CM;
}

void set_transfer_slot() {
    const uint64_t start = disk_track_offset(*fdc_drive, fdc_track);
    slot_data_start = start + DISK_TRACK_HEADER;
    slot_end = start + fdc_track_entry->slot_size;
}

// Reaching the last sector without any error still ends as abnormal with ST1_EN. Other status bits
// change that, except for Read Track: ST1_EN is dropped, a data error hides ST2_CM, and ST2_CM
// without a data error clears the top two bits of ST0. Read Data ending on a deleted sector on
// drive A, head 0, thus returns ST0 0x00, ST1 0x00 and ST2 0x40.
void end_read() {
    st0 |= ST0_ABNORMAL;
    st1 |= ST1_EN;
    if ((st1 & 0x7F) != 0 || (st2 & 0x7F) != 0) {
        if (fdc_cmd[0] != CMD_READ_TRACK) {
            st1 &= 0x7F;
            if ((st1 & ST1_DE) || (st2 & ST2_DD))
                st2 &= uint8_t(~ST2_CM);
            else if (st2 & ST2_CM)
                st0 &= 0x3F;
        }
    }
    enter_result();
}

void end_write() {
    st0 |= ST0_ABNORMAL;
    st1 |= ST1_EN;
    enter_result();
}

void start_read_transfer() {
    const uint32_t size = sector_size(fdc_cmd[5]);
    if (size == 0) {   // N 0 with DTL 0: nothing to transfer
        end_read();
        return;
    }
    fdc_sector_size = fdc_count = size;
    // The time allowed grows with the sector: 512 bytes give 262144. Above 0x7FFFFF bytes the
    // shift would overflow 32 bits, so the largest product that fits is used instead.
    fdc_overrun_timer = size <= (0xFFFFFFFFu >> 9) ? size << 9 : 0xFFFFFE00u;
    fdc_buffer = disk_sector_data(*fdc_sector);
    set_transfer_slot();
}

void start_write_transfer() {
    // The stored status is replaced before the first byte arrives: an ordinary write removes a
    // deleted mark and old errors, Write Deleted sets the mark.
    fdc_sector->st1 = 0;
    fdc_sector->st2 = fdc_cmd[0] == CMD_WRITE_DELETED ? ST2_CM : 0;
    const uint32_t size = sector_size(fdc_cmd[5]);
    if (size == 0) {
        end_write();
        return;
    }
    fdc_sector_size = fdc_count = size;
    fdc_buffer = disk_sector_data(*fdc_sector);
    set_transfer_slot();
}

// Read Data after a sector: on to the next one up to EOT, skipping deleted
// sectors when SK asks for it.
void next_data_sector() {
    for (;;) {
        // Stops on an error in the sector just handled or when its number equals EOT. The test
        // comes before the increment, so R = 0xC1 with EOT = 0xC3 transfers three sectors. A
        // skipped sector returns here through continue, so skipping the last one ends the read
        // too.
        if ((st1 & 0x31) || (st2 & 0x21) || fdc_cmd[4] == fdc_cmd[6]) {
            end_read();
            return;
        }
        ++fdc_cmd[4];
        if (!fdc_find_sector(command_chrn())) {
            sector_not_found(true);
            return;
        }
        take_sector_status();
        if ((st2 & ST2_CM) && (fdc_flags & FDC_FLAG_SKIP)) continue;
        start_read_transfer();
        return;
    }
}

// Read Track takes the sectors in their order on the track, whatever their
// IDs: one that differs from the command's is only reported.
void read_track_sector(uint8_t index) {
    fdc_sector = &fdc_track->sector[index];
    if (disk_sector_id(*fdc_sector) != command_chrn()) st1 |= ST1_ND;
    st2 &= uint8_t(~ST2_CM);
    // Errors are gathered with OR across the whole track, so one bad sector still shows in the
    // final result. ST2_CM is cleared first and so reflects only the latest sector.
    st1 |= fdc_sector->st1 & 0x25;
    st2 |= fdc_sector->st2 & 0x61;
    start_read_transfer();
}

void sector_read_done() {
    // Stops the overrun watch between sectors; start_read_transfer sets it again if another one
    // follows.
    fdc_overrun_timer = 0;
    if (fdc_flags & FDC_FLAG_WEAK_READ) {
        const uint64_t from = std::max(fdc_buffer - fdc_sector_size, slot_data_start);
        const uint64_t to = std::min(fdc_buffer, slot_end);
        // The change is made after the data has been handed over, so it shows up in the next read.
        // It accumulates in the track buffer: from power-on the first weak read uses 0 and alters
        // nothing, the second flips with 1 and the third with 2, leaving the original XOR 3.
        for (uint64_t p = from; p < to; ++p) fdc_drive->track_data[p] ^= fdc_weak_xor;
        ++fdc_weak_xor;
        fdc_flags &= uint8_t(~FDC_FLAG_WEAK_READ);
    }
    // Moves past the sector just read, so that the next search starts behind it and a duplicate ID
    // further on can be found.
    ++fdc_sector_index;
    if (fdc_cmd[0] != CMD_READ_TRACK) {
        next_data_sector();
        return;
    }
    // Read Track uses the EOT byte as a count of sectors still to read, not as a sector number. A
    // count of 0 wraps to 255 and so gives 256 sectors.
    if (--fdc_cmd[6] == 0) {
        end_read();
        return;
    }
    if (fdc_sector_index >= fdc_sector_total) fdc_sector_index = 0;
    ++fdc_cmd[4];
    read_track_sector(fdc_sector_index);
}

// An offset beyond the track buffer reads as 0 but still counts, so the transfer keeps its length.
// The byte is fetched before sector_read_done, which may alter the data and move fdc_buffer to
// another sector.
uint8_t read_transfer_byte() {
    const uint8_t v = fdc_buffer < DISK_TRACK_BUFFER_SIZE ? fdc_drive->track_data[fdc_buffer] : 0;
    ++fdc_buffer;
    if (fdc_count > 1) {
        --fdc_count;
        return v;
    }
    fdc_count = 0;
    sector_read_done();
    return v;
}

void build_format() {
    DiskDrive &d = *fdc_drive;
    DiskTrackEntry &entry = *fdc_track_entry;
    const uint8_t n = fdc_cmd[2], sc = fdc_cmd[3], filler = fdc_cmd[5];
    constexpr uint32_t NEW_SLOT = 8192;
    // A track without storage gets a new slot at the end of the used data if one still fits, and
    // the disc's track count grows to include it. A track that has a slot is formatted in place.
    if (!entry.track && uint64_t(d.data_end) + NEW_SLOT <= DISK_TRACK_BUFFER_SIZE) {
        entry.track = new (d.track_data + d.data_end) DiskTrack();
        entry.slot_size = NEW_SLOT;
        d.data_end += NEW_SLOT;
        const uint32_t t = std::min<uint32_t>(d.current_track, DISK_MAX_TRACKS - 1);
        if (t >= d.tracks) d.tracks = t + 1;
    }
    fdc_track = entry.track;
    fdc_sector_index = 0;
    fdc_sector_total = 0;
    fdc_sector = nullptr;
    if (fdc_track) {
        DiskTrack &track = *fdc_track;
        const uint64_t s = n == 0 ? 128 : sector_size(n);
        // Limits the format to what a track can hold, counting 70 bytes of overhead per sector.
        // Ten sectors of 512 bytes need 582 * 10 = 5820 and fit; eleven need 6402 and do not.
        if (sc > DISK_MAX_SECTORS || (s + 70) * sc >= 5990) {
            put_le32(track.sector_count, 0);   // does not fit: a track without sectors
        } else {
            std::memset(&track, 0, sizeof track);
            put_le32(track.sector_count, sc);
            const uint32_t data = disk_track_offset(d, &track) + DISK_TRACK_HEADER;
            for (uint32_t k = 0; k < sc; ++k) {
                std::memcpy(&track.sector[k].c, &fdc_format_ids[4 * k], 4);
                put_le32(track.sector[k].data, data + k * uint32_t(s));
            }
            put_le32(track.sector[sc].data, data + sc * uint32_t(s));
            std::memset(d.track_data + data, filler, sc * s);
        }
        fdc_sector = &track.sector[0];
        fdc_sector_total = disk_track_sectors(track);
    }
    st0 &= 7;
    st1 = st2 = fdc_st[3] = 0;
    uint8_t id[4];
    // The result names the last sector formatted: three bytes from its ID, with the size code
    // taken from the command.
    if (sc >= 1 && sc <= DISK_MAX_SECTORS) {
        std::memcpy(id, &fdc_format_ids[4 * (sc - 1)], 3);
    } else {   // no ID was taken
        id[0] = uint8_t(d.current_track);
        id[1] = command_head() >> 2;
        id[2] = 0;
    }
    id[3] = n;
    enter_result(get_le32(id));
}

void write_transfer_byte(uint8_t v) {
    if (fdc_cmd[0] == CMD_FORMAT) {
        // IDs beyond the array are dropped but still counted, so the format ends after the
        // announced number of bytes.
        if (fdc_buffer < sizeof fdc_format_ids) fdc_format_ids[fdc_buffer] = v;
        ++fdc_buffer;
        if (--fdc_count == 0) build_format();
        return;
    }
    // Bytes outside the slot are thrown away, yet the count below goes on, so the processor can
    // send the whole sector.
    if (fdc_buffer >= slot_data_start && fdc_buffer < slot_end) fdc_drive->track_data[fdc_buffer] = v;
    ++fdc_buffer;
    if (fdc_count > 1) {
        --fdc_count;
        return;
    }
    fdc_count = 0;
    // Tested before the sector number moves on, so the sector named by EOT is itself written.
    if (fdc_cmd[4] == fdc_cmd[6]) {
        end_write();
        return;
    }
    ++fdc_sector_index;
    ++fdc_cmd[4];
    if (!fdc_find_sector(command_chrn())) {
        sector_not_found(true);
        return;
    }
    start_write_transfer();
}

void command_byte(uint8_t v) {
    if (fdc_cmd_index == 0) {
        // A new command: nothing of the last one's transfer may end it.
        fdc_flags &= uint8_t(~(FDC_FLAG_SKIP | FDC_FLAG_WEAK_READ | FDC_FLAG_OVERRUN));
        // The skip bit is kept as a flag and removed from the code, so 0x66 finds the row for
        // 0x46.
        if (v & 0x20) fdc_flags |= FDC_FLAG_SKIP;
        v &= uint8_t(~0x20);
        const FdcCommand *row = fdc_command_table;
        while (row->command != 0xFF && row->command != v) ++row;
        // An unknown code gives a one-byte result of 0x80. fdc_cmd_index is still 0, so the byte
        // after that result starts a new command.
        if (row->command == 0xFF) {
            fdc_result[0] = ST0_INVALID;
            fdc_res_length = 1;
            fdc_res_index = 0;
            fdc_phase = FDC_PHASE_RESULT;
            return;
        }
        fdc_cmd_length = row->length;
        fdc_res_length = row->result_length;
        fdc_to_disc = row->to_disc;
        fdc_handler = row->handler;
    }
    fdc_cmd[fdc_cmd_index++] = v;
    if (fdc_cmd_index >= fdc_cmd_length) {
        // Index and phase are set before the handler runs because the handler may itself move on
        // to the result or back to the command phase; setting them afterwards would undo that.
        fdc_cmd_index = 0;
        fdc_phase = FDC_PHASE_EXECUTION;
        fdc_handler();
    }
}

}  // namespace

// Bit 7 stays set in every answer, so the processor is never told to wait. 0x80 means idle and
// 0x90 a command partly received; 0xF0 and 0xB0 mean data to fetch and data to send, 0xD0 a result
// to read. Reading the status is also what ends an overrun transfer, so it is not free of side
// effects.
uint8_t fdc_read_status() {
    switch (fdc_phase) {
    case FDC_PHASE_COMMAND: return fdc_cmd_index == 0 ? 0x80 : 0x90;
    case FDC_PHASE_EXECUTION:
        if (fdc_flags & FDC_FLAG_OVERRUN) {   // the processor stopped fetching: the read ends
            fdc_flags &= uint8_t(~FDC_FLAG_OVERRUN);
            st0 |= ST0_ABNORMAL;
            st1 |= ST1_OR;
            enter_result();
            return 0xD0;
        }
        return fdc_to_disc ? 0xB0 : 0xF0;
    default: return 0xD0;
    }
}

// The argument comes back unchanged when there is nothing to read. Fetching the last result byte
// returns the controller to the command phase.
uint8_t fdc_read_data(uint8_t a) {
    switch (fdc_phase) {
    case FDC_PHASE_RESULT: {
        const uint8_t v = fdc_result[fdc_res_index < 7 ? fdc_res_index : 6];
        if (++fdc_res_index >= fdc_res_length) {
            fdc_res_index = 0;
            fdc_phase = FDC_PHASE_COMMAND;
        }
        return v;
    }
    case FDC_PHASE_EXECUTION:
        if (!fdc_to_disc) return read_transfer_byte();
        return a;
    default: return a;
    }
}

void fdc_write_data(uint8_t value) {
    if (fdc_phase == FDC_PHASE_COMMAND)
        command_byte(value);
    else if (fdc_phase == FDC_PHASE_EXECUTION && fdc_to_disc)
        write_transfer_byte(value);
    // A byte written during a read or in the result phase is dropped.
}

void fdc_write_motor(uint8_t value) { fdc_motor = value; }

// Leaves the motor, the selected drive, the loaded track and the weak-sector counter as they were;
// fdc_power_on clears those as well.
void fdc_reset() {
    fdc_phase = FDC_PHASE_COMMAND;
    fdc_flags = 0;
    fdc_to_disc = 0;
    fdc_cmd_index = 0;
    fdc_count = 0;
    fdc_res_index = 0;
    fdc_res_length = 0;
    fdc_overrun_timer = 0;
    std::memset(fdc_st, 0, sizeof fdc_st);
    std::memset(fdc_cmd, 0, sizeof fdc_cmd);
    std::memset(fdc_result, 0, sizeof fdc_result);
}

void fdc_power_on() {
    fdc_reset();
    fdc_cmd_length = 0;
    fdc_handler = nullptr;
    fdc_motor = 0;
    // With no drive selected, the first command that calls fdc_select_drive sees a change and
    // tries to load a track.
    fdc_drive = nullptr;
    fdc_track_entry = nullptr;
    fdc_track = nullptr;
    fdc_sector_total = 0;
    fdc_sector_index = 0;
    fdc_sector = nullptr;
    fdc_buffer = 0;
    fdc_sector_size = 0;
    fdc_weak_xor = 0;
    std::memset(fdc_format_ids, 0, sizeof fdc_format_ids);
    loaded_drive = nullptr;
    loaded_generation = 0;
    loaded_entry = -1;
    slot_data_start = slot_end = 0;
}

// Only bit 0 of the unit number is looked at, so units 2 and 3 act as drives A and B.
void fdc_select_drive() {
    DiskDrive *d = (fdc_cmd[1] & 1) ? &drive_b : &drive_a;
    if (d != fdc_drive) {
        fdc_drive = d;
        fdc_load_track();
    }
}

// Needs a selected drive. ST0 begins with just the unit and head bits, which removes the previous
// command's errors.
void fdc_init_status() {
    st0 = fdc_cmd[1] & 7;
    st1 = st2 = fdc_st[3] = 0;
    if (!drive_ready(*fdc_drive)) st0 |= ST0_ABNORMAL | ST0_NOT_READY;
}

void fdc_load_track() {
    DiskDrive &d = *fdc_drive;
    // Readiness of the drive being loaded, not the status a previous command
    // left: a skipped load is made up by the next command that finds the
    // loaded track stale.
    if (!drive_ready(d)) return;
    const int i = wanted_entry(d, command_head());
    // The recorded entry and the track pointers are left alone here, so the previously loaded
    // track remains in place and only the status tells of the failure.
    if (i < 0) {   // head 1 of a single-sided disc
        st0 |= ST0_ABNORMAL;
        st1 |= ST1_EN;
        return;
    }
    d.head = command_head();
    fdc_track_entry = &d.track_table[i];
    loaded_drive = &d;
    loaded_generation = d.generation;
    loaded_entry = i;
    fdc_track = fdc_track_entry->track;
    fdc_sector_index = 0;
    if (!fdc_track) {
        fdc_sector_total = 0;
        fdc_sector = nullptr;
    } else {
        fdc_sector = &fdc_track->sector[0];
        fdc_sector_total = disk_track_sectors(*fdc_track);
    }
}

// Searches one full turn from the current position, so sectors with the same ID are found in turn.
// With nine sectors and index 4 it tries 4 to 8, then 0 to 3. On failure the first sector becomes
// current, so a track must be loaded even then.
bool fdc_find_sector(uint32_t chrn) {
    const uint32_t total = fdc_sector_total;
    uint32_t i = fdc_sector_index < total ? fdc_sector_index : 0;
    for (uint32_t k = 0; k < total; ++k, ++i) {
        if (i >= total) i = 0;
        if (disk_sector_id(fdc_track->sector[i]) == chrn) {
            fdc_sector_index = uint8_t(i);
            fdc_sector = &fdc_track->sector[i];
            fdc_buffer = disk_sector_data(*fdc_sector);
            return true;
        }
    }
    fdc_sector_index = 0;
    fdc_sector = &fdc_track->sector[0];
    return false;
}

void fdc_cmd_specify() { fdc_phase = FDC_PHASE_COMMAND; }

// Builds ST3 from the drive as it is now and leaves ST0 alone, so a pending seek result survives.
// Drive A, head 0, write-protected, with the motor on and a disc at track 0, gives 0x70.
void fdc_cmd_sense_drive_status() {
    fdc_select_drive();
    uint8_t st3 = fdc_cmd[1] & 7;
    if (uint8_t(fdc_drive->write_protected)) st3 |= 0x40;
    if ((fdc_motor & 1) && fdc_drive->tracks != 0) st3 |= 0x20;
    if (uint8_t(fdc_drive->current_track) == 0) st3 |= 0x10;
    fdc_st[3] = st3;
    fdc_result[0] = st3;
    fdc_res_index = 0;
    fdc_phase = FDC_PHASE_RESULT;
}

namespace {
// The seek is complete at once and has no result phase; the flag lets Sense Interrupt Status
// report it. The head moves even if the drive is not ready, and current_track must be set before
// the load, which uses it to choose the entry.
void seek_to(uint8_t track) {
    fdc_select_drive();
    fdc_init_status();
    fdc_drive->current_track = track;
    fdc_load_track();
    fdc_flags |= FDC_FLAG_SEEK_END;
    fdc_phase = FDC_PHASE_COMMAND;
}
}  // namespace

void fdc_cmd_recalibrate() { seek_to(0); }
void fdc_cmd_seek() { seek_to(fdc_cmd[2]); }

void fdc_cmd_sense_interrupt_status() {
    fdc_select_drive();
    // Keeps the unit, head and not-ready bits of the last status and drops the upper three, which
    // are set anew below.
    uint8_t s = st0 & 0x1F;
    if (fdc_flags & FDC_FLAG_SEEK_END) {
        fdc_flags &= uint8_t(~FDC_FLAG_SEEK_END);
        fdc_result[0] = s | 0x20;
        fdc_result[1] = uint8_t(fdc_drive->current_track);
    } else {
        fdc_result[0] = s | ST0_INVALID;
        // Without a finished seek there is no track number to report, so the two bytes given by
        // the table are cut to one.
        fdc_res_length = 1;
    }
    fdc_res_index = 0;
    fdc_phase = FDC_PHASE_RESULT;
}

void fdc_cmd_read_id() {
    if (!start_data_command(false, true)) return;
    if (fdc_sector_index >= fdc_sector_total) fdc_sector_index = 0;
    // The index moves on after each ID, so repeated commands walk through the sectors and start
    // again after the last one.
    fdc_sector = &fdc_track->sector[fdc_sector_index++];
    enter_result(disk_sector_id(*fdc_sector));
}

void fdc_cmd_read_data() {
    if (!start_data_command(false, true)) return;
    for (;;) {
        if (!fdc_find_sector(command_chrn())) {
            sector_not_found(false);
            return;
        }
        // Only the sector transferred may be weak: a skipped one must not
        // leave the flag to alter the next.
        if (((fdc_sector->st1 & ST1_DE) || (fdc_sector->st2 & ST2_DD)) && uint8_t(fdc_drive->weak_sectors))
            fdc_flags |= FDC_FLAG_WEAK_READ;
        else
            fdc_flags &= uint8_t(~FDC_FLAG_WEAK_READ);
        take_sector_status();
        if ((st2 & ST2_CM) && (fdc_flags & FDC_FLAG_SKIP)) {
            // A skipped sector that is also the last one wanted ends the command without any data
            // having been transferred.
            if (fdc_cmd[4] == fdc_cmd[6]) {
                fdc_flags &= uint8_t(~FDC_FLAG_WEAK_READ);
                end_read();
                return;
            }
            ++fdc_cmd[4];
            continue;
        }
        start_read_transfer();
        return;
    }
}

void fdc_cmd_read_track() {
    if (!start_data_command(false, true)) return;
    // The sector number given in the command is ignored: counting starts at 1, and each sector's
    // ID is compared with that count.
    fdc_cmd[4] = 1;
    fdc_sector_index = 0;
    read_track_sector(0);
}

void fdc_cmd_write_data() {
    if (!start_data_command(true, true)) return;
    // The search comes before any change to the sector, so an unknown ID leaves the disc as it
    // was.
    if (!fdc_find_sector(command_chrn())) {
        sector_not_found(false);
        return;
    }
    start_write_transfer();
}

void fdc_cmd_format_track() {
    if (!start_data_command(true, false)) return;
    const uint8_t sc = fdc_cmd[3];
    if (sc == 0 || sc > DISK_MAX_SECTORS) {   // no IDs to take: a track without sectors
        build_format();
        return;
    }
    fdc_buffer = 0;
    // Four ID bytes are taken per sector, 36 for nine sectors. The handler returns with the
    // execution phase still active, and write_transfer_byte calls build_format when the last one
    // has arrived.
    fdc_count = uint32_t(sc) * 4;
}

namespace {
// Scans compare disc data with the processor's; they are not served, and
// end at once as unsatisfied rather than waiting for bytes that never come.
void scan_unsatisfied() {
    fdc_select_drive();
    fdc_init_status();
    // A drive that is not ready keeps that status; the unsatisfied mark is added only when a scan
    // could have begun.
    if (!(st0 & ST0_NOT_READY)) {
        st0 |= ST0_ABNORMAL;
        st2 |= ST2_SN;
    }
    enter_result();
}
}  // namespace

void fdc_cmd_scan_equal() { scan_unsatisfied(); }
void fdc_cmd_scan_low_or_equal() { scan_unsatisfied(); }
void fdc_cmd_scan_high_or_equal() { scan_unsatisfied(); }
