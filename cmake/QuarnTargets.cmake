# Every library is the set of .cpp files below its folder; files ending in
# _test.cpp beside the code make up the library's test program, and files
# ending in _xtest.cpp are tests that need a display (run under Xvfb).

set(QUARN_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory>
  <optional> <string> <string_view> <tuple> <utility> <variant> <vector>)

function(quarn_collect_sources dir out_lib out_tests)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(lib "")
  set(tests "")
  foreach(f IN LISTS all)
    if(f MATCHES "_x?test\\.cpp$")
      list(APPEND tests ${f})
    else()
      list(APPEND lib ${f})
    endif()
  endforeach()
  set(${out_lib} ${lib} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

# quarn_library(NAME DIR [LINK libs...] [EXCLUDE regex])
function(quarn_library name dir)
  cmake_parse_arguments(Q "" "EXCLUDE" "LINK;TEST_LINK" ${ARGN})
  quarn_collect_sources(${dir} lib tests)
  if(Q_EXCLUDE)
    list(FILTER lib EXCLUDE REGEX "${Q_EXCLUDE}")
  endif()
  if(lib)
    add_library(${name} STATIC ${lib})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_LINK})
    target_precompile_headers(${name} PRIVATE ${QUARN_PCH_HEADERS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_LINK})
  endif()
  if(QUARN_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${Q_TEST_LINK} GTest::gtest GTest::gtest_main)
    target_precompile_headers(${name}_tests PRIVATE ${QUARN_PCH_HEADERS} <gtest/gtest.h>)
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QUARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
