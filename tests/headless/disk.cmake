# orvix-headless with disk images in its drives, read by a test ROM of our own.
orvix_z80_program(headless_disk_rom disk_rom.asm)
orvix_gtest(headless_disk_tests
  SOURCES test_headless_disk.cpp ${headless_disk_rom}
)
target_compile_definitions(headless_disk_tests PRIVATE
  ORVIX_HEADLESS="$<TARGET_FILE:orvix-headless>"
  HEADLESS_DISK_ROM="${headless_disk_rom}")
add_dependencies(headless_disk_tests orvix-headless)
