orvix_gtest(media_snapshot_tests
  SOURCES test_snapshot_file.cpp
  LIBS orvix_machine)
