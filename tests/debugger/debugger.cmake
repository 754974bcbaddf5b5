# The disassembler and the debugger on the core tests' machine: RAM behind
# the real page maps and hooks that keep the video update's contract.
orvix_gtest(debugger_tests
  SOURCES test_disassembler.cpp test_debugger.cpp ../core/z80_fixture.cpp
  LIBS orvix_debugger orvix_core)
target_compile_definitions(debugger_tests PRIVATE Z80ASM="${Z80ASM}")
