# How a module is built; the rules behind these functions are in cmake/README.md.

# Test objects are compiled far more often than they run: no optimisation, line tables only.
set(VX_TEST_COMPILE_OPTIONS -O0 -g1)
# Every test file parses the test framework: precompiled once per test program.
set(VX_TEST_PCH <gtest/gtest.h> <string> <vector> <memory>)

# _vx_tests(<target> <libs>... [PCH <headers>...]) builds <dir>/tests/*.cpp into <target>_tests,
# linked with <libs>, and registers it with CTest.
function(_vx_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;PCH" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT BUILD_TESTING OR NOT _tests)
    return()
  endif()
  add_executable(${target}_tests ${_tests})
  target_link_libraries(${target}_tests PRIVATE ${ARG_LIBS} vx_testing GTest::gtest GTest::gtest_main)
  target_compile_options(${target}_tests PRIVATE ${VX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target}_tests PRIVATE ${VX_TEST_PCH} ${ARG_PCH})
  _vx_test_paths_file(${target}_tests)
  gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# _vx_fuzzers(<libs>...): in a VX_FUZZ build, each <dir>/fuzz/*.cpp becomes a libFuzzer program.
function(_vx_fuzzers)
  if(NOT VX_FUZZ)
    return()
  endif()
  file(GLOB _fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(_f ${_fuzz})
    get_filename_component(_name ${_f} NAME_WE)
    add_executable(${_name} ${_f})
    target_link_libraries(${_name} PRIVATE ${ARGN})
    target_link_options(${_name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endfunction()

# vx_module(<target> [DEPS <libs>...] [TEST_DEPS <libs>...] [PCH <headers>...]) builds
# <dir>/src/*.cpp into a static library with <dir>/include public, its tests and its fuzzers.
# PCH names the heavy outside headers (Qt's) that most of the module's files parse.
function(vx_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;PCH" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  _vx_tests(${target} LIBS ${target} ${ARG_TEST_DEPS} PCH ${ARG_PCH})
  _vx_fuzzers(${target})
endfunction()

# The editor's subsystems are parts of one link unit, vx_editor: the calls the design has
# between them (document and view, document and merge) resolve inside it, whatever the order
# of the parts. Which part may include which is the layer check's business
# (tools/check-layers), not the link's. vx_editor_headers carries every part's include folder
# and what the parts build on.
add_library(vx_editor_headers INTERFACE)

# vx_editor_part(<target> [DEPS <libs>...] [TEST_DEPS <libs>...] [PCH <headers>...]) makes
# <dir>/src/*.cpp an object library of vx_editor, with <dir>/include for every part; its tests
# and fuzzers link the whole unit.
function(vx_editor_part target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;PCH" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} OBJECT ${_src})
  target_include_directories(vx_editor_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(vx_editor_headers INTERFACE ${ARG_DEPS})
  target_link_libraries(${target} PUBLIC vx_editor_headers)
  if(ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  set_property(GLOBAL APPEND PROPERTY VX_EDITOR_PARTS ${target})
  _vx_tests(${target} LIBS vx_editor ${ARG_TEST_DEPS} PCH ${ARG_PCH})
  _vx_fuzzers(vx_editor)
endfunction()

# vx_editor_unit() makes vx_editor of the parts declared so far; called once, after them all.
function(vx_editor_unit)
  get_property(_parts GLOBAL PROPERTY VX_EDITOR_PARTS)
  add_library(vx_editor STATIC)
  foreach(_p ${_parts})
    target_sources(vx_editor PRIVATE $<TARGET_OBJECTS:${_p}>)
  endforeach()
  target_link_libraries(vx_editor PUBLIC vx_editor_headers)
endfunction()

# vx_test_paths(<target> <NAME> <path> ...) gives a test program the folders and files it looks
# things up in, through VxTestPath("NAME") (vx/testing/testpaths.h); every program has
# VX_SOURCE_DIR (the top folder) and VX_TEST_SOURCE_DIR (its tests/ folder). They are compiled
# into one generated file of the program: no other object names this checkout's folders, so
# the compiler cache serves another clone of the tree.
function(vx_test_paths target)
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _value)
    set_property(TARGET ${target} APPEND PROPERTY VX_TEST_PATH_ROWS "        {\"${_name}\", \"${_value}\"},")
  endwhile()
endfunction()

function(_vx_test_paths_file target)
  vx_test_paths(${target} VX_SOURCE_DIR ${CMAKE_SOURCE_DIR} VX_TEST_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${_out} CONTENT
"// Generated by the build: the paths this test program looks things up in.
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* VxTestPath(const char* name)
{
    static const struct {
        const char* name;
        const char* value;
    } rows[] = {
$<TARGET_GENEX_EVAL:${target},$<JOIN:$<TARGET_PROPERTY:${target},VX_TEST_PATH_ROWS>,\n>>
    };
    for (const auto& row : rows)
        if (std::strcmp(row.name, name) == 0) return row.value;
    std::fprintf(stderr, \"VxTestPath: the build gives no path %s\\n\", name);
    std::abort();
}
")
  target_sources(${target} PRIVATE ${_out})
  set_source_files_properties(${_out} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
