orvix_gtest(core_tests
  SOURCES z80_fixture.cpp test_page_maps.cpp test_dispatch.cpp test_interrupts.cpp test_main_page.cpp
  LIBS orvix_core)
