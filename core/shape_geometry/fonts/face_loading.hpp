#pragma once
// Helpers of the loading of installed faces: font handles, the face a file
// name hints at, and reading a handle's bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/shape_geometry/fonts/font_face.hpp"
#include "core/shape_geometry/fonts/fontconfig_source.hpp"
#include "core/shapes/font_type.hpp"
#include "core_types/result.hpp"

namespace core::fonts {

// A font as the system font source hands it out: a file or bytes in memory,
// and the face index inside them.
struct FontHandle {
  std::variant<std::filesystem::path, FontFileBytes> source;
  int index = 0;
};

// The face a font file's name states: italic for "italic" or "oblique", bold
// for "bold", "black" or "heavy" (both: bold_italic), regular for "regular"
// or "roman" in a name that states neither; nothing otherwise, and nothing
// for bytes in memory or a file stem that is empty or not UTF-8.
std::optional<FontFaceStyle> handle_name_face_hint(const FontHandle& handle);

// Font files larger than this are refused unread (the largest collections of
// Chinese, Japanese and Korean faces take a few tens of MiB).
inline constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{256} << 20;

// The bytes of the handle's font file (in-memory bytes are shared, not
// copied); only a regular file of at most kMaxFontFileBytes is read. Fails
// with "Failed to read font file \"<path>\": <reason>".
core_types::Result<FontFileBytes> get_font_bytes(const FontHandle& handle);

// Orders the faces of a family for one wanted face, keeping their order
// otherwise: files whose name states that face first, then files whose name
// states no face, then files named for another face.
void order_by_name_hint(std::vector<fontconfig::InstalledFace>& faces, FontFaceStyle wanted);

// Whether a listed face still opens: its file is there to read.
bool face_opens(const fontconfig::InstalledFace& face);

}  // namespace core::fonts
