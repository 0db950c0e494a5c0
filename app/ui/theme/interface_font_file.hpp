#pragma once
// The interface font, Inter Regular, as the build compiles it in from
// Debian's fonts-inter (see cmake/embed_files.cmake).

#include <span>
#include <string_view>

namespace app::theme::embedded {

struct EmbeddedFile {
  std::string_view file_name;  // "Inter-Regular.otf"
  std::string_view contents;
};

// One file.
std::span<const EmbeddedFile> interface_font_files();

}  // namespace app::theme::embedded
