#pragma once
// The files of the folder builtin/ as compiled into the program by the build
// (see cmake/embed_files.cmake).

#include <span>
#include <string_view>

namespace core::gcode::post_processor::embedded {

struct EmbeddedFile {
  std::string_view file_name;  // for example "grbl_1_1.toml"
  std::string_view contents;
};

// Sorted by file name.
std::span<const EmbeddedFile> definition_files();

}  // namespace core::gcode::post_processor::embedded
