orvix_z80_program(video_rom_bin video_rom.asm tests/hardware/crtc_pairs.inc)
orvix_gtest(hardware_video_tests
  SOURCES video_harness.cpp test_ports.cpp test_crtc.cpp test_gate_array.cpp
          test_video_timing.cpp test_renderers.cpp test_machine_programs.cpp ${video_rom_bin}
  LIBS orvix_machine)
target_compile_definitions(hardware_video_tests PRIVATE VIDEO_ROM_BIN="${video_rom_bin}")
