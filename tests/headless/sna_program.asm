; The RAM of a snapshot of our own, for orvix-headless --sna. The snapshot
; was taken inside a routine, at `resume`, with its caller's return address
; (`back`) on the stack and known values in every register. Run on from
; there, it writes down the registers it finds, returns to its caller, and
; the caller counts its passes, one per interrupt.
;
; RAM it leaves for the test (base 64 KB):
ticks:      equ 0x9000      ; interrupts taken, 16 bits
progress:   equ 0x9002      ; passes of the caller's loop, 16 bits, on from the saved count
cold:       equ 0x9004      ; 0xEE once the program has started from 0x0000
first_pc:   equ 0x9006      ; where the first interrupt came, 16 bits
regs_seen:  equ 0x9010      ; SP, BC, DE, HL, IX, IY, AF, BC', DE', HL', AF', then I and F after LD A,I

            ld a,0xEE           ; a cold start; the snapshot never comes here
            ld (cold),a
            di
            halt

            ds 0x38 - $
            push af             ; IM 1: count interrupts, note where the first came
            push hl
            ld hl,(ticks)
            inc hl
            ld (ticks),hl
            ld a,(first_pc+1)   ; the program lies above 0x00FF: 0 = none noted yet
            or a
            jr nz,noted
            ld hl,4
            add hl,sp
            ld a,(hl)
            ld (first_pc),a
            inc hl
            ld a,(hl)
            ld (first_pc+1),a
noted:      pop hl
            pop af
            ei
            ret

            ds 0x200 - $
resume:     ld (regs_seen),sp
            ld (regs_seen+2),bc
            ld (regs_seen+4),de
            ld (regs_seen+6),hl
            ld (regs_seen+8),ix
            ld (regs_seen+10),iy
            push af
            pop hl
            ld (regs_seen+12),hl
            exx
            ld (regs_seen+14),bc
            ld (regs_seen+16),de
            ld (regs_seen+18),hl
            exx
            ex af,af'
            push af
            pop hl
            ld (regs_seen+20),hl
            ex af,af'
            ld a,i
            push af
            pop hl
            ld (regs_seen+22),hl
            ret

            ds 0x300 - $
back:       ld hl,(progress)
            inc hl
            ld (progress),hl
            halt
            jr back
