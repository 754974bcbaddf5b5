; A system ROM of our own that reads sectors through the disc controller as
; the firmware does: motor on, a seek on drive A reported by Sense Interrupt
; Status, then a two-sector Read Data from drive A and a one-sector Read
; Data from drive B, every byte handshaked on the main status register.
;
; RAM it leaves for the tests:
sis_result: equ 0x8000      ; Sense Interrupt Status after the seek, 2 bytes
result_a:   equ 0x8008      ; the drive A read's 7 result bytes
result_b:   equ 0x8010      ; the drive B read's 7 result bytes
finished:   equ 0x8020      ; 0xAA once everything was read
data_a:     equ 0x9000      ; track 1, sectors C2 and C3 of drive A: 1,024 bytes
data_b:     equ 0x9400      ; track 0, sector 41 of drive B: 512 bytes

            di
            ld sp,0xBFF0
            ld bc,0xFA7E        ; both drives' motor on
            ld a,1
            out (c),a

            ld hl,cmd_seek
            call send
            ld hl,cmd_sense
            call send
            ld hl,sis_result
            call results

            ld hl,cmd_read_a
            call send
            ld hl,data_a
            call transfer
            ld hl,result_a
            call results

            ld hl,cmd_read_b
            call send
            ld hl,data_b
            call transfer
            ld hl,result_b
            call results

            ld a,0xAA
            ld (finished),a
idle:       jr idle

            include "tests/headless/fdc_phases.inc"

            ; Stores data bytes at HL while the execution phase lasts.
transfer:   ld bc,0xFB7E
xfer_wait:  in a,(c)
            jp p,xfer_wait
            and 0x20            ; execution phase over?
            ret z
            inc c
            in a,(c)
            ld (hl),a
            inc hl
            dec c
            jr xfer_wait

cmd_seek:   db 3, 0x0F, 0x00, 1
cmd_sense:  db 1, 0x08
cmd_read_a: db 9, 0x46, 0x00, 1, 0, 0xC2, 2, 0xC3, 0x2A, 0xFF
cmd_read_b: db 9, 0x46, 0x01, 0, 0, 0x41, 2, 0x41, 0x2A, 0xFF

            ds 0x8000 - $
