# The program itself under a private X server, with the tests' own system ROM.
if(TARGET orvix)
  orvix_z80_program(bench_app_rom ../tests/frontend/app_rom.asm)
  add_executable(bench_frontend frontend_bench.cpp ${PROJECT_SOURCE_DIR}/tests/frontend/app_session.cpp
                 ${bench_app_rom})
  target_link_libraries(bench_frontend PRIVATE orvix_machine X11)
  add_dependencies(bench_frontend orvix)
  target_compile_definitions(bench_frontend PRIVATE ORVIX_PROGRAM="$<TARGET_FILE:orvix>" APP_ROM="${bench_app_rom}")
endif()
