/*
 * Lays out a text's glyph outlines, bends them onto a curved baseline when there is one, and
 * places them in the world. The parameters first become a Setting, the outlines come back flat
 * from the font manager, and the pivot and glyph anchors are taken from them before any bending.
 * World functions then scale and turn the local result about that flat pivot. The caret, chord and
 * baseline queries keep nothing between calls; they measure or lay out the text again.
 */
#include "core/shape_geometry/fonts/text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/shape_geometry/fonts/font_manager.hpp"

namespace core::fonts::text_layout {

namespace P = core_types::path;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// What every layout of the parameters shares.
struct Setting {
  std::string text;
  FontType font;
  float em = 0;
  float line_spacing = 1;
  float width = 0;             // the text measured as one line
  float alignment_offset = 0;  // where the line starts
};

std::uint8_t alignment_code(core::drawing::TextAlignment a) { return static_cast<std::uint8_t>(a); }

Setting setting_for(FontManager& fonts, const TextLayoutParams& params) {
  Setting s;
  s.text = params.layout_text();
  s.font = with_style(params.font_type, params.bold, params.italic);
  s.em = params.font_size * kTextEmFactor;
  // Curved text has lost its line feeds, so there are no lines to space and the value is fixed at
  // 1.
  s.line_spacing = params.curved ? 1.0f : params.line_height;
  s.width = fonts.measure_line_width(s.text, s.font, s.em, params.letter_spacing);
  // A width of 40 starts the line at 0, -20 or -40, which puts x = 0 at its left end, middle or
  // right end.
  switch (params.alignment) {
    case core::drawing::TextAlignment::Left: s.alignment_offset = 0; break;
    case core::drawing::TextAlignment::Center: s.alignment_offset = -s.width / 2; break;
    case core::drawing::TextAlignment::Right: s.alignment_offset = -s.width; break;
  }
  return s;
}

GlyphOutlines glyph_outlines(FontManager& fonts, const TextLayoutParams& params, const Setting& s,
                             float line_spacing) {
  return fonts.text_to_paths_with_origins(s.text, s.font, alignment_code(params.alignment), s.em,
                                          params.letter_spacing, line_spacing);
}

// The flat x at which each glyph is fastened to a curve: the middle of its
// outline, or for a glyph without one the middle of the room it takes.
std::vector<float> glyph_anchors(const GlyphOutlines& g, const Setting& s) {
  std::vector<float> anchors;
  anchors.reserve(g.origins.size());
  for (std::size_t i = 0; i < g.origins.size(); ++i) {
    const ContourBounds b = contours_bounds(g.paths[i]);
    if (b.any) {
      anchors.push_back((b.min.x + b.max.x) / 2);
    } else {
      // A space with origin 10 and the next at 14 is anchored at 12; the last glyph uses the line
      // end instead, the width shifted by the alignment.
      const float next = i + 1 < g.origins.size() ? g.origins[i + 1] : s.width + s.alignment_offset;
      anchors.push_back((g.origins[i] + next) / 2);
    }
  }
  return anchors;
}

// Rebuilds the path with f applied to end points and curve controls alike. That reproduces a curve
// exactly only for affine maps, which both callers here use: a turn with a shift, and the world
// transform.
template <class F>
Path2D map_points(const Path2D& path, F&& f) {
  Path2D out;
  for (const P::PathCommand& c : path.commands()) {
    if (const auto* m = std::get_if<P::MoveTo>(&c)) {
      const PointF32 p = f(PointF32{m->x, m->y});
      out.move_to(p.x, p.y);
    } else if (const auto* l = std::get_if<P::LineTo>(&c)) {
      const PointF32 p = f(PointF32{l->x, l->y});
      out.line_to(p.x, p.y);
    } else if (const auto* q = std::get_if<P::QuadTo>(&c)) {
      const PointF32 k = f(PointF32{q->cx, q->cy}), p = f(PointF32{q->x, q->y});
      out.quad_to(k.x, k.y, p.x, p.y);
    } else if (const auto* k = std::get_if<P::CubicTo>(&c)) {
      const PointF32 a = f(PointF32{k->c1x, k->c1y}), b = f(PointF32{k->c2x, k->c2y}), p = f(PointF32{k->x, k->y});
      out.cubic_to(a.x, a.y, b.x, b.y, p.x, p.y);
    } else {
      out.close();
    }
  }
  return out;
}

// The sign passes through both scale guards, so -1 still mirrors; a near-zero scale is replaced,
// as it would collapse the text onto its pivot.
float world_scale(float s) { return std::fabs(s) <= 1e-18f ? 1.0f : s; }
float bounds_scale(float s) { return std::fabs(s) < 1e-6f ? 1.0f : s; }

std::size_t char_count(const std::string& text) { return utf8_chars(text).size(); }

// Encodes a code point in one to four bytes, six bits per trailing byte; U+00E9 becomes 0xC3 0xA9.
// The caret code needs it to turn decoded characters back into a string it can measure.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::optional<TextLayoutParams> TextLayoutParams::from_text_geometry(const core::drawing::ShapeGeometry& geometry) {
  const auto* t = std::get_if<core::drawing::Text>(&geometry);
  if (!t) return std::nullopt;
  TextLayoutParams p;
  p.text = t->text;
  p.curve_path = t->curve_path.to_optional();
  p.font_type = t->font_type;
  p.font_size = t->font_size;
  p.center_x = t->center_x;
  p.center_y = t->center_y;
  p.letter_spacing = t->letter_spacing;
  p.line_height = t->line_height;
  p.rotation = t->rotation;
  p.scale_x = t->scale_x;
  p.scale_y = t->scale_y;
  p.curve_bulge = t->curve_bulge;
  p.curve_path_start = t->curve_path_start;
  p.bold = t->bold;
  p.italic = t->italic;
  p.curved = t->curved;
  p.alignment = t->alignment;
  return p;
}

std::string TextLayoutParams::layout_text() const {
  if (!curved) return text;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Dropping this byte cannot split a UTF-8 character, as no multi-byte sequence contains 0x0A.
    // No space takes its place, so the words on either side join.
    if (c != '\n') out.push_back(c);
  }
  return out;
}

ContourBounds contours_bounds(std::span<const Path2D> paths) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  ContourBounds b{{inf, inf}, {-inf, -inf}, false};
  auto add = [&](float x, float y) {
    // fmin and fmax pass over NaN.
    b.min.x = std::fmin(b.min.x, x);
    b.min.y = std::fmin(b.min.y, y);
    b.max.x = std::fmax(b.max.x, x);
    b.max.y = std::fmax(b.max.y, y);
    b.any = true;
  };
  for (const Path2D& path : paths) {
    for (const P::PathCommand& c : path.commands()) {
      // A Bézier curve stays within the hull of its points, so the box encloses it but can be
      // larger: (0, 0), (5, 10), (10, 0) peaks at y = 5 while max.y is 10.
      if (const auto* m = std::get_if<P::MoveTo>(&c)) add(m->x, m->y);
      else if (const auto* l = std::get_if<P::LineTo>(&c)) add(l->x, l->y);
      else if (const auto* q = std::get_if<P::QuadTo>(&c)) add(q->cx, q->cy), add(q->x, q->y);
      else if (const auto* k = std::get_if<P::CubicTo>(&c)) add(k->c1x, k->c1y), add(k->c2x, k->c2y), add(k->x, k->y);
    }
  }
  return b;
}

TextLayoutResult layout_text_glyphs(FontManager& fonts, const TextLayoutParams& params) {
  const Setting s = setting_for(fonts, params);
  GlyphOutlines g = glyph_outlines(fonts, params, s, s.line_spacing);

  TextLayoutResult result;
  std::vector<Path2D> all;
  for (const auto& paths : g.paths) all.insert(all.end(), paths.begin(), paths.end());
  const ContourBounds b = contours_bounds(all);
  // The pivot must come from the flat outlines: the loop below overwrites them, and curving the
  // text would otherwise shift the point it is scaled and turned about.
  result.pivot = b.any ? PointF32{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2} : PointF32{0, 0};

  if (params.curved) {
    const std::vector<float> anchors = glyph_anchors(g, s);
    if (std::optional<CurvedBaseline> baseline = baseline_for_anchors(anchors, params)) {
      for (std::size_t i = 0; i < g.paths.size(); ++i) {
        const float anchor = anchors[i];
        const BaselinePoint on = baseline->at_flat_x(anchor);
        const float c = std::cos(on.angle), sn = std::sin(on.angle);
        for (Path2D& path : g.paths[i]) {
          path = map_points(path, [&](PointF32 p) {
            // Distance from the anchor runs along the tangent and height along the normal, so each
            // glyph turns rigidly. At a quarter turn with anchor 5, the point (7, 3) lands at on.x
            // - 3, on.y + 2.
            const float dx = p.x - anchor;
            return PointF32{on.x + dx * c - p.y * sn, on.y + dx * sn + p.y * c};
          });
        }
      }
    }
  }

  result.glyphs.reserve(g.origins.size());
  for (std::size_t i = 0; i < g.origins.size(); ++i) {
    result.glyphs.push_back({std::move(g.paths[i]), g.origins[i]});
  }
  return result;
}

PointF32 text_world_point(const TextLayoutParams& params, PointF32 pivot, PointF32 local) {
  const float sx = world_scale(params.scale_x), sy = world_scale(params.scale_y);
  const float theta = params.rotation * kDegreesToRadians;
  const float c = std::cos(theta), s = std::sin(theta);
  // Scaling comes before the turn, so unequal scales stretch along the text's own axes. With
  // rotation 90 and centre (100, 50), a point 2 right of the pivot ends at the pivot plus (100,
  // 52).
  const float u = sx * (local.x - pivot.x), v = sy * (local.y - pivot.y);
  return {pivot.x + params.center_x + u * c - v * s, pivot.y + params.center_y + u * s + v * c};
}

Path2D text_world_path(const TextLayoutParams& params, PointF32 pivot, const Path2D& local) {
  return map_points(local, [&](PointF32 p) { return text_world_point(params, pivot, p); });
}

TextLayoutResult layout_text_world_glyphs(FontManager& fonts, const TextLayoutParams& params) {
  TextLayoutResult r = layout_text_glyphs(fonts, params);
  for (GlyphLayout& g : r.glyphs) {
    for (Path2D& path : g.paths) path = text_world_path(params, r.pivot, path);
  }
  return r;
}

ScaledBounds text_local_scaled_bounds(FontManager& fonts, const TextLayoutParams& params) {
  const TextLayoutResult r = layout_text_glyphs(fonts, params);
  std::vector<Path2D> all;
  for (const GlyphLayout& g : r.glyphs) all.insert(all.end(), g.paths.begin(), g.paths.end());
  // These are the bounds of the glyphs as bent, whereas the pivot is that of the flat layout, so
  // for curved text it need not be the box's centre.
  const ContourBounds b = contours_bounds(all);
  if (!b.any) return {{0, 0}, {0, 0}, r.pivot};
  const float sx = bounds_scale(params.scale_x), sy = bounds_scale(params.scale_y);
  const PointF32 a{r.pivot.x + (b.min.x - r.pivot.x) * sx, r.pivot.y + (b.min.y - r.pivot.y) * sy};
  const PointF32 c{r.pivot.x + (b.max.x - r.pivot.x) * sx, r.pivot.y + (b.max.y - r.pivot.y) * sy};
  // A negative scale swaps the two corners, so they are sorted again.
  return {{std::min(a.x, c.x), std::min(a.y, c.y)}, {std::max(a.x, c.x), std::max(a.y, c.y)}, r.pivot};
}

std::optional<CurvedBaseline> curved_baseline_for_params(FontManager& fonts, const TextLayoutParams& params) {
  if (!params.curved) return std::nullopt;
  const std::size_t chars = char_count(params.layout_text());
  // One anchor has no span to bend into an arc, but can still sit on a path.
  if (chars < (params.curve_path ? 1u : 2u)) return std::nullopt;
  const Setting s = setting_for(fonts, params);
  const std::vector<float> anchors = glyph_anchors(glyph_outlines(fonts, params, s, 1.0f), s);
  return baseline_for_anchors(anchors, params);
}

// Does not consult curved, so a span, and with it a bulge limit, can be had for text that is still
// straight.
std::optional<float> anchor_span_for_params(FontManager& fonts, const TextLayoutParams& params) {
  if (char_count(params.layout_text()) <= 1) return std::nullopt;
  const Setting s = setting_for(fonts, params);
  const std::vector<float> anchors = glyph_anchors(glyph_outlines(fonts, params, s, 1.0f), s);
  if (anchors.empty()) return std::nullopt;
  const float span = anchors.back() - anchors.front();
  if (span > 1e-6f) return span;
  return std::nullopt;
}

std::optional<float> max_curve_bulge(FontManager& fonts, const TextLayoutParams& params) {
  // The factor has to match the cap in arc_for_span, or the limit reported would differ from the
  // bulge applied; a span of 100 allows 31.5.
  if (std::optional<float> span = anchor_span_for_params(fonts, params)) return *span * 0.315f;
  return std::nullopt;
}

// With a curved baseline the middle lies between the first and last anchors, otherwise at half the
// measured width; 40 wide and right-aligned gives 20 - 40 = -20.
float text_local_chord_center_x(FontManager& fonts, const TextLayoutParams& params) {
  if (std::optional<CurvedBaseline> b = curved_baseline_for_params(fonts, params)) {
    return b->flat_start + b->flat_span / 2;
  }
  const Setting s = setting_for(fonts, params);
  return s.width / 2 + s.alignment_offset;
}

PointF32 text_world_chord_center(FontManager& fonts, const TextLayoutParams& params) {
  // The middle is found in flat x, moved onto the local baseline and only then placed in the
  // world, about the same flat pivot the glyphs use.
  const float x = text_local_chord_center_x(fonts, params);
  const PointF32 local = text_local_baseline_point_at_chord_x(fonts, params, x);
  return text_world_point(params, layout_text_glyphs(fonts, params).pivot, local);
}

float caret_chord_x_at_char_index(FontManager& fonts, const TextLayoutParams& params, std::size_t index) {
  const Setting s = setting_for(fonts, params);
  const std::u32string chars = utf8_chars(s.text);
  if (chars.empty()) return s.alignment_offset;
  // index counts characters, not bytes, and anything past the end gives the position after the
  // last one.
  const std::size_t k = std::min(index, chars.size());
  std::string prefix;
  for (std::size_t i = 0; i < k; ++i) append_utf8(prefix, chars[i]);
  return s.alignment_offset + fonts.measure_text(prefix, s.font, s.em, params.letter_spacing, s.line_spacing).width;
}

PointF32 text_local_baseline_point_at_chord_x(FontManager& fonts, const TextLayoutParams& params, float x) {
  if (std::optional<CurvedBaseline> b = curved_baseline_for_params(fonts, params)) {
    const BaselinePoint p = b->at_flat_x(x);
    return {p.x, p.y};
  }
  return {x, 0};
}

PointF32 text_local_ascender_normal_at_chord_x(FontManager& fonts, const TextLayoutParams& params, float x) {
  if (std::optional<CurvedBaseline> b = curved_baseline_for_params(fonts, params)) {
    const float a = b->at_flat_x(x).angle;
    // The tangent (cos a, sin a) turned a quarter counter-clockwise; where the text runs at angle
    // π the ascenders point down.
    return {-std::sin(a), std::cos(a)};
  }
  return {0, 1};
}

}  // namespace core::fonts::text_layout
