# Headless toolkit tests: the library runs without a display and `screen` is
# an 8-bit memory bitmap.
orvix_gtest(toolkit_tests
  SOURCES fixture.cpp model.cpp test_paint_model.cpp test_regions.cpp test_tree.cpp test_events.cpp test_cursor.cpp test_widgets.cpp test_edit_box.cpp test_list_box.cpp test_menu.cpp test_check_box.cpp
  LIBS orvix_toolkit)

# Under the X server the test run starts (DISPLAY); one test process at a
# time may use it. Each step waits up to a minute for the program to see it,
# so a loaded machine makes these slow, not wrong; unloaded each takes a few
# seconds.
orvix_gtest(toolkit_x11_tests
  SOURCES xsession.cpp test_x11_widgets.cpp test_x11_menu.cpp test_x11_pointer.cpp
  LIBS orvix_toolkit
  PROPERTIES RESOURCE_LOCK xserver TIMEOUT 300)
