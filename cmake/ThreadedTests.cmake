# The tests of code that runs on several threads (workers, pools, caches
# shared between threads, services with threads of their own), by the file
# that holds them. With QUARN_TSAN on, each file's test suites get one CTest
# test labelled "threaded" that runs them from the layer's test program;
# scripts/stress builds with ThreadSanitizer and repeats those tests.

set(QUARN_THREADED_TEST_FILES
  core/shapes/mesh/storage_tests.cpp
  core/geometry/boolean_tests.cpp
  core/geometry/precision_tests.cpp
  core/geometry/nesting/nesting_tests.cpp
  core/geometry/nesting/shape_pack_tests.cpp
  core/shape_geometry/shape_fill_tests.cpp
  core/shape_geometry/fonts/font_discovery_tests.cpp
  core/shape_geometry/fonts/face_loading_tests.cpp
  core/gcode/saving/selected_shapes_tests.cpp
  core/gcode/output/depth_passes_tests.cpp
  core/gcode/pocket/pocket_cache_tests.cpp
  core/gcode/pocket/pocket_wall_clearance_tests.cpp
  core/gcode/pocket/rest_groups_tests.cpp
  core/gcode/vcarve/bevel_rings_tests.cpp
  core/gcode/vcarve/vcarve_progress_tests.cpp
  core/gcode/saving/posted_bodies_tests.cpp
  core/gcode/saving/format_toolpaths_for_saving_tests.cpp
  core/gcode/text/indexed_workers_tests.cpp
  app/model/base/repaint_signal_tests.cpp
  app/model/base/background_result_tests.cpp
  app/model/base/kept_threads_tests.cpp
  app/model/updates/update_service_tests.cpp
  app/model/canvas_draw/toolpath_preview_bake_tests.cpp
  app/model/generation_service/generation_service_tests.cpp
  app/model/sim/sim_load_tests.cpp
  app/model/sim_state/move_list_memory_tests.cpp
  app/model/sim/material_removal/deviation_tests.cpp
  app/model/sim/material_removal/sweep_tests.cpp
  app/model/sim/material_removal/model_heightmap_tests.cpp
  app/model/drawing_ops/nest_runner_tests.cpp
  app/model/trace_dialog/trace_dialog_tests.cpp
  app/model/importers/import_commands_tests.cpp
  app/model/menus/artwork_commands_tests.cpp
  app/platform/curl_transport_tests.cpp)

# quarn_threaded_tests(name folder name folder ...): the layer table.
function(quarn_threaded_tests)
  set(layers ${ARGN})
  list(LENGTH layers count)
  math(EXPR last "${count} - 1")
  foreach(file IN LISTS QUARN_THREADED_TEST_FILES)
    set(path ${PROJECT_SOURCE_DIR}/${file})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "cmake/ThreadedTests.cmake names ${file}, which does not exist")
    endif()
    # The layer whose folder holds the file, the deepest that does.
    set(program "")
    set(depth 0)
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET layers ${i} name)
      list(GET layers ${j} dir)
      string(LENGTH "${dir}" length)
      if(file MATCHES "^${dir}/" AND length GREATER depth)
        set(program ${name}_tests)
        set(depth ${length})
      endif()
    endforeach()
    if(NOT TARGET ${program})
      message(FATAL_ERROR "cmake/ThreadedTests.cmake: no test program for ${file}")
    endif()
    file(STRINGS ${path} lines REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]+,")
    set(suites "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*" "\\2.*" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      message(FATAL_ERROR "cmake/ThreadedTests.cmake: ${file} holds no tests")
    endif()
    list(JOIN suites ":" filter)
    string(REGEX REPLACE "_tests\\.cpp$" "" stem "${file}")
    # Named by program and file: threaded/gcode_tests/core/gcode/...
    add_test(NAME threaded/${program}/${stem} COMMAND ${program} --gtest_filter=${filter})
    set_tests_properties(threaded/${program}/${stem} PROPERTIES
      LABELS threaded
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      ENVIRONMENT "QUARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
