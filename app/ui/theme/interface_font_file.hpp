#pragma once
// The interface font, Inter Regular, and the symbol font merged into it,
// Symbola, as the build compiles them in from Debian's fonts-inter and
// fonts-symbola (see cmake/embed_files.cmake).

#include <span>
#include <string_view>

namespace app::theme::embedded {

struct EmbeddedFile {
  std::string_view file_name;  // "Inter-Regular.otf", "Symbola_hint.ttf"
  std::string_view contents;
};

// Two files: Inter, then Symbola.
std::span<const EmbeddedFile> interface_font_files();

}  // namespace app::theme::embedded
