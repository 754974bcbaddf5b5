orvix_z80_program(firmware_bench_bin firmware_bench.asm tests/hardware/crtc_pairs.inc bench/pen_inks.inc)
add_executable(bench_firmware firmware_bench.cpp ${firmware_bench_bin})
target_link_libraries(bench_firmware PRIVATE orvix_machine)
target_compile_definitions(bench_firmware PRIVATE FIRMWARE_BENCH_BIN="${firmware_bench_bin}")
