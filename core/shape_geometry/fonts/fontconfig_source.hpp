#pragma once
// The installed fonts as fontconfig lists them. Only fonts with outlines are
// listed. Family lookups are exact: a face belongs to a family when one of
// its family names equals the asked name byte for byte; fontconfig's own
// matching (which ignores case and spaces) and its substitution of other
// families never apply, so a missing family stays missing and the caller's
// fallbacks run.
//
// The configuration is read once per run, from FONTCONFIG_FILE when set,
// else from the system's fonts.conf.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shape_geometry/fonts/font_metadata.hpp"
#include "core/shapes/font_type.hpp"
#include "core_types/result.hpp"

namespace core::fonts::fontconfig {

enum class Slant { Normal, Italic, Oblique };

// One face of an installed font file.
struct InstalledFace {
  std::filesystem::path file;
  int index = 0;                          // face index in the file
  std::vector<std::string> families;      // the preferred name first
  std::string style_name;                 // such as "Bold Italic"; may be empty
  std::optional<std::string> full_name;
  std::optional<std::string> postscript_name;
  Slant slant = Slant::Normal;
  double weight = 400;                    // 100 to 900, 400 regular, 700 bold
  int width = 100;                        // 100 normal, below condensed, above expanded
};

// Every installed face, ordered by file and face index.
core_types::Result<std::vector<InstalledFace>> installed_faces();

// The faces of exactly this family, nearest to `wanted` first: normal width,
// then the weight nearest the wanted face's (400 or 700), then upright or
// slanted as wanted, then by file and face index. Empty when no face of the
// family is installed.
std::vector<InstalledFace> family_faces(std::string_view family, FontFaceStyle wanted);

// The installed families by their preferred names, without paths. Empty
// when fontconfig lists none.
FontFamilies discover_fonts();

// The face that a style name describes: italic when it contains "italic" or
// "oblique", bold when it contains "bold", "black", "heavy", "semibold" or
// "demibold" (ASCII case ignored); both make bold_italic.
FontFaceStyle face_from_style_name(std::string_view style_name);

// The face that weight and slant describe: bold from weight 600 up, italic
// when slanted.
FontFaceStyle face_from_traits(const InstalledFace& face);

// The file and PostScript name of the family's face: the first face (in the
// order of family_faces) whose style name names the wanted face, else the
// first whose weight and slant do.
std::optional<std::pair<std::filesystem::path, std::string>> font_file_for_face(std::string_view family,
                                                                                 FontFaceStyle face);

// Which styled faces the family has, by style names and by weight and
// slant; all off for a family that is not installed.
StyleSupport family_style_support(std::string_view family);

namespace detail {
// Drops the configuration read so far; the next listing reads
// FONTCONFIG_FILE again. Only for tests, with no listing running.
void reload_configuration();
}  // namespace detail

}  // namespace core::fonts::fontconfig
