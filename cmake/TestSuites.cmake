# One CTest test per GoogleTest suite of a test program.
#
# A CTest test is a process of its own, and starting a test program (loading
# and relocating its shared libraries) costs more than most of its cases
# take to run: a test per case spent most of the suite's time starting
# programs. A test per suite runs `PROGRAM --gtest_filter=Suite.*`, and
# GoogleTest names every failing case in the output.
#
# The suites are listed when CTest runs (as gtest_discover_tests does with
# DISCOVERY_MODE PRE_TEST): CTest asks the program for its tests whenever
# the program is newer than the last listing, so a new test needs no CMake
# run. The listing and the tests written from it are in
# cmake/TestSuitesList.cmake.

set(QUARN_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

# quarn_gtest_suites(TARGET PREFIX NAME [WORKING_DIRECTORY DIR]
#                    [PROPERTIES NAME VALUE...]): a CTest test per suite of
# the GoogleTest program TARGET, named NAME/Suite (suite names repeat
# between programs), run in DIR (default: the current binary folder) with
# the test properties given.
function(quarn_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;WORKING_DIRECTORY" "PROPERTIES")
  if(NOT arg_PREFIX)
    message(FATAL_ERROR "quarn_gtest_suites(${target}): PREFIX is missing")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    message(FATAL_ERROR "quarn_gtest_suites needs a single-configuration generator (Ninja or Makefiles)")
  endif()

  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  set(listed ${base}.cmake)
  set(program "$<TARGET_FILE:${target}>")
  # Each value goes in as a bracket argument: paths and property values
  # are taken as they are.
  set(properties "")
  foreach(value IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${value}]==]")
  endforeach()
  # Listed again when the program, this file or the listing script is
  # newer than the last listing (IS_NEWER_THAN is also true for equal
  # times). A program that is not built yet is one failing test.
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${listed}]==] OR
     NOT [==[${listed}]==] IS_NEWER_THAN [==[${program}]==] OR
     NOT [==[${listed}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${listed}]==] IS_NEWER_THAN [==[${QUARN_TEST_SUITES_SCRIPT}]==])
    include([==[${QUARN_TEST_SUITES_SCRIPT}]==])
    quarn_write_suite_tests(
      PROGRAM [==[${program}]==]
      PREFIX [==[${arg_PREFIX}]==]
      WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==]
      OUTPUT [==[${listed}]==]
      CMAKE [==[${CMAKE_COMMAND}]==]
      PROPERTIES${properties})
  endif()
  include([==[${listed}]==] OPTIONAL)
else()
  add_test([==[${arg_PREFIX}/NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
