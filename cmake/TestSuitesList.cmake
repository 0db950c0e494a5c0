# Included by CTest (see cmake/TestSuites.cmake): lists the suites of a
# GoogleTest program and writes a CTest test for each. CTest reads its
# test files under the oldest policies: the functions here keep these.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# quarn_list_suites(LISTING OUT_SUITES OUT_DISABLED): the suites named in
# the output of `--gtest_list_tests`, in order, and those of them in which
# GoogleTest runs nothing by default (the suite's name or every case's name
# begins with DISABLED_).
#
#   Plain.                    a suite, its cases indented below it
#     Case
#   Ty/0.  # TypeParam = int  a typed suite
#   Evens/P.                  a parameterised suite
#     Even/0  # GetParam() = 2
function(quarn_list_suites listing out_suites out_disabled)
  # Only names are read: the comments after them (types and parameter
  # values) may hold any character, list separators and brackets included.
  string(REGEX REPLACE " +#[^\n]*" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(disabled "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  +([^ ]+)$")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        set(enabled TRUE)
      endif()
    elseif(line MATCHES "^([^ ]+)\\.$")
      set(next "${CMAKE_MATCH_1}")
      quarn_end_suite()
      set(suite "${next}")
      set(enabled FALSE)
    endif()
    # anything else (the "Running main()" line) is not part of the list
  endforeach()
  quarn_end_suite()
  set(${out_suites} "${suites}" PARENT_SCOPE)
  set(${out_disabled} "${disabled}" PARENT_SCOPE)
endfunction()

macro(quarn_end_suite)
  if(suite)
    list(APPEND suites "${suite}")
    if(suite MATCHES "^DISABLED_" OR NOT enabled)
      list(APPEND disabled "${suite}")
    endif()
  endif()
endmacro()

# What a suite's output ends with when every case that ran was skipped and
# none failed: GoogleTest's summary lists the skipped cases after the
# passed count, and failed cases after them. CTest reports such a suite as
# skipped; a suite with one case skipped and another run is a run suite.
string(CONCAT QUARN_ALL_SKIPPED_OUTPUT
  "\\[  PASSED  \\] 0 tests\\.\n"
  "\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n"
  "(\\[  SKIPPED \\] [^\n]*\n)*"
  "(\n  YOU HAVE [0-9]+ DISABLED TESTS?\n\n)?$")

# quarn_suite_tests_text(PROGRAM PREFIX WORKING_DIRECTORY SUITES DISABLED
#                        PROPERTIES OUT): the CTest commands that add a test
# PREFIX/Suite for each suite, running only that suite of PROGRAM. A suite
# whose cases are all disabled is a disabled test, which still runs them
# when asked for by name.
function(quarn_suite_tests_text program prefix directory suites disabled properties out)
  set(property_text "")
  foreach(value IN LISTS properties)
    string(APPEND property_text " [==[${value}]==]")
  endforeach()
  set(text "")
  foreach(suite IN LISTS suites)
    set(name "[==[${prefix}/${suite}]==]")
    set(extra "")
    if(suite IN_LIST disabled)
      set(extra " --gtest_also_run_disabled_tests")
    endif()
    string(APPEND text
      "add_test(${name} [==[${program}]==] [==[--gtest_filter=${suite}.*]==]${extra})\n"
      "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY [==[${directory}]==]\n"
      "  SKIP_REGULAR_EXPRESSION [==[${QUARN_ALL_SKIPPED_OUTPUT}]==]${property_text})\n")
    if(suite IN_LIST disabled)
      string(APPEND text "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# quarn_write_suite_tests(PROGRAM P PREFIX N WORKING_DIRECTORY D OUTPUT F
#                         CMAKE C PROPERTIES...): lists P's suites and
# writes their tests to F, for the caller to include. A program that lists
# no tests gives one failing test, PREFIX/listing, that shows why, and F is
# removed so that the next run asks again.
function(quarn_write_suite_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PROGRAM;PREFIX;WORKING_DIRECTORY;OUTPUT;CMAKE" "PROPERTIES")
  execute_process(
    COMMAND "${arg_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(result EQUAL 0)
    quarn_list_suites("${listing}" suites disabled)
    if(suites)
      quarn_suite_tests_text("${arg_PROGRAM}" "${arg_PREFIX}" "${arg_WORKING_DIRECTORY}"
                             "${suites}" "${disabled}" "${arg_PROPERTIES}" text)
      file(WRITE "${arg_OUTPUT}" "${text}")
      return()
    endif()
    set(result "no tests listed")
  endif()
  file(REMOVE "${arg_OUTPUT}")
  set(name "${arg_PREFIX}/listing")
  add_test("${name}" "${arg_CMAKE}" -E echo
           "${arg_PROGRAM} --gtest_list_tests failed (${result}): ${listing}${errors}")
  set_tests_properties("${name}" PROPERTIES WILL_FAIL TRUE)
endfunction()

cmake_policy(POP)
