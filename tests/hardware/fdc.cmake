orvix_gtest(hardware_fdc_tests
  SOURCES test_fdc_phases.cpp test_fdc_data.cpp
  LIBS orvix_machine)
