# Writes a C++ source that holds the bytes of some files, so that the program
# carries them without reading them at run time. Run with
#   cmake -DFILES=<file>|<file>|... -DOUTPUT=<file.cpp> -DHEADER=<header to include>
#         -DNAMESPACE=<namespace> -DFUNCTION=<function name> -P embed_files.cmake
# The files are separated by "|" and kept in the given order. HEADER declares
#   struct EmbeddedFile { std::string_view file_name; std::string_view contents; };
#   std::span<const EmbeddedFile> FUNCTION();
# in NAMESPACE; the generated source defines the function. Every file's bytes
# are followed by a zero byte that is not counted in its contents.
foreach(var FILES OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_files.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" files "${FILES}")

set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Keep the generated lines short.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "alignas(4) const unsigned char file_${index}[] = {\n${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(file_${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from ${FILES}; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
${arrays}
const EmbeddedFile files[] = {
${entries}    {\"\", {}},
};
}  // namespace

std::span<const EmbeddedFile> ${FUNCTION}() { return {files, ${index}}; }

}  // namespace ${NAMESPACE}
")

file(WRITE "${OUTPUT}" "${content}")
