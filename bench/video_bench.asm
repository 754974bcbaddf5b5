; A busy CPC for the video benchmark: the firmware's standard screen in
; mode 1, interrupts on, and the Z80 copying the 16 KB screen to the second
; bank and back for ever, with a scroll of the start address each pass.

        org 0
        jp main

        ds 0x38 - $, 0
irq:    push af
        push hl
        ld hl,0x8000
        inc (hl)
        pop hl
        pop af
        ei
        ret

        ds 0x50 - $, 0
crtc_table:
        db 0,0x3F, 1,0x28, 2,0x2E, 3,0x8E, 4,0x26, 5,0x00, 6,0x19, 7,0x1E
        db 8,0x00, 9,0x07, 10,0x00, 11,0x00, 12,0x30, 13,0x00
        db 0xFF

        ds 0x100 - $, 0
main:   ld sp,0xC000
        ld hl,crtc_table
        include "tests/hardware/crtc_pairs.inc"
        ld hl,inks
        include "bench/pen_inks.inc"
        ld a,0x89               ; mode 1, upper ROM off
        out (c),a
        ; a pattern for the screen
        ld hl,0xC000
fill:   ld a,l
        xor h
        ld (hl),a
        inc hl
        ld a,h
        or a
        jr nz,fill
        im 1
        ei
        ld e,0
copy:   ld hl,0xC000
        ld de,0x4000
        ld bc,0x4000
        ldir
        ld hl,0x4000
        ld de,0xC001
        ld bc,0x3FFF
        ldir
        ld bc,0xBC0D            ; scroll: R13 = the pass number
        out (c),c
        inc b
        ld a,(0x8000)
        out (c),a
        jr copy

inks:   db 0x54, 0x4A, 0x53, 0x4B, 0x54     ; pens 0-3, border
