; A system ROM of our own for the headless driver's tests. Runs from the lower
; ROM at power-on: sets up the CRTC and the inks, writes "ORVIX" in pen 1,
; notes what the upper ROM in slot 7 starts with and where a 6128 banks its
; second 64 KB, then scans the keyboard through the PPI and the AY until K is
; down. It keeps the first matrix it saw with any key down and the matrix
; with K down, writes "KEY" in pen 2 and sounds a 440 Hz tone on channel A.
;
; RAM it leaves for the tests (base 64 KB):
ticks:      equ 0x8000      ; interrupts taken, 16 bits
upper_sig:  equ 0x8004      ; first byte of upper ROM 7
first_keys: equ 0x8010      ; rows 0-9 when a key was first seen
k_keys:     equ 0x8020      ; rows 0-9 when K was seen
bank_probe: equ 0x4000      ; 0xA5 written here under RAM configuration 4
pen:        equ 0x8006      ; the pen print draws in

screen:     equ 0xC000

            di
            jp start

            ds 0x38 - $
            push hl             ; IM 1: count interrupts
            ld hl,(ticks)
            inc hl
            ld (ticks),hl
            pop hl
            ei
            ret

            ds 0x100 - $
start:      ld sp,0xBFF0

            ld hl,crtc_values   ; CRTC R0-R13, screen at 0xC000
            ld bc,0xBC00
crtc_loop:  out (c),c
            ld a,(hl)
            inc b
            out (c),a
            dec b
            inc hl
            inc c
            ld a,c
            cp 14
            jr nz,crtc_loop

            ld hl,inks          ; pens 0-3, then the border
            include "tests/headless/pens_and_border.inc"

            ld a,0x89           ; mode 1, lower ROM on, upper ROM off
            out (c),a

            ld hl,text_orvix
            ld de,screen
            ld a,1
            call print

            ld bc,0xDF07        ; upper ROM 7, enabled for one read
            out (c),c
            ld bc,0x7F81
            out (c),c
            ld a,(0xC000)
            ld (upper_sig),a
            ld a,0x89
            out (c),a

            ld bc,0x7FC4        ; block 4 at 0x4000 on a 6128
            out (c),c
            ld a,0xA5
            ld (bank_probe),a
            ld bc,0x7FC0
            out (c),c

            ld bc,0xF782        ; PPI: A out, B in, C out
            out (c),c
            im 1
            ei

            ; A pass that sees a key may have begun before the key went
            ; down, so the matrix kept is that of the pass after it.
wait_any:   ld hl,first_keys
            call scan_all
            jr z,wait_any
            ld hl,first_keys
            call scan_all
wait_k:     ld hl,k_keys
            call scan_all
            ld a,(k_keys+4)
            bit 5,a
            jr nz,wait_k
            ld hl,k_keys
            call scan_all

            ld hl,text_key
            ld de,screen+2*80
            ld a,2
            call print

            ld de,0x008E        ; R0 = 142: 62500 / 142 = 440 Hz
            call psg_write
            ld de,0x0100
            call psg_write
            ld de,0x073E        ; tone A only, keyboard port an input
            call psg_write
            ld de,0x080F
            call psg_write

done:       halt
            jr done

; Scans rows 0-9 into (HL); Z set when no key is down.
scan_all:   ld d,0
            ld e,0xFF
scan_next:  call scan_row
            ld (hl),a
            inc hl
            and e
            ld e,a
            inc d
            ld a,d
            cp 10
            jr nz,scan_next
            ld a,e
            cp 0xFF
            ret

            include "tests/headless/ppi_psg.inc"

; Glyph indices at (HL) up to 0xFF, drawn in mode 1 from DE in pen A (1 or 2).
print:      ld (pen),a
print_next: ld a,(hl)
            cp 0xFF
            ret z
            push hl
            push de
            ld l,a              ; HL = font + 8 * glyph
            ld h,0
            add hl,hl
            add hl,hl
            add hl,hl
            ld bc,font
            add hl,bc
            ld b,8
glyph_row:  ld c,(hl)           ; 8 pixels -> two mode 1 bytes
            ld a,(pen)
            cp 1
            ld a,c
            jr nz,pen2
            and 0xF0            ; pen 1: pixel bits 7-4 of each byte
            ld (de),a
            inc de
            ld a,c
            add a,a
            add a,a
            add a,a
            add a,a
            jr stored
pen2:       rrca                ; pen 2: pixel bits 3-0 of each byte
            rrca
            rrca
            rrca
            and 0x0F
            ld (de),a
            inc de
            ld a,c
            and 0x0F
stored:     ld (de),a
            dec de
            ld a,d              ; next raster line: +0x800
            add a,8
            ld d,a
            inc hl
            djnz glyph_row
            pop de
            inc de
            inc de
            pop hl
            inc hl
            jr print_next

            ; R0-R13: the standard picture with the screen at 0xC000
crtc_values: db 63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0x00
            ; hardware colours: blue, bright yellow, bright red, white; border black
inks:       db 0x04, 0x0A, 0x0C, 0x0B, 0x14

text_orvix: db 0, 1, 2, 3, 4, 0xFF
text_key:   db 5, 6, 7, 0xFF

            ds 0x1000 - $
            ; Glyphs O R V I X K E Y, 8 x 8, bit 7 leftmost.
font:       db 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00
            db 0x7C, 0x66, 0x66, 0x7C, 0x6C, 0x66, 0x66, 0x00
            db 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x00
            db 0x3C, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00
            db 0x66, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0x66, 0x00
            db 0x66, 0x6C, 0x78, 0x70, 0x78, 0x6C, 0x66, 0x00
            db 0x7E, 0x60, 0x60, 0x7C, 0x60, 0x60, 0x7E, 0x00
            db 0x66, 0x66, 0x66, 0x3C, 0x18, 0x18, 0x18, 0x00

            ds 0x8000 - $
