// Loading the face of an installed font by family and face, trying in turn:
// the family's file for the face (by style name, then by weight and slant),
// the family's faces by weight and slant, and for the regular face a search
// of the installed fonts by name.

#include "core/shape_geometry/fonts/face_loading.hpp"

#include <algorithm>
#include <cstring>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_state.hpp"
#include "core_types/outside_file.hpp"

namespace core::fonts {

using core_types::Result;
using core_types::Status;
using fontconfig::InstalledFace;
using fontconfig::Slant;

namespace {

// The name search looks at this many installed faces, in the source's order:
// first for any of five name matches, then for the full name containing the
// family.
constexpr std::size_t name_search_limit = 20;
constexpr std::size_t containment_search_limit = 10;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Whether a face's slant and weight make it the wanted face.
bool accepts(const InstalledFace& f, FontFaceStyle wanted) {
  const bool upright = f.slant == Slant::Normal;
  switch (wanted) {
    case FontFaceStyle::Regular:
      return upright;
    case FontFaceStyle::Bold:
      return upright && f.weight >= 600;
    case FontFaceStyle::Italic:
      return !upright && f.weight < 600;
    case FontFaceStyle::BoldItalic:
      return !upright && f.weight >= 600;
  }
  return false;
}

FontHandle handle_of(const InstalledFace& f) { return FontHandle{f.file, f.index}; }

// The name match of the first search pass, in the order the tests are made.
bool name_matches(const InstalledFace& f, const std::string& family, const std::string& needle) {
  const std::string full = f.full_name.value_or("");
  const std::string postscript = f.postscript_name.value_or("");
  if (equal_ignoring_ascii_case(full, family)) return true;
  if (equal_ignoring_ascii_case(postscript, family)) return true;
  if (contains(without_spaces(ascii_lower(full)), needle)) return true;
  if (contains(without_spaces(ascii_lower(postscript)), needle)) return true;
  auto derived = derived_family_name(full);
  return derived && equal_ignoring_ascii_case(*derived, family);
}

Result<SharedFacePtr> parse_handle(const FontHandle& handle) {
  auto bytes = get_font_bytes(handle);
  if (!bytes.ok()) return Result<SharedFacePtr>::fail(bytes.message());
  return font_arc_from_bytes(std::move(bytes.value()), handle.index);
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

std::optional<FontFaceStyle> handle_name_face_hint(const FontHandle& handle) {
  const auto* path = std::get_if<std::filesystem::path>(&handle.source);
  if (!path) return std::nullopt;
  const std::string stem = path->stem().string();
  if (stem.empty() || !is_valid_utf8(stem)) return std::nullopt;
  const std::string s = ascii_lower(stem);
  const bool italic = contains(s, "italic") || contains(s, "oblique");
  const bool bold = contains(s, "bold") || contains(s, "black") || contains(s, "heavy");
  if (bold && italic) return FontFaceStyle::BoldItalic;
  if (bold) return FontFaceStyle::Bold;
  if (italic) return FontFaceStyle::Italic;
  if (contains(s, "regular") || contains(s, "roman")) return FontFaceStyle::Regular;
  return std::nullopt;
}

Result<FontFileBytes> get_font_bytes(const FontHandle& handle) {
  if (const auto* bytes = std::get_if<FontFileBytes>(&handle.source)) {
    if (*bytes) return *bytes;
    return Result<FontFileBytes>::fail("Failed to read font bytes: none were given.");
  }
  const auto& path = std::get<std::filesystem::path>(handle.source);
  const std::string prefix = "Failed to read font file \"" + path.string() + "\": ";
  auto text = core_types::outside_file::read(
      path, {.max_bytes = kMaxFontFileBytes, .kind = "a font", .utf8 = false, .failure_prefix = prefix});
  if (!text) return text.error();
  auto bytes = std::make_shared<const std::vector<unsigned char>>(text->begin(), text->end());
  return FontFileBytes(std::move(bytes));
}

void order_by_name_hint(std::vector<InstalledFace>& faces, FontFaceStyle wanted) {
  auto rank = [&](const InstalledFace& f) {
    auto hint = handle_name_face_hint(handle_of(f));
    if (!hint) return 1;
    return *hint == wanted ? 0 : 2;
  };
  std::stable_sort(faces.begin(), faces.end(),
                   [&](const InstalledFace& a, const InstalledFace& b) { return rank(a) < rank(b); });
}

bool face_opens(const InstalledFace& face) {
  std::error_code error;
  return std::filesystem::is_regular_file(face.file, error);
}

// ---------------------------------------------------------------------------
// Loading

Status FontManager::load_system_font(const std::string& family, FontFaceStyle face) {
  if (system_faces_.count({family, face})) return Status::success();
  FontState& state = font_state();

  SharedFacePtr loaded;
  {
    std::lock_guard lock(state.loaded_mutex);
    auto it = state.loaded_fonts.find({family, face});
    if (it != state.loaded_fonts.end()) loaded = it->second;
  }

  if (!loaded) {
    fill_families();
    auto found = [&]() -> Result<SharedFacePtr> {
      // The family's file for the face; a collection is searched for the
      // face of that PostScript name.
      if (auto file = fontconfig::font_file_for_face(family, face)) {
        auto bytes = get_font_bytes(FontHandle{file->first, 0});
        if (bytes.ok()) {
          const std::span<const unsigned char> view(*bytes.value());
          std::optional<int> index = 0;
          if (is_font_collection(view)) {
            index.reset();
            auto count = library_->face_count(view);
            for (int i = 0; count.ok() && i < count.value(); ++i) {
              auto name = library_->postscript_name(view, i);
              if (name.ok() && name.value() == file->second) {
                index = i;
                break;
              }
            }
          }
          if (index) {
            auto parsed = font_arc_from_bytes(std::move(bytes.value()), *index);
            if (parsed.ok()) return parsed;
          }
        }
      }

      // The family's faces by slant and weight, files named for the face
      // first. The first acceptable face decides.
      auto faces = fontconfig::family_faces(family, face);
      order_by_name_hint(faces, face);
      for (const InstalledFace& f : faces) {
        auto hint = handle_name_face_hint(handle_of(f));
        if (hint && *hint != face) continue;
        if (!face_opens(f) || !accepts(f, face)) continue;
        return parse_handle(handle_of(f));
      }

      if (face != FontFaceStyle::Regular) {
        return Result<SharedFacePtr>::fail("Family '" + family + "' has no " + std::string(face_display_word(face)) +
                                           " face");
      }

      // The regular face of a family known by another name: search the
      // first installed faces by their names.
      auto all = fontconfig::installed_faces();
      if (!all.ok()) return Result<SharedFacePtr>::fail("Failed to get font handles: " + all.message());
      const std::vector<InstalledFace>& installed = all.value();
      const std::string needle = without_spaces(ascii_lower(family));
      const InstalledFace* match = nullptr;
      for (std::size_t i = 0; !match && i < std::min(installed.size(), name_search_limit); ++i) {
        if (face_opens(installed[i]) && name_matches(installed[i], family, needle)) match = &installed[i];
      }
      const std::string lower_family = ascii_lower(family);
      for (std::size_t i = 0; !match && i < std::min(installed.size(), containment_search_limit); ++i) {
        const InstalledFace& f = installed[i];
        if (face_opens(f) && f.full_name && contains(ascii_lower(*f.full_name), lower_family)) match = &f;
      }
      if (!match) {
        return Result<SharedFacePtr>::fail("Font family '" + family +
                                           "' not found after trying multiple matching strategies");
      }
      // The matched face itself, also when it is not the first of its file.
      return parse_handle(handle_of(*match));
    }();
    if (!found.ok()) return Status::fail(found.message());
    loaded = std::move(found.value());
    std::lock_guard lock(state.loaded_mutex);
    state.loaded_fonts.insert_or_assign({family, face}, loaded);
  }

  auto opened = library_->open(loaded);
  if (!opened.ok()) return Status::fail(opened.message());
  system_faces_.insert_or_assign({family, face}, FontData{FontData::Kind::System, std::move(opened.value())});
  return Status::success();
}

}  // namespace core::fonts
