#pragma once
// The two faces built into the program, Open Sans Regular and Bold, as the
// build compiles them in (see cmake/embed_files.cmake).

#include <span>
#include <string_view>

namespace core::fonts::embedded {

struct EmbeddedFile {
  std::string_view file_name;  // "OpenSans-Regular.ttf" or "OpenSans-Bold.ttf"
  std::string_view contents;
};

// Regular first, then Bold.
std::span<const EmbeddedFile> font_files();

}  // namespace core::fonts::embedded
