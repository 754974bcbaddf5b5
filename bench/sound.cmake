find_package(benchmark REQUIRED)
add_executable(bench_psg psg_bench.cpp)
target_link_libraries(bench_psg PRIVATE orvix_machine benchmark::benchmark benchmark::benchmark_main)
