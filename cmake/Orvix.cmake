# Build helpers shared by every folder.

# The hot code (the core's dispatch and routines, video timing, the
# renderers, the sound synthesis) is compiled with the project's own
# optimisation in every optimised build type, after and so over whatever
# CMAKE_CXX_FLAGS_<CONFIG> holds: Release, RelWithDebInfo, MinSizeRel and
# ./orvix.sh then run it at the same speed. -O2 rather than CMake's -O3 for
# Release: as fast for the core, video and sound, in less code.
set(ORVIX_HOT_FLAGS -O2)
#   orvix_hot_code([TARGETS t...] [SOURCES s...]); sources belong to targets
#   of the calling folder.
function(orvix_hot_code)
  cmake_parse_arguments(ARG "" "" "TARGETS;SOURCES" ${ARGN})
  set(flags "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${ORVIX_HOT_FLAGS}>")
  foreach(target ${ARG_TARGETS})
    target_compile_options(${target} PRIVATE ${flags})
  endforeach()
  if(ARG_SOURCES)
    set_property(SOURCE ${ARG_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${flags})
  endif()
endfunction()

# A library of every .cpp in the calling folder.
function(orvix_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# A GoogleTest executable whose cases CTest lists one by one.
#   orvix_gtest(name SOURCES a.cpp b.cpp LIBS lib... [LABELS l...] [PROPERTIES k v ...])
find_package(GTest REQUIRED)
include(GoogleTest)
function(orvix_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVIX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ORVIX_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  # An empty LABELS value would vanish from the list and take the next
  # property's name as its value, so it is only passed when given.
  set(props ${ARG_PROPERTIES})
  if(ARG_LABELS)
    list(PREPEND props LABELS "${ARG_LABELS}")
  endif()
  if(props)
    set(props PROPERTIES ${props})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    ${props})
endfunction()

# A Z80 program assembled with Debian's z80asm into a raw binary:
#   orvix_z80_program(out_var source.asm [included files...]) sets out_var to
#   the .bin path. A program includes files by their path from the project
#   root; the files its own include lines name are found in it, so that a
#   change to one assembles it again (further ones may be named here).
find_program(Z80ASM z80asm)
function(orvix_z80_program out src)
  if(NOT Z80ASM)
    message(FATAL_ERROR "z80asm not found: install the z80asm package")
  endif()
  get_filename_component(stem ${src} NAME_WE)
  set(bin ${CMAKE_CURRENT_BINARY_DIR}/z80/${stem}.bin)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  set(deps ${source})
  file(STRINGS ${source} include_lines REGEX "^[ \t]*include[ \t]+\"")
  foreach(line ${include_lines})
    string(REGEX REPLACE "^[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
    list(APPEND deps ${PROJECT_SOURCE_DIR}/${included})
  endforeach()
  foreach(included ${ARGN})
    list(APPEND deps ${PROJECT_SOURCE_DIR}/${included})
  endforeach()
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/z80
    COMMAND ${Z80ASM} -I ${PROJECT_SOURCE_DIR} -o ${bin} ${CMAKE_CURRENT_SOURCE_DIR}/${src}
    DEPENDS ${deps}
    COMMENT "Assembling ${src}")
  set(${out} ${bin} PARENT_SCOPE)
endfunction()

# Within a *.cmake fragment of tests/ or bench/, CMAKE_CURRENT_SOURCE_DIR is
# the fragment's folder, so sources are named relative to it.
