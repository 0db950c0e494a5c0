# Every layer is the set of .cpp files below its folder. Files ending in
# _tests.cpp beside the code make up the layer's test program; a main.cpp
# is left to the program that owns it, and so are files ending in
# _xtest.cpp (tests that need a display, built by app/CMakeLists.txt).

set(QUARN_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory>
  <optional> <string> <string_view> <tuple> <utility> <variant> <vector>)

function(quarn_collect_sources dir out_lib out_tests)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(lib "")
  set(tests "")
  foreach(f IN LISTS all)
    if(f MATCHES "_tests\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "/main\\.cpp$" OR f MATCHES "_xtest\\.cpp$")
      # the program's entry point, or a test run under a virtual display
    else()
      list(APPEND lib ${f})
    endif()
  endforeach()
  set(${out_lib} ${lib} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

# quarn_layer(NAME DIR BELOW): a static library of DIR's sources linked
# PUBLIC to the layer below it, and its test program.
function(quarn_layer name dir below)
  quarn_collect_sources(${PROJECT_SOURCE_DIR}/${dir} lib tests)
  if(lib)
    add_library(${name} STATIC ${lib})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(below)
      target_link_libraries(${name} PUBLIC ${below})
    endif()
    target_precompile_headers(${name} PRIVATE ${QUARN_PCH_HEADERS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(below)
      target_link_libraries(${name} INTERFACE ${below})
    endif()
  endif()
  if(QUARN_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gtest_main)
    target_precompile_headers(${name}_tests PRIVATE ${QUARN_PCH_HEADERS} <gtest/gtest.h>)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QUARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# quarn_layers(name folder name folder ...): every layer of the table, each
# on top of the one before it.
function(quarn_layers)
  set(below "")
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} name)
    list(GET args ${j} dir)
    quarn_layer(${name} ${dir} "${below}")
    set(below ${name})
  endforeach()
endfunction()

# quarn_layer_precompile(NAME [LIBRARY headers...] [TESTS headers...]): heavy
# headers that many sources of a layer's library (or of its test program)
# include, precompiled for that target on top of the common list. Project
# headers are given as [["folder/name.hpp"]] so that the generated header
# names them relative to the source tree and builds in other folders share
# the compiler cache.
function(quarn_layer_precompile name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARY;TESTS")
  if(arg_LIBRARY AND TARGET ${name})
    get_target_property(type ${name} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_precompile_headers(${name} PRIVATE ${arg_LIBRARY})
    endif()
  endif()
  if(arg_TESTS AND TARGET ${name}_tests)
    target_precompile_headers(${name}_tests PRIVATE ${arg_TESTS})
  endif()
endfunction()
