# Writes a C++ source that holds every .toml file of INPUT_DIR as bytes, for
# the built-in post-processor definitions. Run with
#   cmake -DINPUT_DIR=<folder> -DOUTPUT=<file.cpp> -P embed_files.cmake
file(GLOB files RELATIVE "${INPUT_DIR}" "${INPUT_DIR}/*.toml")
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS files)
  file(READ "${INPUT_DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Keep the generated lines short.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char file_${index}[] = {\n${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(file_${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the files in ${INPUT_DIR}; do not edit.
#include \"core/gcode/post_processor/embedded_files.hpp\"

namespace core::gcode::post_processor::embedded {

namespace {
${arrays}
const EmbeddedFile files[] = {
${entries}    {\"\", {}},
};
}  // namespace

std::span<const EmbeddedFile> definition_files() { return {files, ${index}}; }

}  // namespace core::gcode::post_processor::embedded
")

file(WRITE "${OUTPUT}" "${content}")
