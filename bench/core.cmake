add_executable(bench_core bench_core.cpp ${PROJECT_SOURCE_DIR}/tests/core/cpm_machine.cpp)
target_link_libraries(bench_core PRIVATE orvix_core)
# Its do-nothing hardware stands in for the real hot path, so it is built as
# the hot code is, the same in every optimised build type.
orvix_hot_code(TARGETS bench_core)
target_compile_definitions(bench_core PRIVATE ORVIX_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
