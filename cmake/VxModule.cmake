# How a module is built; the rules behind these functions are in cmake/README.md.
set(VX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Test objects are compiled far more often than they run: no optimisation, line tables only.
set(VX_TEST_COMPILE_OPTIONS -O0 -g1)
# Every test file parses the test framework: precompiled once per test program.
set(VX_TEST_PCH <gtest/gtest.h> <string> <vector> <memory>)

# Test sources are compiled a few to an object (cmake/vx_unity.py picks files whose file-local
# names do not meet): most of a test file's compile is the headers it parses, not its own code.
option(VX_UNITY_TESTS "Compile test sources several to an object" ON)
# The libraries' sources too: a library source's compile is mostly the headers it parses.
option(VX_UNITY_LIBS "Compile library sources several to an object" ON)
set(VX_UNITY_FILES 12 CACHE STRING "At most this many test sources to an object")
set(VX_UNITY_LINES 3500 CACHE STRING "At most this many lines of test sources to an object")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The cases of a test program run this many to a process in the test command's run.
set(VX_TEST_BATCH_CASES 30 CACHE STRING "Test cases a process in a batched run (VX_TEST_BATCH=1)")

# _vx_unity(<target> <sources>...) queues <target>'s sources for grouping: one run of
# cmake/vx_unity.py for the whole tree, at the end of the configure (_vx_unity_all), gives the
# target its unity files and the sources that compile alone. A build after an edit of a source
# regroups them into that layout (a custom command), so an edit does not configure again.
function(_vx_unity target)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  string(JOIN ";" _list ${ARGN})
  set_property(GLOBAL APPEND_STRING PROPERTY VX_UNITY_MANIFEST "${target}\t${_dir}\t${_list}\n")
  get_property(_queued GLOBAL PROPERTY VX_UNITY_TARGETS)
  if(NOT _queued)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vx_unity_all)
  endif()
  set_property(GLOBAL APPEND PROPERTY VX_UNITY_TARGETS ${target})
  set_property(TARGET ${target} PROPERTY VX_UNITY_DIR ${_dir})
  set_property(TARGET ${target} PROPERTY VX_UNITY_SOURCES ${ARGN})
endfunction()

# _vx_sources(<target> <grouped> <sources>...): the sources of <target>, grouped into unity files
# when <grouped> is on (VX_UNITY_TESTS or VX_UNITY_LIBS), else one object each.
function(_vx_sources target grouped)
  if(grouped)
    _vx_unity(${target} ${ARGN})
    # A type of an anonymous namespace used by a later member (a fixture as its cases' base):
    # harmless, but GCC says so for every file that is not the main file of its object.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  else()
    target_sources(${target} PRIVATE ${ARGN})
  endif()
endfunction()

function(_vx_unity_all)
  set(_manifest ${CMAKE_BINARY_DIR}/vx_unity_manifest.txt)
  get_property(_text GLOBAL PROPERTY VX_UNITY_MANIFEST)
  file(WRITE ${_manifest} "${_text}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${VX_CMAKE_DIR}/vx_unity.py configure ${_manifest}
                          ${VX_UNITY_FILES} ${VX_UNITY_LINES}
                  OUTPUT_VARIABLE _rows RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cmake/vx_unity.py failed")
  endif()
  string(REPLACE "\n" ";" _rows "${_rows}")
  foreach(_row IN LISTS _rows)
    if(_row MATCHES "^([^\t]+)\t(.+)$")
      target_sources(${CMAKE_MATCH_1} PRIVATE ${CMAKE_MATCH_2})
    endif()
  endforeach()
  get_property(_targets GLOBAL PROPERTY VX_UNITY_TARGETS)
  foreach(_t IN LISTS _targets)
    get_property(_dir TARGET ${_t} PROPERTY VX_UNITY_DIR)
    get_property(_src TARGET ${_t} PROPERTY VX_UNITY_SOURCES)
    file(GLOB _unity ${_dir}/unity_*.cpp)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_dir}/regroup)
    if(_unity)
      add_custom_command(OUTPUT ${_dir}/stamp
        COMMAND ${Python3_EXECUTABLE} ${VX_CMAKE_DIR}/vx_unity.py build ${_dir} ${_dir}/stamp ${_src}
        DEPENDS ${_src} ${VX_CMAKE_DIR}/vx_unity.py
        BYPRODUCTS ${_unity}
        COMMENT "Grouping the sources of ${_t}"
        VERBATIM)
      add_custom_target(${_t}_unity DEPENDS ${_dir}/stamp)
      add_dependencies(${_t} ${_t}_unity)
    endif()
  endforeach()
endfunction()

# _vx_tests(<target> <libs>... [PCH <headers>...]) builds <dir>/tests/*.cpp into <target>_tests,
# linked with <libs>, and registers it with CTest: one case a process under the case's name, or,
# when ctest runs with VX_TEST_BATCH=1, VX_TEST_BATCH_CASES cases a process (cmake/VxTestBatches.cmake).
# A case whose name matches a regex in the program's VX_TEST_ALONE property, and every death
# test, keeps a process of its own in both.
function(_vx_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;PCH" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT BUILD_TESTING OR NOT _tests)
    return()
  endif()
  add_executable(${target}_tests)
  _vx_sources(${target}_tests ${VX_UNITY_TESTS} ${_tests})
  target_link_libraries(${target}_tests PRIVATE ${ARG_LIBS} vx_testing GTest::gtest GTest::gtest_main)
  target_compile_options(${target}_tests PRIVATE ${VX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target}_tests PRIVATE ${VX_TEST_PCH} ${ARG_PCH})
  _vx_test_paths_file(${target}_tests)
  # Fonts' caches are kept for the whole run in the build folder: a test that gives itself a
  # fresh home would otherwise have fontconfig scan every font again in each process.
  set(_env "QT_QPA_PLATFORM=offscreen;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")
  gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${_env}")
  set(_each ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests[1]_include.cmake)
  set(_batches ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests_batches.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests_include.cmake)
  string(REPLACE ";" "|" _env_arg "${_env}")
  set(_alone "$<TARGET_PROPERTY:${target}_tests,VX_TEST_ALONE>")
  add_custom_command(TARGET ${target}_tests POST_BUILD
    BYPRODUCTS ${_batches}
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target}_tests -D TEST_EXECUTABLE=$<TARGET_FILE:${target}_tests>
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D CTEST_FILE=${_batches}
            -D BATCH_CASES=${VX_TEST_BATCH_CASES}
            "-D ALONE=^[^.]*DeathTest[.]$<$<BOOL:${_alone}>:|$<JOIN:${_alone},|>>"
            "-D TEST_ENVIRONMENT=${_env_arg}"
            -P ${VX_CMAKE_DIR}/VxTestBatches.cmake
    VERBATIM)
  file(WRITE ${_include}
"if(\"\$ENV{VX_TEST_BATCH}\" STREQUAL \"1\")
  if(EXISTS \"${_batches}\")
    include(\"${_batches}\")
  else()
    add_test(${target}_tests_NOT_BUILT ${target}_tests_NOT_BUILT)
  endif()
else()
  include(\"${_each}\")
endif()
")
  get_property(_includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM _includes ${_each})
  list(APPEND _includes ${_include})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${_includes})
endfunction()

# vx_test_alone(<target> <regex>...): the cases of <target> whose names (Suite.Case) match keep a
# process of their own in a batched run - cases that leave the process changed for good.
function(vx_test_alone target)
  # A build without tests (the sanitizer build) has no test programs to mark.
  if(NOT BUILD_TESTING)
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY VX_TEST_ALONE ${ARGN})
endfunction()

# ---- The sanitizer build's fuzzers (VX_FUZZ) ----
# What the editor's fuzzers link for the editor's model (its document, text, objects, barcodes
# and merge): the model library alone.
set(VX_FUZZ_EDITOR_MODEL vx_editor_model)

# vx_fuzzer(<name> SOURCES <files>... LIBS <libs>...): one libFuzzer program, in the fuzzers'
# folder where tools/fuzz runs it.
function(vx_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # lld links a sanitized editor fuzzer in a quarter of the time of the default linker.
  target_link_options(${name} PRIVATE -fsanitize=fuzzer -fuse-ld=lld)
  # A fuzzer has no meta-object code of its own: no moc pass, no moc object.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# _vx_fuzzers(<libs>...): in a VX_FUZZ build, each <dir>/fuzz/*.cpp becomes a fuzzer linked with
# <libs>. A <dir>/fuzz/CMakeLists.txt declares the folder's fuzzers itself instead (a reader
# taken without the rest of its module).
function(_vx_fuzzers)
  if(NOT VX_FUZZ)
    return()
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
    return()
  endif()
  file(GLOB _fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(_f ${_fuzz})
    get_filename_component(_name ${_f} NAME_WE)
    vx_fuzzer(${_name} SOURCES ${_f} LIBS ${ARGN})
  endforeach()
endfunction()

# vx_module(<target> [DEPS <libs>...] [TEST_DEPS <libs>...] [PCH <headers>...]) builds
# <dir>/src/*.cpp into a static library with <dir>/include public, its tests and its fuzzers.
# PCH names the heavy outside headers (Qt's) that most of the module's files parse.
function(vx_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;PCH" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC)
  _vx_sources(${target} ${VX_UNITY_LIBS} ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  _vx_tests(${target} LIBS ${target} ${ARG_TEST_DEPS} PCH ${ARG_PCH})
  _vx_fuzzers(${target})
endfunction()

# The editor's subsystems stand in two libraries (editor/README.md): the model, vx_editor_model
# (the label document and everything it holds), and its windows, vx_editor, which links the
# model. A model part never calls a window: it reaches one through an interface or a
# registered function of its own, so the model links alone. Inside each library the calls
# between its parts resolve whatever the order of the parts. vx_editor_model_headers carries
# the model parts' include folders and what they build on; vx_editor_headers adds the
# windows'.
add_library(vx_editor_model_headers INTERFACE)
add_library(vx_editor_headers INTERFACE)
target_link_libraries(vx_editor_headers INTERFACE vx_editor_model_headers)

# vx_editor_part(<target> [MODEL] [DEPS <libs>...] [TEST_DEPS <libs>...] [PCH <headers>...])
# makes <dir>/src/*.cpp an object library of vx_editor_model (MODEL) or of vx_editor, with
# <dir>/include for the parts above it; the tests of a model part link the model only.
function(vx_editor_part target)
  cmake_parse_arguments(ARG "MODEL" "" "DEPS;TEST_DEPS;PCH" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} OBJECT)
  _vx_sources(${target} ${VX_UNITY_LIBS} ${_src})
  if(ARG_MODEL)
    set(_headers vx_editor_model_headers)
    set(_unit vx_editor_model)
    set_property(GLOBAL APPEND PROPERTY VX_EDITOR_MODEL_PARTS ${target})
  else()
    set(_headers vx_editor_headers)
    set(_unit vx_editor)
    set_property(GLOBAL APPEND PROPERTY VX_EDITOR_PARTS ${target})
  endif()
  target_include_directories(${_headers} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${_headers} INTERFACE ${ARG_DEPS})
  target_link_libraries(${target} PUBLIC ${_headers})
  if(ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  _vx_tests(${target} LIBS ${_unit} ${ARG_TEST_DEPS} PCH ${ARG_PCH})
  _vx_fuzzers(${VX_FUZZ_EDITOR_MODEL})
endfunction()

# vx_editor_unit() makes vx_editor_model and vx_editor of the parts declared so far; called
# once, after them all.
function(vx_editor_unit)
  get_property(_model GLOBAL PROPERTY VX_EDITOR_MODEL_PARTS)
  add_library(vx_editor_model STATIC)
  foreach(_p ${_model})
    target_sources(vx_editor_model PRIVATE $<TARGET_OBJECTS:${_p}>)
  endforeach()
  target_link_libraries(vx_editor_model PUBLIC vx_editor_model_headers)
  get_property(_parts GLOBAL PROPERTY VX_EDITOR_PARTS)
  add_library(vx_editor STATIC)
  foreach(_p ${_parts})
    target_sources(vx_editor PRIVATE $<TARGET_OBJECTS:${_p}>)
  endforeach()
  target_link_libraries(vx_editor PUBLIC vx_editor_headers vx_editor_model)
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
