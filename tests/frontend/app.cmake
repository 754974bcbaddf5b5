# The program itself: the headless tests of its windows, menus and dialogs,
# and the end-to-end tests that start it under an X server of their own with
# a system ROM of ours.
orvix_gtest(frontend_app_tests
  SOURCES app_fixture.cpp test_app_windows.cpp test_app_menus.cpp test_app_file_selector.cpp test_app_selector_keys.cpp
    ${PROJECT_SOURCE_DIR}/tests/media/zip_builder.cpp
  LIBS orvix_frontend)
orvix_append_resources(frontend_app_tests)

# Each test starts its own Xvfb on a free display, so they may run side by
# side and need no lock on the shared server.
orvix_z80_program(app_rom app_rom.asm)
orvix_gtest(frontend_e2e_tests
  SOURCES app_session.cpp test_app_e2e.cpp ${PROJECT_SOURCE_DIR}/tests/media/zip_builder.cpp ${app_rom}
  LIBS orvix_machine X11
  PROPERTIES TIMEOUT 300)
add_dependencies(frontend_e2e_tests orvix)
target_compile_definitions(frontend_e2e_tests PRIVATE ORVIX_PROGRAM="$<TARGET_FILE:orvix>" APP_ROM="${app_rom}")
