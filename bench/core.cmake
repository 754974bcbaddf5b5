add_executable(bench_core bench_core.cpp ${PROJECT_SOURCE_DIR}/tests/core/cpm_machine.cpp)
target_link_libraries(bench_core PRIVATE orvix_core)
target_compile_definitions(bench_core PRIVATE ORVIX_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
