# orvix-headless resuming a snapshot of a program of our own.
orvix_z80_program(headless_sna_program sna_program.asm)
orvix_gtest(headless_snapshot_tests
  SOURCES test_headless_snapshot.cpp ${headless_sna_program}
)
target_compile_definitions(headless_snapshot_tests PRIVATE
  ORVIX_HEADLESS="$<TARGET_FILE:orvix-headless>"
  HEADLESS_SNA_PROGRAM="${headless_sna_program}")
add_dependencies(headless_snapshot_tests orvix-headless)
