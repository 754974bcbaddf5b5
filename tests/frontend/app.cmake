# The program itself: the headless tests of its windows, menus and dialogs.
orvix_gtest(frontend_app_tests
  SOURCES app_fixture.cpp test_app_windows.cpp test_app_menus.cpp
  LIBS orvix_frontend)
orvix_append_resources(frontend_app_tests)
