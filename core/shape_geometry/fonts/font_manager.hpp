#pragma once
// The font registry. Everything that measures, draws or cuts text makes a
// FontManager, resolves the font a text asks for to a face that really
// exists, and measures it or takes its outlines. Managers are short-lived and
// used by one thread each; what is costly to find out (installed families,
// loaded faces, failed fonts, style support) is kept process-wide.
//
// Two faces are part of the program (Open Sans Regular and Bold); any other
// face is an installed font, loaded on demand. A font that cannot be loaded is
// replaced through a fixed fallback chain, so text always has a face.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shape_geometry/fonts/font_face.hpp"
#include "core/shape_geometry/fonts/font_metadata.hpp"
#include "core/shapes/font_type.hpp"
#include "core_types/result.hpp"

namespace core::fonts {

// One loaded face of a manager.
struct FontData {
  enum class Kind { Embedded, System };
  Kind kind = Kind::Embedded;
  std::unique_ptr<FontFace> face;
};

struct TextSize {
  float width = 0;
  float height = 0;
  bool operator==(const TextSize&) const = default;
};

// Glyph outlines of a text, one entry per character of every line (line feeds
// excluded, spaces included): the glyph's pen x and its contours.
struct GlyphOutlines {
  std::vector<float> origins;
  std::vector<std::vector<core_types::path::Path2D>> paths;
};

// The fonts tried, in order, for one that cannot be loaded: the system
// family Arial, Open Sans (embedded), the system family Helvetica.
const std::vector<FontType>& text_font_fallback_chain();

class FontManager {
 public:
  // Opens both embedded faces (a face that does not parse is left out).
  FontManager();
  ~FontManager();
  FontManager(FontManager&&) noexcept;
  FontManager& operator=(FontManager&&) noexcept;

  // ---- Resolution and loading ----------------------------------------------

  // The font to use for `font`; never fails. A system font is answered
  // without its file path, under which its face is kept. An unavailable
  // styled face gives the family's regular face; an unavailable family the
  // first available font of the fallback chain, with the line
  // "[FontManager] Font '…' unavailable, using '…'" on standard error; and
  // when none is available, Open Sans.
  FontType resolve_text_font(const FontType& font);

  // Makes sure a face for `font` is loaded. The embedded fonts always
  // succeed. A failure is remembered for the rest of the run and answered
  // again without searching.
  core_types::Status ensure_font_loaded(const FontType& font);

  // The loaded face for `font` (its path plays no part), or null.
  const FontData* face_for(const FontType& font) const;

  // ---- Measuring --------------------------------------------------------------
  // Lengths are in the caller's units; font_size is the em size.

  // Width and height of possibly multi-line text: letter spacing counts once
  // per character, the last of each line included; the height is
  // font_size × line_spacing per line (a text ending in a line feed counts
  // the empty line after it). (0, 0) when no face is found.
  TextSize measure_text(std::string_view text, FontType font, float font_size, float letter_spacing,
                        float line_spacing);

  // The advance width of one line, with letter spacing only between
  // characters; a line feed is an ordinary character here. This width
  // positions aligned and curved lines.
  float measure_line_width(std::string_view line, const FontType& font, float font_size, float letter_spacing);

  // ---- Outlines (glyph_outline.cpp) -----------------------------------------
  // The text's glyphs set line by line in the text's own frame: y up, the
  // first baseline at y = 0, line i at y = −i × font_size × line_spacing, and
  // x = 0 at the left end, centre or right end of each line for the
  // alignment code 0, 1 or 2. Kerning comes from the face's kern table;
  // letter spacing goes between the characters of a line. A font without a
  // face gives nothing.

  // Every glyph's contours, in text order.
  std::vector<core_types::path::Path2D> text_to_paths(std::string_view text, const FontType& font,
                                                      std::uint8_t alignment, float font_size,
                                                      float letter_spacing, float line_spacing);
  // The contours glyph by glyph, with each glyph's pen position.
  GlyphOutlines text_to_paths_with_origins(std::string_view text, const FontType& font, std::uint8_t alignment,
                                           float font_size, float letter_spacing, float line_spacing);

  // ---- Installed fonts --------------------------------------------------------

  // The fonts to offer: both embedded fonts and the regular face of every
  // installed family, sorted stably by display name, byte by byte.
  std::vector<FontType> all_fonts();

  // Starts listing the installed families on a background thread, unless a
  // listing is already running. The thread is joined, never detached: by the
  // next start, or when the program exits.
  static void start_async_discovery();
  static bool is_discovery_in_progress();
  static bool are_fonts_discovered();
  // Lists the installed families on the calling thread.
  static FontFamilies discover_system_font_metadata_sync();

  // ---- Style support ------------------------------------------------------------

  // Which styled faces an installed family offers; cached for the run.
  static StyleSupport family_style_support(std::string_view family);
  // For the embedded fonts: the system's "Open Sans", with bold always on.
  static StyleSupport style_support_for(const FontType& font);

 private:
  core_types::Status load_system_font(const std::string& family, FontFaceStyle face);
  void fill_families();
  const FontFace* resolved_face(const FontType& font, FontType& resolved);

  std::unique_ptr<FaceLibrary> library_;  // declared first: outlives the faces
  FontData regular_;
  FontData bold_;
  std::map<std::pair<std::string, FontFaceStyle>, FontData> system_faces_;
  FontFamilies families_;
};

// The family name derived from a font's full name: its first word, or its
// first two words joined by a space when there are two and the first is at
// most 6 bytes long. Nothing for a name without words.
std::optional<std::string> derived_family_name(std::string_view full_name);

namespace detail {
// For tests: forgets the installed-font list, the loaded faces, the failed
// fonts and the style support, after waiting for a running listing, and
// makes the next listing read the fontconfig configuration again.
void reset_font_state();
// For tests: `hook` runs on the discovery thread before it lists fonts.
void set_discovery_hook(std::function<void()> hook);
// How many discovery threads were started in this run.
std::uint64_t discovery_threads_started();
// Waits until no listing runs, at most `seconds`; whether none runs.
bool wait_for_discovery(double seconds);
}  // namespace detail

}  // namespace core::fonts
