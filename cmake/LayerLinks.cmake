# What each layer needs besides the layers below it. A library that is an
# implementation detail links PRIVATE, so no layer above can include it.

target_link_libraries(geometry PUBLIC Threads::Threads PRIVATE polyclipping)
target_link_libraries(shapes PRIVATE ZLIB::ZLIB)
target_link_libraries(document PRIVATE PNG::PNG fmt::fmt)
if(TARGET shapes_tests)
  target_link_libraries(shapes_tests PRIVATE ZLIB::ZLIB)
endif()
if(TARGET document_tests)
  target_link_libraries(document_tests PRIVATE PNG::PNG ZLIB::ZLIB)
endif()

# The built-in post-processor definitions stay readable TOML files in the
# source tree; the build compiles their bytes into the library.
set(QUARN_POST_BUILTIN_DIR ${PROJECT_SOURCE_DIR}/core/gcode/post_processor/builtin)
file(GLOB QUARN_POST_BUILTIN_FILES CONFIGURE_DEPENDS ${QUARN_POST_BUILTIN_DIR}/*.toml)
set(QUARN_POST_BUILTIN_CPP ${PROJECT_BINARY_DIR}/generated/post_processor_builtin_files.cpp)
add_custom_command(
  OUTPUT ${QUARN_POST_BUILTIN_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT_DIR=${QUARN_POST_BUILTIN_DIR} -DOUTPUT=${QUARN_POST_BUILTIN_CPP}
          -P ${QUARN_POST_BUILTIN_DIR}/embed_files.cmake
  DEPENDS ${QUARN_POST_BUILTIN_FILES} ${QUARN_POST_BUILTIN_DIR}/embed_files.cmake
  COMMENT "Embedding the built-in post-processor definitions"
  VERBATIM)
target_sources(gcode PRIVATE ${QUARN_POST_BUILTIN_CPP})
