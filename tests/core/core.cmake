orvix_gtest(core_tests
  SOURCES z80_fixture.cpp test_page_maps.cpp test_dispatch.cpp test_interrupts.cpp test_main_page.cpp
    test_cb_page.cpp test_index_pages.cpp test_ed_page.cpp test_block.cpp
  LIBS orvix_core)
