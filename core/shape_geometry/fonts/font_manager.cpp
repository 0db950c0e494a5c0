/*
 * Turns a requested font into a loaded face and measures text with that face's advances and
 * kerning, scaled to the em size. Measuring starts with resolution, which loads on demand and
 * steps down from the requested face to the family's regular face and then to the fallback chain.
 * A manager owns the faces it opens, while the parsed embedded files, the remembered failures and
 * the style support are shared by all managers of the run. The mutexes guarding the last two are
 * held only for map access, not during a font load or a fontconfig query.
 */
#include "core/shape_geometry/fonts/font_manager.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/shape_geometry/fonts/embedded_fonts.hpp"
#include "core/shape_geometry/fonts/font_state.hpp"
#include "core/shape_geometry/fonts/fontconfig_source.hpp"

namespace core::fonts {

using core_types::Status;

namespace {

// What is prepared from the embedded files, once per run; null for a file
// that does not parse. Never destroyed: the font listing thread is joined
// while the process exits, and may still be measuring text with these faces
// after the ordinary statics are gone.
const std::array<SharedFacePtr, 2>& embedded_faces() {
  // A function-local static is initialised once even when several threads make their first manager
  // together, so the files are parsed a single time and only read afterwards.
  static const auto* const faces = new std::array<SharedFacePtr, 2>([] {
    std::array<SharedFacePtr, 2> out;
    const auto files = embedded::font_files();
    // Slot i belongs to file i, and a file that is absent or fails to parse leaves its slot null
    // rather than shifting the next one down.
    for (std::size_t i = 0; i < out.size() && i < files.size(); ++i) {
      const auto& contents = files[i].contents;
      auto parsed = font_arc_from_static_bytes(
          {reinterpret_cast<const unsigned char*>(contents.data()), contents.size()}, 0);
      if (parsed.ok()) out[i] = std::move(parsed.value());
    }
    return out;
  }());
  return *faces;
}

// A null `shared` or a failed open still gives a FontData, but with a null face; face_for tests
// for that before handing the entry out.
FontData open_embedded(FaceLibrary& library, const SharedFacePtr& shared) {
  FontData data;
  data.kind = FontData::Kind::Embedded;
  if (!shared) return data;
  auto face = library.open(shared);
  if (face.ok()) data.face = std::move(face.value());
  return data;
}

// "Family" for the regular face, else "Family|Bold" and so on.
std::string failure_key(const SystemFont& font) {
  if (font.face == FontFaceStyle::Regular) return font.family;
  return font.family + "|" + std::string(face_display_word(font.face));
}

// Whether a fallback candidate is the request itself.
bool same_request(const FontType& candidate, const FontType& request) {
  // Two different kinds of font never match; once the kinds agree, only system fonts have fields
  // left to compare.
  if (candidate.index() != request.index()) return false;
  const auto* a = std::get_if<SystemFont>(&candidate);
  const auto* b = std::get_if<SystemFont>(&request);
  if (!a) return true;
  return a->family == b->family && a->path == b->path && a->face == b->face;
}

// Pixels or other caller units per font unit: size 10 over 2048 units gives about 0.00488, so an
// advance of 1296 becomes about 6.33. The 1000 for a face that reports no units avoids a division
// by zero.
float scale_of(const FontFace& face, float font_size) {
  const std::uint16_t units = face.units_per_em();
  return font_size / static_cast<float>(units == 0 ? 1000 : units);
}

}  // namespace

// Never destroyed, for the same reason as the embedded faces.
const std::vector<FontType>& text_font_fallback_chain() {
  static const auto* const chain = new std::vector<FontType>{
      SystemFont{"Arial", std::nullopt, FontFaceStyle::Regular},
      OpenSansRegular{},
      SystemFont{"Helvetica", std::nullopt, FontFaceStyle::Regular},
  };
  return *chain;
}

FontManager::FontManager() : library_(std::make_unique<FaceLibrary>()) {
  // Index 0 must be the regular file and index 1 the bold one, since nothing here checks the
  // style.
  const auto& shared = embedded_faces();
  regular_ = open_embedded(*library_, shared[0]);
  bold_ = open_embedded(*library_, shared[1]);
}

FontManager::~FontManager() = default;
FontManager::FontManager(FontManager&&) noexcept = default;
FontManager& FontManager::operator=(FontManager&&) noexcept = default;

// The pointer refers to storage inside this manager. Loading further system faces does not disturb
// it, because inserting into a std::map leaves existing entries in place.
const FontData* FontManager::face_for(const FontType& font) const {
  if (std::holds_alternative<OpenSansRegular>(font)) return regular_.face ? &regular_ : nullptr;
  if (std::holds_alternative<OpenSansBold>(font)) return bold_.face ? &bold_ : nullptr;
  const auto& system = std::get<SystemFont>(font);
  auto it = system_faces_.find({system.family, system.face});
  return it == system_faces_.end() ? nullptr : &it->second;
}

Status FontManager::ensure_font_loaded(const FontType& font) {
  const auto* system = std::get_if<SystemFont>(&font);
  // Success for an embedded font does not prove that its face opened, which is why callers also
  // ask face_for. A face this manager already holds wins over a failure recorded for the same key.
  if (!system || face_for(font)) return Status::success();
  const std::string key = failure_key(*system);
  {
    // The lock ends with this block, before the slow load. Two threads may therefore both search
    // for the same missing font; insert_or_assign below lets either record its message.
    FontState& state = font_state();
    std::lock_guard lock(state.failed_mutex);
    auto it = state.failed_fonts.find(key);
    if (it != state.failed_fonts.end()) return Status::fail(it->second);
  }
  Status loaded = load_system_font(system->family, system->face);
  if (loaded.ok()) return loaded;
  FontState& state = font_state();
  std::lock_guard lock(state.failed_mutex);
  state.failed_fonts.insert_or_assign(key, loaded.message());
  return loaded;
}

FontType FontManager::resolve_text_font(const FontType& font) {
  const auto* system = std::get_if<SystemFont>(&font);
  // A system face is kept without a path, so the request is answered
  // without its path too.
  const FontType request =
      system ? FontType(SystemFont{system->family, std::nullopt, system->face}) : font;
  if (ensure_font_loaded(request).ok() && face_for(request)) return request;

  // This step down within the family prints nothing: Bold of a family with only a regular face
  // quietly becomes Regular.
  if (system && system->face != FontFaceStyle::Regular) {
    const FontType regular = SystemFont{system->family, std::nullopt, FontFaceStyle::Regular};
    if (ensure_font_loaded(regular).ok() && face_for(regular)) return regular;
  }

  for (const FontType& candidate : text_font_fallback_chain()) {
    // Skipping the request itself keeps the chain from retrying it and from reporting a font as
    // replaced by itself.
    if (same_request(candidate, font)) continue;
    if (ensure_font_loaded(candidate).ok() && face_for(candidate)) {
      const std::string line =
          "[FontManager] Font '" + display_name(font) + "' unavailable, using '" + display_name(candidate) + "'\n";
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
      return candidate;
    }
  }
  // Returned even if the embedded face is missing too; resolved_face then yields null and the
  // measuring methods return zero sizes.
  return OpenSansRegular{};
}

const FontFace* FontManager::resolved_face(const FontType& font, FontType& resolved) {
  resolved = resolve_text_font(font);
  const FontData* data = face_for(resolved);
  return data ? data->face.get() : nullptr;
}

// Example at size 2048 with Open Sans, letter spacing 10 and line spacing 1.5: in "AV\nA" the
// first line is 10 + 1296 - 82 + 10 + 1219 = 2453 wide and the second 1306, so the result is 2453
// by 2 × 3072 = 6144.
TextSize FontManager::measure_text(std::string_view text, FontType font, float font_size, float letter_spacing,
                                   float line_spacing) {
  FontType resolved;
  const FontFace* face = resolved_face(font, resolved);
  if (!face) return {};
  const float scale = scale_of(*face, font_size);
  float widest = 0;
  float width = 0;
  // Starts at 1, so empty text still has the height of one line.
  std::size_t lines = 1;
  bool line_start = true;
  std::uint32_t previous = 0;
  for (char32_t c : utf8_chars(text)) {
    if (c == U'\n') {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
      line_start = true;
      continue;
    }
    const std::uint32_t glyph = face->glyph_index(c);
    const float advance = static_cast<float>(face->advance(glyph));
    // The first character of a line has no left neighbour; `previous` still holds a glyph of the
    // line above, so kerning with it must be skipped.
    if (line_start) {
      width = letter_spacing + scale * advance;
      line_start = false;
    } else {
      width = width + scale * static_cast<float>(face->kerning(previous, glyph)) + letter_spacing + scale * advance;
    }
    previous = glyph;
  }
  // The loop records a width only at a line feed, so the last line is counted here.
  widest = std::max(widest, width);
  return {widest, font_size * line_spacing * static_cast<float>(lines)};
}

// n characters get n - 1 letter spacings, against n in measure_text: "AV" from the example there
// is 2443 wide here, not 2453.
float FontManager::measure_line_width(std::string_view line, const FontType& font, float font_size,
                                      float letter_spacing) {
  FontType resolved;
  const FontFace* face = resolved_face(font, resolved);
  if (!face) return 0;
  const std::u32string chars = utf8_chars(line);
  // Must come before chars[0] is read below.
  if (chars.empty()) return 0;
  const float scale = scale_of(*face, font_size);
  std::uint32_t previous = face->glyph_index(chars[0]);
  float width = scale * static_cast<float>(face->advance(previous));
  for (std::size_t i = 1; i < chars.size(); ++i) {
    const std::uint32_t glyph = face->glyph_index(chars[i]);
    width = width + scale * static_cast<float>(face->kerning(previous, glyph)) + letter_spacing +
            scale * static_cast<float>(face->advance(glyph));
    previous = glyph;
  }
  return width;
}

StyleSupport FontManager::family_style_support(std::string_view family) {
  FontState& state = font_state();
  const std::string name(family);
  {
    std::lock_guard lock(state.style_mutex);
    auto it = state.family_styles.find(name);
    if (it != state.family_styles.end()) return it->second;
  }
  // Queried without the lock, so threads may ask for the same family at once and each store its
  // answer.
  const StyleSupport support = fontconfig::family_style_support(name);
  std::lock_guard lock(state.style_mutex);
  state.family_styles.insert_or_assign(name, support);
  return support;
}

StyleSupport FontManager::style_support_for(const FontType& font) {
  if (const auto* system = std::get_if<SystemFont>(&font)) return family_style_support(system->family);
  StyleSupport support = family_style_support("Open Sans");
  // `support` is a copy, so forcing bold on leaves the cached entry for the installed "Open Sans"
  // as fontconfig reported it.
  support.has_bold = true;
  return support;
}

}  // namespace core::fonts
