# Machine reset, snapshot mapping and the Multiface II.
orvix_gtest(hardware_state_tests
  SOURCES video_harness.cpp test_reset.cpp test_snapshot_mapping.cpp test_multiface.cpp
  LIBS orvix_machine orvix_core orvix_machine)
