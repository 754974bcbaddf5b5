# orvix-debug: the debugger on the whole machine, on the terminal. A
# development tool, built with the tests and not installed.
add_executable(orvix-debug orvix_debug.cpp)
# The core and the devices call each other, so the two libraries are
# searched again.
target_link_libraries(orvix-debug PRIVATE orvix_debugger orvix_machine orvix_core orvix_machine)

# The tool run on a pseudo-terminal and on piped input.
orvix_gtest(orvix_debug_tests SOURCES test_orvix_debug.cpp)
target_compile_definitions(orvix_debug_tests PRIVATE ORVIX_DEBUG="$<TARGET_FILE:orvix-debug>")
add_dependencies(orvix_debug_tests orvix-debug)
