# Headless toolkit tests: the library runs without a display and `screen` is
# an 8-bit memory bitmap.
orvix_gtest(toolkit_tests
  SOURCES fixture.cpp model.cpp test_paint_model.cpp test_regions.cpp test_tree.cpp
  LIBS orvix_toolkit)
