# The file selector over a folder of 10,000 disk images, without a display.
if(TARGET orvix_frontend)
  add_executable(bench_listing listing_bench.cpp ${PROJECT_SOURCE_DIR}/tests/media/zip_builder.cpp)
  target_link_libraries(bench_listing PRIVATE orvix_frontend)
  orvix_append_resources(bench_listing)
endif()
