; A small system ROM for the machine tests. It sets up the firmware's
; standard screen through the CRTC, three inks and a screen mode, puts one
; byte on the screen, then idles in HALT with interrupts on and counts them
; at 0x8000 (RAM block 2).
;
; Bytes a test may patch in the loaded image:
;   0x0050  the CRTC table: pairs of register and value, ended by 0xFF
;           (register 20 takes no write, so a pair can be turned off)
;   0x0090  the mode and ROM configuration byte
;   0x0091  options: bit 0 wait for VSYNC on PPI port B, then loop at
;           VSYNC_SEEN; bit 1 write 0xFF at 0xC000 and 0x0000 under RAM
;           configuration 0xC1; bit 2 leave interrupts off
; VSYNC_SEEN is 0x0200.

        org 0
        jp main

        ds 0x38 - $, 0
irq:    push af
        ld a,(0x8000)
        inc a
        ld (0x8000),a
        pop af
        ei
        ret

        ds 0x50 - $, 0
crtc_table:
        db 0,0x3F, 1,0x28, 2,0x2E, 3,0x8E, 4,0x26, 5,0x00, 6,0x19, 7,0x1E
        db 8,0x00, 9,0x07, 10,0x00, 11,0x00, 12,0x30, 13,0x00, 14,0x00, 15,0x00
        db 0xFF
        ds 0x90 - $, 0xFF
mode_byte:
        db 0x8A
options:
        db 0

        ds 0x100 - $, 0
main:   ld sp,0xC000
        ld hl,crtc_table
        include "tests/hardware/crtc_pairs.inc"
        ld bc,0x7F00
        out (c),c               ; pen 0
        ld a,0x54               ; ink 0x14: index 0x24
        out (c),a
        inc c
        out (c),c               ; pen 1
        ld a,0x4B               ; ink 0x0B: index 0x1B
        out (c),a
        ld c,0x10
        out (c),c               ; border
        ld a,0x44               ; ink 0x04: index 0x14
        out (c),a
        ld a,(mode_byte)
        out (c),a
        ld a,0x80
        ld (0xC000),a           ; the first screen byte, in RAM block 3
        im 1
        ld a,(options)
        bit 1,a
        call nz,bank_block_7
        ld a,(options)
        bit 0,a
        jr nz,vsync_wait
        bit 2,a
        jr nz,idle_di
        ei
idle:   halt
        jr idle
idle_di:
        jr idle_di

bank_block_7:
        ld bc,0x7FC1
        out (c),c
        ld a,0xFF
        ld (0xC000),a           ; block 7 now; the video still reads block 3
        ld (0x0000),a           ; under the lower ROM: block 0
        ret

vsync_wait:
        ld bc,0xF782            ; PPI: port B an input
        out (c),c
        ld b,0xF5
wait_low:
        in a,(c)
        rra
        jr c,wait_low
wait_high:
        in a,(c)
        rra
        jr nc,wait_high
        jp vsync_seen

        ds 0x200 - $, 0
vsync_seen:
        jr vsync_seen
