; A CPC idle at the firmware's prompt, for the machine benchmark and as a
; 32 KB system ROM for orvix-headless. It sets the firmware's screen (mode 1,
; the standard CRTC values, its inks and border), prints "Ready" and then
; behaves as the firmware does while it waits for a key: the interrupt
; handler runs six times a frame, counts ticks and, at the frame flyback,
; scans the ten keyboard rows through the PPI and the AY and flashes the
; cursor; between interrupts the key wait goes round its loop of far calls
; through a jump block (the upper ROM switched in and out at the gate array),
; returns, indexed loads and block moves.
;
; RAM it leaves (base 64 KB):
ticks:      equ 0xB000      ; interrupts taken, 16 bits
flybacks:   equ 0xB002      ; frame flybacks seen, 16 bits
passes:     equ 0xB004      ; rounds of the key wait, 16 bits
keys_down:  equ 0xB006      ; keys down at the last key wait round
key_rows:   equ 0xB010      ; rows 0-9 of the last scan
key_prev:   equ 0xB020      ; the scan before it
key_state:  equ 0xB030      ; the key wait's copy of the rows
work:       equ 0xB040      ; the key wait's scratch

screen:     equ 0xC000
cursor:     equ screen + 80         ; character row 1, column 0

            di
            jp start

            ds 0x38 - $, 0
            ; The firmware keeps its interrupt state in the other register
            ; set; the foreground never uses it.
irq:        ex af,af'
            exx
            ld hl,(ticks)
            inc hl
            ld (ticks),hl
            ld b,0xF5           ; PPI port B bit 0: the VSYNC
            in a,(c)
            rra
            call c,flyback
            exx
            ex af,af'
            ei
            ret

            ds 0x50 - $, 0
crtc_table: db 0,0x3F, 1,0x28, 2,0x2E, 3,0x8E, 4,0x26, 5,0x00, 6,0x19, 7,0x1E
            db 8,0x00, 9,0x07, 10,0x00, 11,0x00, 12,0x30, 13,0x00
            db 0xFF

            ; Pens 0-3 and the border as the firmware sets them in mode 1.
inks:       db 0x44, 0x4A, 0x53, 0x4C, 0x44

            ; The jump block: one entry per routine, as the firmware's.
jump_block: jp km_read_char
            jp km_test_keys
            jp txt_get_cursor

            ds 0x100 - $, 0
start:      ld sp,0xC000
            ld hl,crtc_table
            include "tests/hardware/crtc_pairs.inc"
            ld hl,inks
            include "bench/pen_inks.inc"
            ld a,0x89           ; mode 1, lower ROM on, upper ROM off
            out (c),a

            ld hl,screen        ; clear the screen to pen 0
            ld de,screen + 1
            ld bc,0x3FFF
            ld (hl),0
            ldir
            ld hl,0xB000        ; and the variables
            ld de,0xB001
            ld bc,0xFF
            ld (hl),0
            ldir
            call print_ready

            ld bc,0xF782        ; PPI: A out, B in, C out
            out (c),c
            im 1
            ei

            ; The key wait: ask the keyboard manager through the jump block
            ; until a character comes (none ever does here).
key_wait:   ld hl,jump_block + 3
            call far_call
            ld hl,jump_block
            call far_call
            ld hl,jump_block + 6
            call far_call
            ld hl,(passes)
            inc hl
            ld (passes),hl
            jr key_wait

; Calls the jump block entry at HL with the upper ROM switched in, as the
; firmware's far calls do, and switches it out again afterwards.
far_call:   push bc
            ld bc,0x7F81        ; mode 1, both ROMs on
            out (c),c
            pop bc
            call jp_hl
            push af
            push bc
            ld bc,0x7F89        ; upper ROM off again
            out (c),c
            pop bc
            pop af
            ret
jp_hl:      jp (hl)

; Compares the last scan with the one before: carry clear, as no key ever
; gives a character here.
km_read_char:
            ld ix,key_rows
            ld iy,key_prev
            ld b,10
            ld c,0
read_row:   ld a,(ix+0)
            xor (iy+0)
            jr z,read_same
            inc c
read_same:  inc ix
            inc iy
            djnz read_row
            ld a,c
            or a
            ret

; Counts the keys down in the firmware's copy of the rows.
km_test_keys:
            ld hl,key_rows
            ld de,key_state
            ld bc,10
            ldir
            ld ix,key_state
            ld e,0
            ld b,10
test_row:   ld a,(ix+0)
            cpl
            ld d,8
test_bit:   rra
            jr nc,test_up
            inc e
test_up:    dec d
            jr nz,test_bit
            inc ix
            djnz test_row
            ld a,e
            ld (keys_down),a
            or a
            ret

; The cursor's screen address, from the text window's state.
txt_get_cursor:
            ld hl,text_state
            ld de,work
            ld bc,8
            ldir
            ld ix,work
            ld l,(ix+0)
            ld h,(ix+1)
            ld e,(ix+2)
            ld d,0
            add hl,de
            add hl,de
            ld (ix+4),l
            ld (ix+5),h
            or a
            ret

; At the frame flyback: scan the keyboard, and every 16 frames turn the
; cursor on or off.
flyback:    ld hl,(flybacks)
            inc hl
            ld (flybacks),hl
            call scan_keys
            ld a,(flybacks)
            and 0x0F
            ret nz
            ld hl,cursor
            ld de,0x0800
            ld b,8
flash_row:  ld a,(hl)
            cpl
            ld (hl),a
            inc hl
            ld a,(hl)
            cpl
            ld (hl),a
            dec hl
            add hl,de
            djnz flash_row
            ret

; The ten keyboard rows through AY register 14, port A an input meanwhile;
; the scan before is kept.
scan_keys:  ld hl,key_rows
            ld de,key_prev
            ld bc,10
            ldir
            ld bc,0xF40E        ; AY register 14 on the bus
            out (c),c
            ld bc,0xF6C0        ; latch it
            out (c),c
            xor a
            out (c),a           ; bus inactive
            ld bc,0xF792        ; port A an input
            out (c),c
            ld hl,key_rows
            ld c,0x40           ; read the AY, row 0
scan_row:   ld b,0xF6
            out (c),c
            ld b,0xF4
            in a,(c)
            ld (hl),a
            inc hl
            inc c
            ld a,c
            cp 0x4A
            jr nz,scan_row
            ld bc,0xF782        ; port A an output again
            out (c),c
            ld bc,0xF600
            out (c),c
            ret

; "Ready" in pen 1 at the top left.
print_ready:
            ld hl,glyphs
            ld de,screen
            ld c,5
print_char: push de
            ld b,8
print_row:  ld a,(hl)           ; a glyph row: 8 pixels, 4 in each byte
            and 0xF0
            ld (de),a
            inc de
            ld a,(hl)
            rlca
            rlca
            rlca
            rlca
            and 0xF0
            ld (de),a
            dec de
            inc hl
            ld a,d
            add a,8
            ld d,a
            djnz print_row
            pop de
            inc de
            inc de
            dec c
            jr nz,print_char
            ret

text_state: dw cursor, 0x0000, 0x0000, 0x0000

glyphs:     db 0x7C, 0x66, 0x66, 0x7C, 0x6C, 0x66, 0x66, 0x00     ; R
            db 0x00, 0x00, 0x3C, 0x66, 0x7E, 0x60, 0x3C, 0x00     ; e
            db 0x00, 0x00, 0x3C, 0x06, 0x3E, 0x66, 0x3E, 0x00     ; a
            db 0x06, 0x06, 0x3E, 0x66, 0x66, 0x66, 0x3E, 0x00     ; d
            db 0x00, 0x00, 0x66, 0x66, 0x66, 0x3E, 0x06, 0x7C     ; y

            ds 0x8000 - $, 0
