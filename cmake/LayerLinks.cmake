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

# quarn_embed_files(TARGET NAME FILES files... HEADER header NAMESPACE ns FUNCTION fn):
# compiles the bytes of the files, in the given order, into TARGET through a
# generated source (see embed_files.cmake).
function(quarn_embed_files target name)
  cmake_parse_arguments(EMBED "" "HEADER;NAMESPACE;FUNCTION" "FILES" ${ARGN})
  set(output ${PROJECT_BINARY_DIR}/generated/${name}.cpp)
  string(REPLACE ";" "|" joined "${EMBED_FILES}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${joined}" -DOUTPUT=${output} -DHEADER=${EMBED_HEADER}
            -DNAMESPACE=${EMBED_NAMESPACE} -DFUNCTION=${EMBED_FUNCTION}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${EMBED_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# The built-in post-processor definitions stay readable TOML files in the
# source tree; the build compiles their bytes into the library.
file(GLOB QUARN_POST_BUILTIN_FILES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/core/gcode/post_processor/builtin/*.toml)
list(SORT QUARN_POST_BUILTIN_FILES)
quarn_embed_files(gcode post_processor_builtin_files
  FILES ${QUARN_POST_BUILTIN_FILES}
  HEADER core/gcode/post_processor/embedded_files.hpp
  NAMESPACE core::gcode::post_processor::embedded
  FUNCTION definition_files)

# Text: FreeType parses faces, fontconfig lists and finds installed fonts.
# Both stay inside the shape-geometry layer.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(shape_geometry PRIVATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG)

# QR codes: libqrcodegencpp-dev encodes the module matrix.
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
target_link_libraries(shape_geometry PRIVATE PkgConfig::QRCODEGEN)

# The two faces built into the program come from Debian's fonts-open-sans
# (installed by scripts/setup).
set(QUARN_OPEN_SANS_DIR /usr/share/fonts/truetype/open-sans)
set(QUARN_EMBEDDED_FONT_FILES
    ${QUARN_OPEN_SANS_DIR}/OpenSans-Regular.ttf ${QUARN_OPEN_SANS_DIR}/OpenSans-Bold.ttf)
foreach(f IN LISTS QUARN_EMBEDDED_FONT_FILES)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/setup to install fonts-open-sans.")
  endif()
endforeach()
quarn_embed_files(shape_geometry embedded_fonts
  FILES ${QUARN_EMBEDDED_FONT_FILES}
  HEADER core/shape_geometry/fonts/embedded_fonts.hpp
  NAMESPACE core::fonts::embedded
  FUNCTION font_files)

# The interface font, Inter, from Debian's fonts-inter, and Symbola from
# fonts-symbola for the few symbols Inter lacks (both installed by
# scripts/setup), compiled into the window layer. (Generated sources must
# belong to a target of the folder that generates them: hence here.)
set(QUARN_INTERFACE_FONT /usr/share/fonts/opentype/inter/Inter-Regular.otf)
if(NOT EXISTS ${QUARN_INTERFACE_FONT})
  message(FATAL_ERROR "${QUARN_INTERFACE_FONT} is missing: run scripts/setup to install fonts-inter.")
endif()
set(QUARN_SYMBOL_FONT /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf)
if(NOT EXISTS ${QUARN_SYMBOL_FONT})
  message(FATAL_ERROR "${QUARN_SYMBOL_FONT} is missing: run scripts/setup to install fonts-symbola.")
endif()
quarn_embed_files(app_ui interface_font
  FILES ${QUARN_INTERFACE_FONT} ${QUARN_SYMBOL_FONT}
  HEADER app/ui/theme/interface_font_file.hpp
  NAMESPACE app::theme::embedded
  FUNCTION interface_font_files)

# Shape fills trace a shape's cut through the CNC-to-laser bridge of the
# G-code layer, which installs itself from core/gcode/laser/fill_route.cpp
# at start-up. Nothing calls into that file, so every program linking the
# layer is told to require its symbol.
target_link_options(gcode INTERFACE "LINKER:--undefined=quarn_laser_fill_route")
