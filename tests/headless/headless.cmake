# The driver run on a test ROM of our own, checked on its picture, RAM and
# sound.
orvix_z80_program(headless_test_rom test_rom.asm)
orvix_gtest(headless_tests
  SOURCES test_headless.cpp ${headless_test_rom}
)
target_compile_definitions(headless_tests PRIVATE
  ORVIX_HEADLESS="$<TARGET_FILE:orvix-headless>"
  HEADLESS_TEST_ROM="${headless_test_rom}")
add_dependencies(headless_tests orvix-headless)
