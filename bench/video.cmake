orvix_z80_program(video_bench_bin video_bench.asm tests/hardware/crtc_pairs.inc bench/pen_inks.inc)
add_executable(bench_video video_bench.cpp ${video_bench_bin})
target_link_libraries(bench_video PRIVATE orvix_machine)
target_compile_definitions(bench_video PRIVATE VIDEO_BENCH_BIN="${video_bench_bin}")
