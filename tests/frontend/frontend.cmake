# Headless front-end tests: configuration, sound output, joysticks, capture.
orvix_gtest(frontend_tests
  SOURCES frontend_test.cpp test_config.cpp test_config_file.cpp test_sound_output.cpp test_joystick.cpp test_capture.cpp
  LIBS orvix_frontend)

# Reads a start directory's configuration and prints what it set: the
# configuration tests run it as another user, since CI runs as root, for
# whom every directory is writable.
add_executable(frontend_config_probe config_probe.cpp)
target_link_libraries(frontend_config_probe PRIVATE orvix_frontend)
add_dependencies(frontend_tests frontend_config_probe)
target_compile_definitions(frontend_tests PRIVATE ORVIX_CONFIG_PROBE="$<TARGET_FILE:frontend_config_probe>")
