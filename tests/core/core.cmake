orvix_gtest(core_tests
  SOURCES test_page_maps.cpp core_fixture.cpp
  LIBS orvix_core)
