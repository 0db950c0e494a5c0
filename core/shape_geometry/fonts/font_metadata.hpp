#pragma once
// Small records about installed fonts, shared by the font manager, the font
// listing and the system font source.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace core::fonts {

// One installed family. `path` names a font file of the family only when the
// family was derived from a font's full name (the listing of last resort);
// the family listing itself records none.
struct FontMetadata {
  std::string family;
  std::optional<std::filesystem::path> path;
  bool operator==(const FontMetadata&) const = default;
};

// Installed families by name, in byte order of the names.
using FontFamilies = std::map<std::string, FontMetadata>;

// Which styled faces a family offers besides its regular one.
struct StyleSupport {
  bool has_bold = false;
  bool has_italic = false;
  bool has_bold_italic = false;
  bool operator==(const StyleSupport&) const = default;
};

}  // namespace core::fonts
