; A system ROM of our own for the tests that run the real program. From the
; lower ROM at power-on it sets up a mode 1 picture (screen at 0xC000, the
; border green, the paper blue), sounds a 440 Hz tone on channel A, and then,
; once a frame (it waits for each VSYNC start on PPI port B), counts the frame,
; scans the keyboard and every 16 frames asks drive A for a sector.
;
; The picture shows everything as rows of cells, one CRTC character (8 x 8
; pixels) each, white for a 1 bit and blue for a 0, bit 7 leftmost; cell row
; R, column C is at screen 0xC000 + 80 R + 2 C:
;   row 0        the frame count, 16 bits (high byte in columns 0-7, low 8-15)
;   rows 2-11    keyboard rows 0-9 as the PPI reads them, inverted: a white
;                cell is a key held down
;   row 13       the first byte of the last sector read from drive A
;   row 14       that sector's R (its ID's sector number)
;   row 15       ST0 of the last Read ID or Read Data (0x48: no disc)
;   row 16       ST1 of the last Read Data
;   row 17       sectors read so far, 8 bits
; A reset starts it again from 0, so the frame count then starts over.

frames:     equ 0x8000      ; 16 bits
rd_command: equ 0x8010      ; the Read Data command, completed from the Read ID
id_result:  equ 0x8020      ; ST0 ST1 ST2 C H R N of the Read ID
rd_result:  equ 0x8028      ; the same of the Read Data
first_byte: equ 0x8030
reads:      equ 0x8031

screen:     equ 0xC000
white:      equ 0xFF        ; a mode 1 byte of four pixels in pen 3
blue:       equ 0x00        ; pen 0

            di
            jp start

            ds 0x100 - $
start:      ld sp,0xBFF0
            ld hl,crtc_table
            include "tests/hardware/crtc_pairs.inc"

            ld hl,inks          ; pens 0-3, then the border
            include "tests/headless/pens_and_border.inc"
            ld a,0x89           ; mode 1, lower ROM on, upper ROM off
            out (c),a

            ld hl,screen        ; the whole screen in the paper colour
            ld de,screen+1
            ld bc,0x3FFF
            ld (hl),blue
            ldir

            ld bc,0xF782        ; PPI: A out, B in, C out
            out (c),c
            ld de,0x008E        ; R0 = 142: 62500 / 142 = 440 Hz
            call psg_write
            ld de,0x0100
            call psg_write
            ld de,0x073E        ; tone A only, the keyboard port an input
            call psg_write
            ld de,0x080F
            call psg_write

            ld bc,0xFA7E        ; drive motors on
            ld a,1
            out (c),a

            ld hl,read_data     ; the Read Data command's fixed bytes
            ld de,rd_command
            ld bc,10
            ldir

main_loop:  call wait_vsync
            ld hl,(frames)
            inc hl
            ld (frames),hl
            ld a,h
            ld hl,screen
            call show_byte
            ld a,(frames)
            ld hl,screen+16
            call show_byte

            ld d,0              ; keyboard rows 0-9 at cell rows 2-11
            ld hl,screen+2*80
key_rows:   push hl
            call scan_row
            cpl
            pop hl
            push hl
            call show_byte
            pop hl
            ld bc,80
            add hl,bc
            inc d
            ld a,d
            cp 10
            jr nz,key_rows

            ld a,(frames)
            and 15
            call z,disc_probe
            jr main_loop

; Waits for the start of the next VSYNC (PPI port B bit 0 going high).
wait_vsync: ld b,0xF5
vs_low:     in a,(c)
            rra
            jr c,vs_low
vs_high:    in a,(c)
            rra
            jr nc,vs_high
            ret

; Read ID on drive A, head 0; when it finds a sector, Read Data of that
; sector, keeping its first byte.
disc_probe: ld hl,read_id
            call send
            ld hl,id_result
            call results
            ld a,(id_result)
            and 0xC0            ; not a normal end: no disc, or nothing found
            jr nz,probe_shown
            ld hl,id_result+3   ; C H R N into the command, R also as EOT
            ld de,rd_command+3
            ld bc,4
            ldir
            ld a,(id_result+5)
            ld (de),a
            ld hl,rd_command
            call send
            call transfer
            ld hl,rd_result
            call results
            ld hl,reads
            inc (hl)
            ld a,(rd_result)
            ld (id_result),a    ; the row of ST0 shows the read's
            ld a,(first_byte)
            ld hl,screen+13*80
            call show_byte
            ld a,(rd_command+5)
            ld hl,screen+14*80
            call show_byte
            ld a,(rd_result+1)
            ld hl,screen+16*80
            call show_byte
            ld a,(reads)
            ld hl,screen+17*80
            call show_byte
probe_shown: ld a,(id_result)
            ld hl,screen+15*80
            jp show_byte

; Reads the execution phase's bytes, keeping the first in first_byte.
transfer:   ld d,1              ; shifted out with the first byte only
            ld bc,0xFB7E
xfer_wait:  in a,(c)
            jp p,xfer_wait
            and 0x20            ; execution phase over?
            ret z
            inc c
            in a,(c)
            dec c
            srl d
            jr nc,xfer_wait
            ld (first_byte),a
            jr xfer_wait

            include "tests/headless/fdc_phases.inc"
            include "tests/headless/ppi_psg.inc"

; The bits of A as eight cells from HL on, bit 7 first.
show_byte:  push bc
            push de
            ld c,a
            ld b,8
sb_next:    rl c
            ld a,blue
            jr nc,sb_fill
            ld a,white
sb_fill:    push bc
            push hl
            ld de,0x07FF        ; from the second byte of a line to the next line
            ld b,8
cell_line:  ld (hl),a
            inc hl
            ld (hl),a
            add hl,de
            djnz cell_line
            pop hl
            pop bc
            inc hl
            inc hl
            djnz sb_next
            pop de
            pop bc
            ret

            ; R0-R13 as register and value pairs: the standard picture with
            ; the screen at 0xC000
crtc_table: db 0,63, 1,40, 2,46, 3,0x8E, 4,38, 5,0, 6,25, 7,30
            db 8,0, 9,7, 10,0, 11,0, 12,0x30, 13,0x00, 0xFF
            ; hardware colours: blue, bright yellow, bright red, bright white;
            ; the border bright green
inks:       db 0x04, 0x0A, 0x0C, 0x0B, 0x12

read_id:    db 2, 0x4A, 0x00
            ; length, MFM Read Data, drive A head 0, C H R N (filled in), EOT,
            ; GPL, DTL
read_data:  db 9, 0x46, 0x00, 0, 0, 0, 0, 0, 0x2A, 0xFF

            ds 0x8000 - $
