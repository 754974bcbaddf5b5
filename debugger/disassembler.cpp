/*
 * Turns the bytes at a Z80 address into one line of text: the address, up to four bytes in
 * hexadecimal, then the instruction. The first byte or two choose one of five template tables, the
 * operand bytes that the template asks for are read and formatted, and the template is copied out
 * with its placeholders replaced. Each decoding read moves one cursor on, and the byte column,
 * relative jump targets and returned address all depend on it. Memory is reached through z80_peek,
 * and the text goes through Line, which cuts it to the buffer's size.
 */
#include "debugger/disassembler.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/z80.h"

namespace {

// Each template is the mnemonic left-aligned in five columns and its operands
// in Zilog syntax, with placeholders for what comes from the instruction's
// bytes: ^ the index register's letter, ! a 16-bit operand, % an index
// displacement (or, after DD and FD, a relative jump's raw offset), @ an
// 8-bit immediate, # a relative jump's target.

// Unprefixed instructions. The prefixes are never shown: the decoder takes
// their pages first.
const char *const main_templates[256] = {
    /* 00 */ "NOP", "LD   BC,!", "LD   (BC),A", "INC  BC", "INC  B", "DEC  B", "LD   B,@", "RLCA",
    /* 08 */ "EX   AF,AF'", "ADD  HL,BC", "LD   A,(BC)", "DEC  BC", "INC  C", "DEC  C", "LD   C,@", "RRCA",
    /* 10 */ "DJNZ #", "LD   DE,!", "LD   (DE),A", "INC  DE", "INC  D", "DEC  D", "LD   D,@", "RLA",
    /* 18 */ "JR   #", "ADD  HL,DE", "LD   A,(DE)", "DEC  DE", "INC  E", "DEC  E", "LD   E,@", "RRA",
    /* 20 */ "JR   NZ,#", "LD   HL,!", "LD   (!),HL", "INC  HL", "INC  H", "DEC  H", "LD   H,@", "DAA",
    /* 28 */ "JR   Z,#", "ADD  HL,HL", "LD   HL,(!)", "DEC  HL", "INC  L", "DEC  L", "LD   L,@", "CPL",
    /* 30 */ "JR   NC,#", "LD   SP,!", "LD   (!),A", "INC  SP", "INC  (HL)", "DEC  (HL)", "LD   (HL),@", "SCF",
    /* 38 */ "JR   C,#", "ADD  HL,SP", "LD   A,(!)", "DEC  SP", "INC  A", "DEC  A", "LD   A,@", "CCF",
    /* 40 */ "LD   B,B", "LD   B,C", "LD   B,D", "LD   B,E", "LD   B,H", "LD   B,L", "LD   B,(HL)", "LD   B,A",
    /* 48 */ "LD   C,B", "LD   C,C", "LD   C,D", "LD   C,E", "LD   C,H", "LD   C,L", "LD   C,(HL)", "LD   C,A",
    /* 50 */ "LD   D,B", "LD   D,C", "LD   D,D", "LD   D,E", "LD   D,H", "LD   D,L", "LD   D,(HL)", "LD   D,A",
    /* 58 */ "LD   E,B", "LD   E,C", "LD   E,D", "LD   E,E", "LD   E,H", "LD   E,L", "LD   E,(HL)", "LD   E,A",
    /* 60 */ "LD   H,B", "LD   H,C", "LD   H,D", "LD   H,E", "LD   H,H", "LD   H,L", "LD   H,(HL)", "LD   H,A",
    /* 68 */ "LD   L,B", "LD   L,C", "LD   L,D", "LD   L,E", "LD   L,H", "LD   L,L", "LD   L,(HL)", "LD   L,A",
    /* 70 */ "LD   (HL),B", "LD   (HL),C", "LD   (HL),D", "LD   (HL),E",
             "LD   (HL),H", "LD   (HL),L", "HALT", "LD   (HL),A",
    /* 78 */ "LD   A,B", "LD   A,C", "LD   A,D", "LD   A,E", "LD   A,H", "LD   A,L", "LD   A,(HL)", "LD   A,A",
    /* 80 */ "ADD  A,B", "ADD  A,C", "ADD  A,D", "ADD  A,E", "ADD  A,H", "ADD  A,L", "ADD  A,(HL)", "ADD  A,A",
    /* 88 */ "ADC  A,B", "ADC  A,C", "ADC  A,D", "ADC  A,E", "ADC  A,H", "ADC  A,L", "ADC  A,(HL)", "ADC  A,A",
    /* 90 */ "SUB  B", "SUB  C", "SUB  D", "SUB  E", "SUB  H", "SUB  L", "SUB  (HL)", "SUB  A",
    /* 98 */ "SBC  A,B", "SBC  A,C", "SBC  A,D", "SBC  A,E", "SBC  A,H", "SBC  A,L", "SBC  A,(HL)", "SBC  A,A",
    /* A0 */ "AND  B", "AND  C", "AND  D", "AND  E", "AND  H", "AND  L", "AND  (HL)", "AND  A",
    /* A8 */ "XOR  B", "XOR  C", "XOR  D", "XOR  E", "XOR  H", "XOR  L", "XOR  (HL)", "XOR  A",
    /* B0 */ "OR   B", "OR   C", "OR   D", "OR   E", "OR   H", "OR   L", "OR   (HL)", "OR   A",
    /* B8 */ "CP   B", "CP   C", "CP   D", "CP   E", "CP   H", "CP   L", "CP   (HL)", "CP   A",
    /* C0 */ "RET  NZ", "POP  BC", "JP   NZ,!", "JP   !", "CALL NZ,!", "PUSH BC", "ADD  A,@", "RST  0",
    /* C8 */ "RET  Z", "RET", "JP   Z,!", "[CB]", "CALL Z,!", "CALL !", "ADC  A,@", "RST  8",
    /* D0 */ "RET  NC", "POP  DE", "JP   NC,!", "OUT  (@),A", "CALL NC,!", "PUSH DE", "SUB  @", "RST  10H",
    /* D8 */ "RET  C", "EXX", "JP   C,!", "IN   A,(@)", "CALL C,!", "[DD]", "SBC  A,@", "RST  18H",
    /* E0 */ "RET  PO", "POP  HL", "JP   PO,!", "EX   (SP),HL", "CALL PO,!", "PUSH HL", "AND  @", "RST  20H",
    /* E8 */ "RET  PE", "JP   (HL)", "JP   PE,!", "EX   DE,HL", "CALL PE,!", "[ED]", "XOR  @", "RST  28H",
    /* F0 */ "RET  P", "POP  AF", "JP   P,!", "DI", "CALL P,!", "PUSH AF", "OR   @", "RST  30H",
    /* F8 */ "RET  M", "LD   SP,HL", "JP   M,!", "EI", "CALL M,!", "[FD]", "CP   @", "RST  38H",
};

// CB op.
const char *const cb_templates[256] = {
    /* 00 */ "RLC  B", "RLC  C", "RLC  D", "RLC  E", "RLC  H", "RLC  L", "RLC  (HL)", "RLC  A",
    /* 08 */ "RRC  B", "RRC  C", "RRC  D", "RRC  E", "RRC  H", "RRC  L", "RRC  (HL)", "RRC  A",
    /* 10 */ "RL   B", "RL   C", "RL   D", "RL   E", "RL   H", "RL   L", "RL   (HL)", "RL   A",
    /* 18 */ "RR   B", "RR   C", "RR   D", "RR   E", "RR   H", "RR   L", "RR   (HL)", "RR   A",
    /* 20 */ "SLA  B", "SLA  C", "SLA  D", "SLA  E", "SLA  H", "SLA  L", "SLA  (HL)", "SLA  A",
    /* 28 */ "SRA  B", "SRA  C", "SRA  D", "SRA  E", "SRA  H", "SRA  L", "SRA  (HL)", "SRA  A",
    /* 30 */ "SLL  B", "SLL  C", "SLL  D", "SLL  E", "SLL  H", "SLL  L", "SLL  (HL)", "SLL  A",
    /* 38 */ "SRL  B", "SRL  C", "SRL  D", "SRL  E", "SRL  H", "SRL  L", "SRL  (HL)", "SRL  A",
    /* 40 */ "BIT  0,B", "BIT  0,C", "BIT  0,D", "BIT  0,E", "BIT  0,H", "BIT  0,L", "BIT  0,(HL)", "BIT  0,A",
    /* 48 */ "BIT  1,B", "BIT  1,C", "BIT  1,D", "BIT  1,E", "BIT  1,H", "BIT  1,L", "BIT  1,(HL)", "BIT  1,A",
    /* 50 */ "BIT  2,B", "BIT  2,C", "BIT  2,D", "BIT  2,E", "BIT  2,H", "BIT  2,L", "BIT  2,(HL)", "BIT  2,A",
    /* 58 */ "BIT  3,B", "BIT  3,C", "BIT  3,D", "BIT  3,E", "BIT  3,H", "BIT  3,L", "BIT  3,(HL)", "BIT  3,A",
    /* 60 */ "BIT  4,B", "BIT  4,C", "BIT  4,D", "BIT  4,E", "BIT  4,H", "BIT  4,L", "BIT  4,(HL)", "BIT  4,A",
    /* 68 */ "BIT  5,B", "BIT  5,C", "BIT  5,D", "BIT  5,E", "BIT  5,H", "BIT  5,L", "BIT  5,(HL)", "BIT  5,A",
    /* 70 */ "BIT  6,B", "BIT  6,C", "BIT  6,D", "BIT  6,E", "BIT  6,H", "BIT  6,L", "BIT  6,(HL)", "BIT  6,A",
    /* 78 */ "BIT  7,B", "BIT  7,C", "BIT  7,D", "BIT  7,E", "BIT  7,H", "BIT  7,L", "BIT  7,(HL)", "BIT  7,A",
    /* 80 */ "RES  0,B", "RES  0,C", "RES  0,D", "RES  0,E", "RES  0,H", "RES  0,L", "RES  0,(HL)", "RES  0,A",
    /* 88 */ "RES  1,B", "RES  1,C", "RES  1,D", "RES  1,E", "RES  1,H", "RES  1,L", "RES  1,(HL)", "RES  1,A",
    /* 90 */ "RES  2,B", "RES  2,C", "RES  2,D", "RES  2,E", "RES  2,H", "RES  2,L", "RES  2,(HL)", "RES  2,A",
    /* 98 */ "RES  3,B", "RES  3,C", "RES  3,D", "RES  3,E", "RES  3,H", "RES  3,L", "RES  3,(HL)", "RES  3,A",
    /* A0 */ "RES  4,B", "RES  4,C", "RES  4,D", "RES  4,E", "RES  4,H", "RES  4,L", "RES  4,(HL)", "RES  4,A",
    /* A8 */ "RES  5,B", "RES  5,C", "RES  5,D", "RES  5,E", "RES  5,H", "RES  5,L", "RES  5,(HL)", "RES  5,A",
    /* B0 */ "RES  6,B", "RES  6,C", "RES  6,D", "RES  6,E", "RES  6,H", "RES  6,L", "RES  6,(HL)", "RES  6,A",
    /* B8 */ "RES  7,B", "RES  7,C", "RES  7,D", "RES  7,E", "RES  7,H", "RES  7,L", "RES  7,(HL)", "RES  7,A",
    /* C0 */ "SET  0,B", "SET  0,C", "SET  0,D", "SET  0,E", "SET  0,H", "SET  0,L", "SET  0,(HL)", "SET  0,A",
    /* C8 */ "SET  1,B", "SET  1,C", "SET  1,D", "SET  1,E", "SET  1,H", "SET  1,L", "SET  1,(HL)", "SET  1,A",
    /* D0 */ "SET  2,B", "SET  2,C", "SET  2,D", "SET  2,E", "SET  2,H", "SET  2,L", "SET  2,(HL)", "SET  2,A",
    /* D8 */ "SET  3,B", "SET  3,C", "SET  3,D", "SET  3,E", "SET  3,H", "SET  3,L", "SET  3,(HL)", "SET  3,A",
    /* E0 */ "SET  4,B", "SET  4,C", "SET  4,D", "SET  4,E", "SET  4,H", "SET  4,L", "SET  4,(HL)", "SET  4,A",
    /* E8 */ "SET  5,B", "SET  5,C", "SET  5,D", "SET  5,E", "SET  5,H", "SET  5,L", "SET  5,(HL)", "SET  5,A",
    /* F0 */ "SET  6,B", "SET  6,C", "SET  6,D", "SET  6,E", "SET  6,H", "SET  6,L", "SET  6,(HL)", "SET  6,A",
    /* F8 */ "SET  7,B", "SET  7,C", "SET  7,D", "SET  7,E", "SET  7,H", "SET  7,L", "SET  7,(HL)", "SET  7,A",
};

// DD op and FD op: the unprefixed texts with the index register, its halves
// and (I^+d) exactly where the prefix puts them in place of HL, H, L and
// (HL). Relative jumps show their raw offset byte, and a prefix after a
// prefix is a line of its own.
const char *const index_templates[256] = {
    /* 00 */ "NOP", "LD   BC,!", "LD   (BC),A", "INC  BC", "INC  B", "DEC  B", "LD   B,@", "RLCA",
    /* 08 */ "EX   AF,AF'", "ADD  I^,BC", "LD   A,(BC)", "DEC  BC", "INC  C", "DEC  C", "LD   C,@", "RRCA",
    /* 10 */ "DJNZ %", "LD   DE,!", "LD   (DE),A", "INC  DE", "INC  D", "DEC  D", "LD   D,@", "RLA",
    /* 18 */ "JR   %", "ADD  I^,DE", "LD   A,(DE)", "DEC  DE", "INC  E", "DEC  E", "LD   E,@", "RRA",
    /* 20 */ "JR   NZ,%", "LD   I^,!", "LD   (!),I^", "INC  I^", "INC  I^h", "DEC  I^h", "LD   I^h,@", "DAA",
    /* 28 */ "JR   Z,%", "ADD  I^,I^", "LD   I^,(!)", "DEC  I^", "INC  I^l", "DEC  I^l", "LD   I^l,@", "CPL",
    /* 30 */ "JR   NC,%", "LD   SP,!", "LD   (!),A", "INC  SP",
             "INC  (I^+%)", "DEC  (I^+%)", "LD   (I^+%),@", "SCF",
    /* 38 */ "JR   C,%", "ADD  I^,SP", "LD   A,(!)", "DEC  SP", "INC  A", "DEC  A", "LD   A,@", "CCF",
    /* 40 */ "LD   B,B", "LD   B,C", "LD   B,D", "LD   B,E",
             "LD   B,I^h", "LD   B,I^l", "LD   B,(I^+%)", "LD   B,A",
    /* 48 */ "LD   C,B", "LD   C,C", "LD   C,D", "LD   C,E",
             "LD   C,I^h", "LD   C,I^l", "LD   C,(I^+%)", "LD   C,A",
    /* 50 */ "LD   D,B", "LD   D,C", "LD   D,D", "LD   D,E",
             "LD   D,I^h", "LD   D,I^l", "LD   D,(I^+%)", "LD   D,A",
    /* 58 */ "LD   E,B", "LD   E,C", "LD   E,D", "LD   E,E",
             "LD   E,I^h", "LD   E,I^l", "LD   E,(I^+%)", "LD   E,A",
    /* 60 */ "LD   I^h,B", "LD   I^h,C", "LD   I^h,D", "LD   I^h,E",
             "LD   I^h,I^h", "LD   I^h,I^l", "LD   H,(I^+%)", "LD   I^h,A",
    /* 68 */ "LD   I^l,B", "LD   I^l,C", "LD   I^l,D", "LD   I^l,E",
             "LD   I^l,I^h", "LD   I^l,I^l", "LD   L,(I^+%)", "LD   I^l,A",
    /* 70 */ "LD   (I^+%),B", "LD   (I^+%),C", "LD   (I^+%),D", "LD   (I^+%),E",
             "LD   (I^+%),H", "LD   (I^+%),L", "HALT", "LD   (I^+%),A",
    /* 78 */ "LD   A,B", "LD   A,C", "LD   A,D", "LD   A,E",
             "LD   A,I^h", "LD   A,I^l", "LD   A,(I^+%)", "LD   A,A",
    /* 80 */ "ADD  A,B", "ADD  A,C", "ADD  A,D", "ADD  A,E",
             "ADD  A,I^h", "ADD  A,I^l", "ADD  A,(I^+%)", "ADD  A,A",
    /* 88 */ "ADC  A,B", "ADC  A,C", "ADC  A,D", "ADC  A,E",
             "ADC  A,I^h", "ADC  A,I^l", "ADC  A,(I^+%)", "ADC  A,A",
    /* 90 */ "SUB  B", "SUB  C", "SUB  D", "SUB  E", "SUB  I^h", "SUB  I^l", "SUB  (I^+%)", "SUB  A",
    /* 98 */ "SBC  A,B", "SBC  A,C", "SBC  A,D", "SBC  A,E",
             "SBC  A,I^h", "SBC  A,I^l", "SBC  A,(I^+%)", "SBC  A,A",
    /* A0 */ "AND  B", "AND  C", "AND  D", "AND  E", "AND  I^h", "AND  I^l", "AND  (I^+%)", "AND  A",
    /* A8 */ "XOR  B", "XOR  C", "XOR  D", "XOR  E", "XOR  I^h", "XOR  I^l", "XOR  (I^+%)", "XOR  A",
    /* B0 */ "OR   B", "OR   C", "OR   D", "OR   E", "OR   I^h", "OR   I^l", "OR   (I^+%)", "OR   A",
    /* B8 */ "CP   B", "CP   C", "CP   D", "CP   E", "CP   I^h", "CP   I^l", "CP   (I^+%)", "CP   A",
    /* C0 */ "RET  NZ", "POP  BC", "JP   NZ,!", "JP   !", "CALL NZ,!", "PUSH BC", "ADD  A,@", "RST  0",
    /* C8 */ "RET  Z", "RET", "JP   Z,!", "[CB]", "CALL Z,!", "CALL !", "ADC  A,@", "RST  8",
    /* D0 */ "RET  NC", "POP  DE", "JP   NC,!", "OUT  (@),A", "CALL NC,!", "PUSH DE", "SUB  @", "RST  10H",
    /* D8 */ "RET  C", "EXX", "JP   C,!", "IN   A,(@)", "CALL C,!", "[DD]", "SBC  A,@", "RST  18H",
    /* E0 */ "RET  PO", "POP  I^", "JP   PO,!", "EX   (SP),I^", "CALL PO,!", "PUSH I^", "AND  @", "RST  20H",
    /* E8 */ "RET  PE", "JP   (I^)", "JP   PE,!", "EX   DE,HL", "CALL PE,!", "[ED]", "XOR  @", "RST  28H",
    /* F0 */ "RET  P", "POP  AF", "JP   P,!", "DI", "CALL P,!", "PUSH AF", "OR   @", "RST  30H",
    /* F8 */ "RET  M", "LD   SP,I^", "JP   M,!", "EI", "CALL M,!", "[FD]", "CP   @", "RST  38H",
};

// DD CB d op and FD CB d op, by op. The forms that also copy the result
// into a register name it in a load.
const char *const index_cb_templates[256] = {
    /* 00 */ "LD   B,RLC (I^+%)", "LD   C,RLC (I^+%)", "LD   D,RLC (I^+%)", "LD   E,RLC (I^+%)",
             "LD   H,RLC (I^+%)", "LD   L,RLC (I^+%)", "RLC  (I^+%)", "LD   A,RLC (I^+%)",
    /* 08 */ "LD   B,RRC (I^+%)", "LD   C,RRC (I^+%)", "LD   D,RRC (I^+%)", "LD   E,RRC (I^+%)",
             "LD   H,RRC (I^+%)", "LD   L,RRC (I^+%)", "RRC  (I^+%)", "LD   A,RRC (I^+%)",
    /* 10 */ "LD   B,RL (I^+%)", "LD   C,RL (I^+%)", "LD   D,RL (I^+%)", "LD   E,RL (I^+%)",
             "LD   H,RL (I^+%)", "LD   L,RL (I^+%)", "RL   (I^+%)", "LD   A,RL (I^+%)",
    /* 18 */ "LD   B,RR (I^+%)", "LD   C,RR (I^+%)", "LD   D,RR (I^+%)", "LD   E,RR (I^+%)",
             "LD   H,RR (I^+%)", "LD   L,RR (I^+%)", "RR   (I^+%)", "LD   A,RR (I^+%)",
    /* 20 */ "LD   B,SLA (I^+%)", "LD   C,SLA (I^+%)", "LD   D,SLA (I^+%)", "LD   E,SLA (I^+%)",
             "LD   H,SLA (I^+%)", "LD   L,SLA (I^+%)", "SLA  (I^+%)", "LD   A,SLA (I^+%)",
    /* 28 */ "LD   B,SRA (I^+%)", "LD   C,SRA (I^+%)", "LD   D,SRA (I^+%)", "LD   E,SRA (I^+%)",
             "LD   H,SRA (I^+%)", "LD   L,SRA (I^+%)", "SRA  (I^+%)", "LD   A,SRA (I^+%)",
    /* 30 */ "LD   B,SLL (I^+%)", "LD   C,SLL (I^+%)", "LD   D,SLL (I^+%)", "LD   E,SLL (I^+%)",
             "LD   H,SLL (I^+%)", "LD   L,SLL (I^+%)", "SLL  (I^+%)", "LD   A,SLL (I^+%)",
    /* 38 */ "LD   B,SRL (I^+%)", "LD   C,SRL (I^+%)", "LD   D,SRL (I^+%)", "LD   E,SRL (I^+%)",
             "LD   H,SRL (I^+%)", "LD   L,SRL (I^+%)", "SRL  (I^+%)", "LD   A,SRL (I^+%)",
    /* 40 */ "BIT  0,(I^+%)", "BIT  0,(I^+%)", "BIT  0,(I^+%)", "BIT  0,(I^+%)",
             "BIT  0,(I^+%)", "BIT  0,(I^+%)", "BIT  0,(I^+%)", "BIT  0,(I^+%)",
    /* 48 */ "BIT  1,(I^+%)", "BIT  1,(I^+%)", "BIT  1,(I^+%)", "BIT  1,(I^+%)",
             "BIT  1,(I^+%)", "BIT  1,(I^+%)", "BIT  1,(I^+%)", "BIT  1,(I^+%)",
    /* 50 */ "BIT  2,(I^+%)", "BIT  2,(I^+%)", "BIT  2,(I^+%)", "BIT  2,(I^+%)",
             "BIT  2,(I^+%)", "BIT  2,(I^+%)", "BIT  2,(I^+%)", "BIT  2,(I^+%)",
    /* 58 */ "BIT  3,(I^+%)", "BIT  3,(I^+%)", "BIT  3,(I^+%)", "BIT  3,(I^+%)",
             "BIT  3,(I^+%)", "BIT  3,(I^+%)", "BIT  3,(I^+%)", "BIT  3,(I^+%)",
    /* 60 */ "BIT  4,(I^+%)", "BIT  4,(I^+%)", "BIT  4,(I^+%)", "BIT  4,(I^+%)",
             "BIT  4,(I^+%)", "BIT  4,(I^+%)", "BIT  4,(I^+%)", "BIT  4,(I^+%)",
    /* 68 */ "BIT  5,(I^+%)", "BIT  5,(I^+%)", "BIT  5,(I^+%)", "BIT  5,(I^+%)",
             "BIT  5,(I^+%)", "BIT  5,(I^+%)", "BIT  5,(I^+%)", "BIT  5,(I^+%)",
    /* 70 */ "BIT  6,(I^+%)", "BIT  6,(I^+%)", "BIT  6,(I^+%)", "BIT  6,(I^+%)",
             "BIT  6,(I^+%)", "BIT  6,(I^+%)", "BIT  6,(I^+%)", "BIT  6,(I^+%)",
    /* 78 */ "BIT  7,(I^+%)", "BIT  7,(I^+%)", "BIT  7,(I^+%)", "BIT  7,(I^+%)",
             "BIT  7,(I^+%)", "BIT  7,(I^+%)", "BIT  7,(I^+%)", "BIT  7,(I^+%)",
    /* 80 */ "LD   B,RES 0,(I^+%)", "LD   C,RES 0,(I^+%)", "LD   D,RES 0,(I^+%)", "LD   E,RES 0,(I^+%)",
             "LD   H,RES 0,(I^+%)", "LD   L,RES 0,(I^+%)", "RES  0,(I^+%)", "LD   A,RES 0,(I^+%)",
    /* 88 */ "LD   B,RES 1,(I^+%)", "LD   C,RES 1,(I^+%)", "LD   D,RES 1,(I^+%)", "LD   E,RES 1,(I^+%)",
             "LD   H,RES 1,(I^+%)", "LD   L,RES 1,(I^+%)", "RES  1,(I^+%)", "LD   A,RES 1,(I^+%)",
    /* 90 */ "LD   B,RES 2,(I^+%)", "LD   C,RES 2,(I^+%)", "LD   D,RES 2,(I^+%)", "LD   E,RES 2,(I^+%)",
             "LD   H,RES 2,(I^+%)", "LD   L,RES 2,(I^+%)", "RES  2,(I^+%)", "LD   A,RES 2,(I^+%)",
    /* 98 */ "LD   B,RES 3,(I^+%)", "LD   C,RES 3,(I^+%)", "LD   D,RES 3,(I^+%)", "LD   E,RES 3,(I^+%)",
             "LD   H,RES 3,(I^+%)", "LD   L,RES 3,(I^+%)", "RES  3,(I^+%)", "LD   A,RES 3,(I^+%)",
    /* A0 */ "LD   B,RES 4,(I^+%)", "LD   C,RES 4,(I^+%)", "LD   D,RES 4,(I^+%)", "LD   E,RES 4,(I^+%)",
             "LD   H,RES 4,(I^+%)", "LD   L,RES 4,(I^+%)", "RES  4,(I^+%)", "LD   A,RES 4,(I^+%)",
    /* A8 */ "LD   B,RES 5,(I^+%)", "LD   C,RES 5,(I^+%)", "LD   D,RES 5,(I^+%)", "LD   E,RES 5,(I^+%)",
             "LD   H,RES 5,(I^+%)", "LD   L,RES 5,(I^+%)", "RES  5,(I^+%)", "LD   A,RES 5,(I^+%)",
    /* B0 */ "LD   B,RES 6,(I^+%)", "LD   C,RES 6,(I^+%)", "LD   D,RES 6,(I^+%)", "LD   E,RES 6,(I^+%)",
             "LD   H,RES 6,(I^+%)", "LD   L,RES 6,(I^+%)", "RES  6,(I^+%)", "LD   A,RES 6,(I^+%)",
    /* B8 */ "LD   B,RES 7,(I^+%)", "LD   C,RES 7,(I^+%)", "LD   D,RES 7,(I^+%)", "LD   E,RES 7,(I^+%)",
             "LD   H,RES 7,(I^+%)", "LD   L,RES 7,(I^+%)", "RES  7,(I^+%)", "LD   A,RES 7,(I^+%)",
    /* C0 */ "LD   B,SET 0,(I^+%)", "LD   C,SET 0,(I^+%)", "LD   D,SET 0,(I^+%)", "LD   E,SET 0,(I^+%)",
             "LD   H,SET 0,(I^+%)", "LD   L,SET 0,(I^+%)", "SET  0,(I^+%)", "LD   A,SET 0,(I^+%)",
    /* C8 */ "LD   B,SET 1,(I^+%)", "LD   C,SET 1,(I^+%)", "LD   D,SET 1,(I^+%)", "LD   E,SET 1,(I^+%)",
             "LD   H,SET 1,(I^+%)", "LD   L,SET 1,(I^+%)", "SET  1,(I^+%)", "LD   A,SET 1,(I^+%)",
    /* D0 */ "LD   B,SET 2,(I^+%)", "LD   C,SET 2,(I^+%)", "LD   D,SET 2,(I^+%)", "LD   E,SET 2,(I^+%)",
             "LD   H,SET 2,(I^+%)", "LD   L,SET 2,(I^+%)", "SET  2,(I^+%)", "LD   A,SET 2,(I^+%)",
    /* D8 */ "LD   B,SET 3,(I^+%)", "LD   C,SET 3,(I^+%)", "LD   D,SET 3,(I^+%)", "LD   E,SET 3,(I^+%)",
             "LD   H,SET 3,(I^+%)", "LD   L,SET 3,(I^+%)", "SET  3,(I^+%)", "LD   A,SET 3,(I^+%)",
    /* E0 */ "LD   B,SET 4,(I^+%)", "LD   C,SET 4,(I^+%)", "LD   D,SET 4,(I^+%)", "LD   E,SET 4,(I^+%)",
             "LD   H,SET 4,(I^+%)", "LD   L,SET 4,(I^+%)", "SET  4,(I^+%)", "LD   A,SET 4,(I^+%)",
    /* E8 */ "LD   B,SET 5,(I^+%)", "LD   C,SET 5,(I^+%)", "LD   D,SET 5,(I^+%)", "LD   E,SET 5,(I^+%)",
             "LD   H,SET 5,(I^+%)", "LD   L,SET 5,(I^+%)", "SET  5,(I^+%)", "LD   A,SET 5,(I^+%)",
    /* F0 */ "LD   B,SET 6,(I^+%)", "LD   C,SET 6,(I^+%)", "LD   D,SET 6,(I^+%)", "LD   E,SET 6,(I^+%)",
             "LD   H,SET 6,(I^+%)", "LD   L,SET 6,(I^+%)", "SET  6,(I^+%)", "LD   A,SET 6,(I^+%)",
    /* F8 */ "LD   B,SET 7,(I^+%)", "LD   C,SET 7,(I^+%)", "LD   D,SET 7,(I^+%)", "LD   E,SET 7,(I^+%)",
             "LD   H,SET 7,(I^+%)", "LD   L,SET 7,(I^+%)", "SET  7,(I^+%)", "LD   A,SET 7,(I^+%)",
};

// ED op.
const char *const ed_templates[256] = {
    /* 00 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 08 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 10 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 18 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 20 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 28 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 30 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 38 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 40 */ "IN   B,(C)", "OUT  (C),B", "SBC  HL,BC", "LD   (!),BC", "NEG", "RETN", "IM   0", "LD   I,A",
    /* 48 */ "IN   C,(C)", "OUT  (C),C", "ADC  HL,BC", "LD   BC,(!)", "NEG", "RETI", "IM   ?", "LD   R,A",
    /* 50 */ "IN   D,(C)", "OUT  (C),D", "SBC  HL,DE", "LD   (!),DE", "NEG", "RETN", "IM   1", "LD   A,I",
    /* 58 */ "IN   E,(C)", "OUT  (C),E", "ADC  HL,DE", "LD   DE,(!)", "NEG", "RETI", "IM   2", "LD   A,R",
    /* 60 */ "IN   H,(C)", "OUT  (C),H", "SBC  HL,HL", "LD   (!),HL", "NEG", "RETN", "IM   0", "RRD",
    /* 68 */ "IN   L,(C)", "OUT  (C),L", "ADC  HL,HL", "LD   HL,(!)", "NEG", "RETI", "IM   ?", "RLD",
    /* 70 */ "IN   X,(C)", "OUT  (C),0", "SBC  HL,SP", "LD   (!),SP", "NEG", "RETN", "IM   1", "NOP",
    /* 78 */ "IN   A,(C)", "OUT  (C),A", "ADC  HL,SP", "LD   SP,(!)", "NEG", "RETI", "IM   2", "NOP",
    /* 80 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 88 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 90 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* 98 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* A0 */ "LDI", "CPI", "INI", "OUTI", "NOP", "NOP", "NOP", "NOP",
    /* A8 */ "LDD", "CPD", "IND", "OUTD", "NOP", "NOP", "NOP", "NOP",
    /* B0 */ "LDIR", "CPIR", "INIR", "OTIR", "NOP", "NOP", "NOP", "NOP",
    /* B8 */ "LDDR", "CPDR", "INDR", "OTDR", "NOP", "NOP", "NOP", "NOP",
    /* C0 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* C8 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* D0 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* D8 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* E0 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* E8 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* F0 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
    /* F8 */ "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP", "NOP",
};


// The line being written, never beyond its Z80_DISASM_LINE characters.
struct Line {
    // The caller's buffer, which must hold at least Z80_DISASM_LINE characters.
    char *out;
    // Characters written so far, without the terminator. It stays at or below Z80_DISASM_LINE - 1,
    // so out[used] is a valid place for the terminator.
    size_t used = 0;
    void put(char c) {
        // One place is kept back for the terminator, and what does not fit is dropped without
        // notice. The longest text the templates produce is 38 characters: 18 for the address and
        // byte columns, then 20 for a form such as LD   B,RES 0,(IX+05). A constant below 39 would
        // cut that line short.
        if (used + 1 < Z80_DISASM_LINE) out[used++] = c;
        // Written after every character, even a dropped one, so the buffer is a valid string
        // whenever this returns and no closing step is needed.
        out[used] = '\0';
    }
    // Goes through the character version, so the same limit holds. An empty string adds nothing,
    // not even a terminator; disassemble_z80 therefore relies on the address, which it writes
    // first, to terminate the buffer.
    void put(const char *s) {
        while (*s) put(*s++);
    }
};

}  // namespace

// Works in three steps: choose the template, fetch the operands it names, then write the line. The
// whole instruction has to be read before anything is written, because the byte column stands to
// the left of the mnemonic and must know how far addr has moved. There is no failure result: the
// tables have an entry for every opcode value, so any bytes give a line and an address to go on
// from.
int disassemble_z80(char *out, int addr) {
    // Kept apart from addr because the address and byte columns are written after addr has moved
    // on. The mask lets a caller pass an address beyond 16 bits: 0x10005 is listed as 0005.
    const int start = addr & 0xFFFF;
    addr = start;
    // Reads a byte and steps addr, which it holds by reference. Only the address given to z80_peek
    // is masked; addr itself may run past 0xFFFF. For a three-byte instruction at FFFF the bytes
    // come from FFFF, 0000 and 0001 while addr goes to 0x10002, and the byte column below relies
    // on that.
    auto next_byte = [&addr]() { return z80_peek(addr++ & 0xFFFF); };

    const char *templ;
    // Set only for DD and FD. The templates of the other three tables contain no ^, so this zero
    // is not written into a line.
    char index_letter = 0;
    // Minus one stands for not read yet; zero could not, since 00 is an ordinary displacement
    // byte.
    int displacement = -1;   // read before the opcode of DD CB d op and FD CB d op
    const uint8_t first = next_byte();
    if (first == 0xCB) {
        // The byte after CB is the whole opcode and these forms have no operands, so the
        // instruction is two bytes: CB 47 gives BIT  0,A.
        templ = cb_templates[next_byte()];
    } else if (first == 0xDD || first == 0xFD) {
        // DD and FD share their tables, and this letter is the one difference: E5 is PUSH IX after
        // DD and PUSH IY after FD.
        index_letter = first == 0xDD ? 'X' : 'Y';
        const uint8_t op = next_byte();
        // CB has to be caught before the ordinary lookup because the bytes after it come in
        // another order, the displacement third and the opcode last. DD CB 05 06 takes 05 as the
        // displacement and 06 as the table index, giving RLC  (IX+05).
        if (op == 0xCB) {
            displacement = next_byte();
            templ = index_cb_templates[next_byte()];
        } else {
            // Here a displacement, if the template has one, follows the opcode and is read further
            // down with the other operands. Where the prefix changes nothing in the text it still
            // counts towards the length: DD 47 is a two-byte LD   B,A.
            templ = index_templates[op];
        }
    } else if (first == 0xED) {
        // ED opcodes without an instruction in the table have a NOP entry, so ED 00 is listed as a
        // two-byte NOP and the listing goes on after both bytes.
        templ = ed_templates[next_byte()];
    } else {
        templ = main_templates[first];
    }

    // The operands are read in this order, which is the order of their bytes
    // in every instruction that has more than one (DD 36 d n). A template
    // holds each placeholder at most once.
    char word[5] = "", disp[3] = "", imm[3] = "", target[5] = "";
    // The template decides whether bytes are read at all. A placeholder that is absent consumes
    // nothing, so the length of an instruction follows from its template, and a wrong placeholder
    // in a table would put the following lines of a listing out of step.
    if (std::strchr(templ, '!')) {
        // 16-bit operands are stored low byte first. The low byte is read in a statement of its
        // own because C++ does not fix the order in which function arguments are evaluated; two
        // next_byte calls in one snprintf could swap the halves. 21 34 12 gives 1234.
        const uint8_t low = next_byte();
        std::snprintf(word, sizeof word, "%02X%02X", next_byte(), low);
    }
    // Uses the displacement taken before the opcode of a DD CB or FD CB form, otherwise reads it
    // now; the conditional operator calls next_byte only in the second case, so no extra byte is
    // consumed. The value is shown as the raw byte, without a sign: FB, which is -5, appears as
    // (IX+FB). The same placeholder carries the jump byte of DD 18 05, listed as JR   05.
    if (std::strchr(templ, '%')) std::snprintf(disp, sizeof disp, "%02X", displacement >= 0 ? displacement : next_byte());
    // In DD 36 05 7F the line above has taken 05, which leaves 7F for here and gives LD
    // (IX+05),7F.
    if (std::strchr(templ, '@')) std::snprintf(imm, sizeof imm, "%02X", next_byte());
    if (std::strchr(templ, '#')) {
        // The cast makes the byte signed, so 80 to FF jump backwards.
        const int8_t offset = static_cast<int8_t>(next_byte());
        // The offset counts from the byte after the jump, which is where addr stands now that the
        // offset has been read. 18 FE at 1000 leaves addr at 1002 and gives 1002 - 2 = 1000, a
        // jump to itself. The mask wraps both ways: 18 FD at 0000 gives FFFF.
        std::snprintf(target, sizeof target, "%04X", (addr + offset) & 0xFFFF);
    }

    Line line{out};
    // Enough for both uses: the address with its two spaces takes seven characters including the
    // terminator, a byte cell takes four.
    char piece[8];
    std::snprintf(piece, sizeof piece, "%04X  ", start);
    line.put(piece);
    // Four cells of three columns, filled or blank, so the mnemonic starts 18 characters in
    // whatever the length. Four cells cover the longest forms, such as DD 21 n n, DD 36 d n and DD
    // CB d op.
    for (int a = start; a < start + 4; ++a) {
        // Compares unmasked addresses. For a three-byte instruction at FFFF, a runs through FFFF,
        // 10000, 10001 and 10002 with addr at 10002, so three cells are filled and the last is
        // blank. Had addr been wrapped to 0002, the test would fail at once and no byte would be
        // shown.
        if (a < addr)
            std::snprintf(piece, sizeof piece, "%02X ", z80_peek(a & 0xFFFF));
        else
            std::snprintf(piece, sizeof piece, "   ");
        // Blank cells are written too; without them the mnemonic of a one-byte instruction would
        // stand nine columns further left.
        line.put(piece);
    }
    // Copies the template, which carries its own padding after the mnemonic, and swaps each
    // placeholder for the text prepared above. The five placeholder characters can therefore not
    // be used literally in a template. For FD 21 34 12, LD   I^,! becomes LD   IY,1234.
    for (const char *t = templ; *t; ++t) {
        switch (*t) {
        // Only the letter is put in; the text around it completes the name, so I^h becomes IXh or
        // IYh.
        case '^': line.put(index_letter); break;
        case '!': line.put(word); break;
        case '%': line.put(disp); break;
        case '@': line.put(imm); break;
        case '#': line.put(target); break;
        default: line.put(*t); break;
        }
    }
    // Masked only now that the byte column is done. A listing made by passing this value back as
    // the next addr, as the debugger's d command does, runs on from FFFF to 0000.
    return addr & 0xFFFF;
}
