/*
 * Turns text into closed contours by splitting it into lines, aligning each on its measured width
 * and moving a pen through its characters. One layout loop hands each glyph's pen position and
 * placed contours to a callback, and the two FontManager functions differ only in what their
 * callback keeps. Scaling from font units and splitting into contours happen together in
 * outline_to_paths, which the loop calls for each glyph that has curves.
 */
#include "core/shape_geometry/fonts/glyph_outline.hpp"

#include <cmath>

#include "core/shape_geometry/fonts/font_manager.hpp"

namespace core::fonts {

using core_types::path::Path2D;

namespace {

// Whether two points are apart by more than the contour-break distance.
bool breaks_contour(OutlinePoint a, OutlinePoint b) {
  // The points are already mapped, so the limit is in output units. At size 15.15 and 2048 units
  // per em, one font unit is about 0.0074, so a gap of a single unit breaks the contour.
  return std::fabs(a.x - b.x) > 0.001f || std::fabs(a.y - b.y) > 0.001f;
}

OutlinePoint start_of(const OutlineCurve& c) {
  return std::visit([](const auto& curve) { return curve.start; }, c);
}

OutlinePoint end_of(const OutlineCurve& c) {
  return std::visit([](const auto& curve) { return curve.end; }, c);
}

// Lays out the lines of a text; `place` gets each character's pen x and the
// glyph's contours (empty for a glyph without outline).
template <class Place>
void lay_out_lines(FontManager& fonts, std::string_view text, const FontType& font, std::uint8_t alignment,
                   float font_size, float letter_spacing, float line_spacing, Place&& place) {
  // The resolved font is used for both the face and the line width, so alignment is measured on
  // the font that is drawn.
  const FontType resolved = fonts.resolve_text_font(font);
  const FontData* data = fonts.face_for(resolved);
  // Without a face nothing is placed, and the callers return empty results.
  if (!data || !data->face) return;
  const FontFace& face = *data->face;
  // A face that reports 0 units is treated as having 1000, which keeps the scale's division valid.
  const float units = static_cast<float>(face.units_per_em() == 0 ? 1000 : face.units_per_em());
  const float line_height = font_size * line_spacing;
  const float scale = font_size / units;

  std::size_t line_index = 0;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find('\n', begin);
    const std::string_view line = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    // Y points up, so later lines get negative baselines: at size 10 with spacing 1.2, the third
    // line sits at -24.
    const float baseline = -static_cast<float>(line_index) * line_height;
    const float width = fonts.measure_line_width(line, resolved, font_size, letter_spacing);
    // For a width of 30 the pen starts at -15 when centred (1), at -30 when right-aligned (2) and
    // at 0 for other values.
    float x = alignment == 1 ? -width / 2 : alignment == 2 ? -width : 0.0f;
    const std::u32string chars = utf8_chars(line);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const std::uint32_t glyph = face.glyph_index(chars[i]);
      // Kerning moves the pen before the glyph is placed, so it is part of the reported origin. It
      // needs a glyph to the left, hence none for the first character of a line.
      if (i > 0) x = x + scale * static_cast<float>(face.kerning(previous, glyph));
      const std::vector<OutlineCurve> curves = face.outline(glyph);
      // Called for characters without curves too, so a space still gets its pen position.
      place(x, curves.empty() ? std::vector<Path2D>{} : outline_to_paths(curves, font_size, units, x, baseline));
      x = x + scale * static_cast<float>(face.advance(glyph));
      // Spacing goes between characters only, never after the last of a line.
      if (i + 1 < chars.size()) x = x + letter_spacing;
      previous = glyph;
    }
    if (end == std::string_view::npos) break;
    // After a trailing line feed this equals the text's size, which substr accepts; the result is
    // one last empty line that places nothing.
    begin = end + 1;
    ++line_index;
  }
}

}  // namespace

std::vector<Path2D> outline_to_paths(std::span<const OutlineCurve> curves, float font_size, float units_per_em,
                                     float x, float y) {
  // `units_per_em` must not be 0; the layout loop replaces that value before calling.
  const float s = font_size / units_per_em;
  auto map = [&](OutlinePoint p) { return OutlinePoint{x + s * p.x, y + s * p.y}; };
  std::vector<Path2D> contours;
  Path2D current;
  OutlinePoint last{};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const OutlinePoint start = map(start_of(curves[i]));
    // The first curve needs its own case: `last` is still (0, 0), so a glyph starting there would
    // show no break and get no move_to.
    if (i == 0) {
      current.move_to(start.x, start.y);
    } else if (breaks_contour(start, last)) {
      current.close();
      contours.push_back(std::move(current));
      // The moved-from path is replaced, so the next contour starts from a known empty state.
      current = Path2D();
      current.move_to(start.x, start.y);
    }
    if (const auto* line = std::get_if<OutlineLine>(&curves[i])) {
      const OutlinePoint e = map(line->end);
      current.line_to(e.x, e.y);
    } else if (const auto* quad = std::get_if<OutlineQuad>(&curves[i])) {
      const OutlinePoint c = map(quad->control), e = map(quad->end);
      current.quad_to(c.x, c.y, e.x, e.y);
    } else {
      const auto& cubic = std::get<OutlineCubic>(curves[i]);
      const OutlinePoint c1 = map(cubic.control1), c2 = map(cubic.control2), e = map(cubic.end);
      current.cubic_to(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
    // Kept for the next break test. When a curve continues the contour its own start is not
    // written, so it is drawn from this end and a gap under the limit disappears.
    last = map(end_of(curves[i]));
  }
  // Closes the last contour, which no later break would end; with no curves the path is empty and
  // no contour is added.
  if (!current.empty()) {
    current.close();
    contours.push_back(std::move(current));
  }
  return contours;
}

std::vector<Path2D> FontManager::text_to_paths(std::string_view text, const FontType& font, std::uint8_t alignment,
                                               float font_size, float letter_spacing, float line_spacing) {
  std::vector<Path2D> out;
  lay_out_lines(*this, text, font, alignment, font_size, letter_spacing, line_spacing,
                [&](float, std::vector<Path2D> paths) {
                  // Contours of all glyphs go into one flat list: an "A" adds two and a space
                  // none, so positions in it do not correspond to characters.
                  for (Path2D& p : paths) out.push_back(std::move(p));
                });
  return out;
}

GlyphOutlines FontManager::text_to_paths_with_origins(std::string_view text, const FontType& font,
                                                      std::uint8_t alignment, float font_size, float letter_spacing,
                                                      float line_spacing) {
  GlyphOutlines out;
  lay_out_lines(*this, text, font, alignment, font_size, letter_spacing, line_spacing,
                [&](float x, std::vector<Path2D> paths) {
                  // Both lists grow together, so entry i of each belongs to the same character;
                  // line feeds have no entry.
                  out.origins.push_back(x);
                  out.paths.push_back(std::move(paths));
                });
  return out;
}

}  // namespace core::fonts
