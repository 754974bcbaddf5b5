# The resource datafile as the program gets it: appended to the test program
# and loaded by the name "#", checked object by object and against the
# build's orvix.dat.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
orvix_gtest(resource_tests SOURCES test_resources.cpp LIBS orvix_machine PkgConfig::ALLEGRO)
orvix_append_resources(resource_tests)
get_target_property(datafile orvix_datafile ORVIX_DATAFILE)
target_compile_definitions(resource_tests PRIVATE ORVIX_DATAFILE="${datafile}")
