#pragma once
// Laying out text shapes. A Text geometry is set in its font as flat lines of
// glyph outlines, optionally bent onto a curved baseline (an arc of the
// text's bulge, or a path the text follows), and then placed in the world by
// scaling and turning about the centre of the flat layout's bounds and moving
// by the geometry's centre values.
//
// Laid-out text lives in the text's own frame until the world transform is
// applied: y up, the first baseline at y = 0, x = 0 at the alignment point.
// Nothing here fails: a font without a face lays out no glyphs.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/path.hpp"

namespace core::fonts {
class FontManager;
}

namespace core::fonts::text_layout {

using core::geometry::PointF32;
using core_types::path::Path2D;

// The em size of a Text geometry's outlines per unit of its font size.
inline constexpr float kTextEmFactor = 1.515f;

// The values of a Text geometry that its layout depends on.
struct TextLayoutParams {
  std::string text;
  std::optional<core::drawing::TextCurvePath> curve_path;
  FontType font_type;
  float font_size = 0;
  float center_x = 0;
  float center_y = 0;
  float letter_spacing = 0;
  float line_height = 0;
  float rotation = 0;  // degrees
  float scale_x = 1;
  float scale_y = 1;
  float curve_bulge = 0;
  float curve_path_start = 0;
  bool bold = false;
  bool italic = false;
  bool curved = false;
  core::drawing::TextAlignment alignment = core::drawing::TextAlignment::Left;

  // The parameters of a Text geometry; none for any other kind.
  static std::optional<TextLayoutParams> from_text_geometry(const core::drawing::ShapeGeometry& geometry);
  // The text that is laid out: curved text is one line, its line feeds
  // removed.
  std::string layout_text() const;
};

// ---- Curved baselines ----------------------------------------------------------

// A point on a baseline and the direction the text runs there (radians,
// counter-clockwise from +x).
struct BaselinePoint {
  float x = 0;
  float y = 0;
  float angle = 0;
};

// A path text can follow, measured by distance along it.
class TextBaselinePath {
 public:
  virtual ~TextBaselinePath() = default;
  virtual BaselinePoint point_and_tangent_at(float distance) const = 0;
};

// A polyline baseline. A closed path repeats its first point at the end and
// wraps distances around the loop; an open one continues straight beyond its
// ends. The tangent turns gradually along each segment, from the bisecting
// direction at one point to that at the next.
class PolylineBaseline : public TextBaselinePath {
 public:
  // None for no points, a single point of an open path, or a length of at
  // most 1e-6.
  static std::optional<PolylineBaseline> from_points(std::span<const PointF32> points, bool closed);
  BaselinePoint point_and_tangent_at(float distance) const override;

  std::vector<PointF32> points;
  std::vector<float> lengths;  // cumulative distance at each point
  std::vector<float> angles;   // tangent angle at each point
  float total_length = 0;
  bool closed = false;
};

// A circular arc through both ends of the flat span, as long as the span.
struct ArcBaseline {
  float center_x = 0;
  float radius = 0;
  float sweep = 0;  // radians
  float rise = 0;   // height of the top above the ends
  float sign = 1;   // +1 bulging up, -1 down
};

// The baseline of one curved text: flat x positions map to distances along
// the shape, so glyphs keep their flat distances along the curve.
struct CurvedBaseline {
  std::variant<ArcBaseline, PolylineBaseline> shape;
  float flat_start = 0;  // the flat x of the first anchor
  float path_start = 0;  // the distance flat_start maps to
  float flat_span = 0;   // last anchor − first anchor
  bool reversed = false; // the text runs backwards along a flipped path

  BaselinePoint at_flat_x(float x) const;
};

// The baseline for glyph anchors (flat x of each glyph, in order): none when
// the text is not curved, there are no anchors, or the arc or path is
// degenerate (one anchor on an arc, no bulge).
std::optional<CurvedBaseline> baseline_for_anchors(std::span<const float> anchors, const TextLayoutParams& params);

// ---- Layout ---------------------------------------------------------------------------

// One glyph: its contours and its pen x on the flat line.
struct GlyphLayout {
  std::vector<Path2D> paths;
  float origin_x = 0;
};

struct TextLayoutResult {
  std::vector<GlyphLayout> glyphs;  // one per character, line feeds excluded
  PointF32 pivot;                   // centre of the flat layout's bounds
};

struct ContourBounds {
  PointF32 min;
  PointF32 max;
  bool any = false;  // whether there was any point
};

// The box of every point of the commands, curve controls included; NaN
// values are ignored. No point: min (+inf, +inf), max (-inf, -inf).
ContourBounds contours_bounds(std::span<const Path2D> paths);

struct ScaledBounds {
  PointF32 min;
  PointF32 max;
  PointF32 pivot;
};

// The glyphs in the text's own frame.
TextLayoutResult layout_text_glyphs(FontManager& fonts, const TextLayoutParams& params);
// The glyphs moved into the world; the pivot stays the local one.
TextLayoutResult layout_text_world_glyphs(FontManager& fonts, const TextLayoutParams& params);

// A local point in the world: scaled by (scale_x, scale_y) and turned by the
// rotation about the pivot, then moved by (center_x, center_y). A scale of
// magnitude at most 1e-18 counts as 1.
PointF32 text_world_point(const TextLayoutParams& params, PointF32 pivot, PointF32 local);
Path2D text_world_path(const TextLayoutParams& params, PointF32 pivot, const Path2D& local);

// The local bounds scaled about the pivot (a scale below 1e-6 in magnitude
// counts as 1), and the pivot. No point: ((0, 0), (0, 0), pivot).
ScaledBounds text_local_scaled_bounds(FontManager& fonts, const TextLayoutParams& params);

std::optional<CurvedBaseline> curved_baseline_for_params(FontManager& fonts, const TextLayoutParams& params);
// Last glyph anchor − first, when above 1e-6 and there are two characters.
std::optional<float> anchor_span_for_params(FontManager& fonts, const TextLayoutParams& params);
// The largest useful bulge: the anchor span × 0.315.
std::optional<float> max_curve_bulge(FontManager& fonts, const TextLayoutParams& params);

// The local x of the middle of the text along its baseline, and its world
// point on the (possibly curved) baseline.
float text_local_chord_center_x(FontManager& fonts, const TextLayoutParams& params);
PointF32 text_world_chord_center(FontManager& fonts, const TextLayoutParams& params);

// The flat x of the caret before character `index` (clamped to the text).
float caret_chord_x_at_char_index(FontManager& fonts, const TextLayoutParams& params, std::size_t index);
// The local baseline point at a flat x, and the unit vector from there
// towards the ascenders.
PointF32 text_local_baseline_point_at_chord_x(FontManager& fonts, const TextLayoutParams& params, float x);
PointF32 text_local_ascender_normal_at_chord_x(FontManager& fonts, const TextLayoutParams& params, float x);

}  // namespace core::fonts::text_layout
