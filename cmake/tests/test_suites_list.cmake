# cmake -P cmake/tests/test_suites_list.cmake: the reading of GoogleTest's
# test list and of its summary in cmake/TestSuitesList.cmake. Ends with an
# error when a case fails.
include(${CMAKE_CURRENT_LIST_DIR}/../TestSuitesList.cmake)

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}:\n  got      \"${actual}\"\n  expected \"${expected}\"")
  endif()
endfunction()

# --- the suites of a listing -------------------------------------------------

string(CONCAT listing
  "Running main() from ./googletest/src/gtest_main.cc\n"
  "Plain.\n"
  "  Passes\n"
  "  DISABLED_Off\n"
  "OnlyDisabled.\n"
  "  DISABLED_A\n"
  "  DISABLED_B\n"
  "DISABLED_Whole.\n"
  "  A\n"
  "Ty/0.  # TypeParam = std::pair<int, char>\n"
  "  Size\n"
  "Ty/1.  # TypeParam = char\n"
  "  Size\n"
  "Evens/P.\n"
  "  Even/0  # GetParam() = \"a;b[\"\n"
  "  Even/1  # GetParam() = ]\n"
  "Paths/Reads.\n"
  "  DISABLED_Slow/0  # GetParam() = 1\n"
  "Last.\n"
  "  One\n")
quarn_list_suites("${listing}" suites disabled)
expect("suites of a listing" "${suites}"
       "Plain;OnlyDisabled;DISABLED_Whole;Ty/0;Ty/1;Evens/P;Paths/Reads;Last")
expect("suites that run nothing by default" "${disabled}" "OnlyDisabled;DISABLED_Whole;Paths/Reads")

quarn_list_suites("Running main() from gtest_main.cc\n" suites disabled)
expect("suites of a program without tests" "${suites}" "")

# --- a suite's summary: all skipped, or not --------------------------------

set(ran "[==========] 2 tests from 1 test suite ran. (0 ms total)\n")
set(skipped_two "[  SKIPPED ] 2 tests, listed below:\n[  SKIPPED ] S.One\n[  SKIPPED ] S.Two\n")
set(disabled_note "\n  YOU HAVE 1 DISABLED TEST\n\n")
# name | output | reported as skipped
set(summaries
  "every case skipped" "${ran}[  PASSED  ] 0 tests.\n${skipped_two}" TRUE
  "every case skipped, one disabled" "${ran}[  PASSED  ] 0 tests.\n${skipped_two}${disabled_note}" TRUE
  "one case skipped" "${ran}[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] S.One\n" TRUE
  "one skipped, one passed" "${ran}[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] S.One\n" FALSE
  "one skipped, one failed"
    "${ran}[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] S.One\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] S.Two\n\n 1 FAILED TEST\n"
    FALSE
  "one skipped, one failed, one disabled"
    "${ran}[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] S.One\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] S.Two\n\n 1 FAILED TEST\n${disabled_note}"
    FALSE
  "every case passed" "${ran}[  PASSED  ] 2 tests.\n" FALSE
  "nothing ran" "[  PASSED  ] 0 tests.\n${disabled_note}" FALSE
  "ended before its summary" "[ RUN      ] S.One\n[  SKIPPED ] S.One (0 ms)\n[ RUN      ] S.Two\n" FALSE)
list(LENGTH summaries count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET summaries ${i} name)
  list(GET summaries ${j} output)
  list(GET summaries ${k} expected)
  set(actual FALSE)
  if(output MATCHES "${QUARN_ALL_SKIPPED_OUTPUT}")
    set(actual TRUE)
  endif()
  expect("skipped: ${name}" "${actual}" "${expected}")
endforeach()
