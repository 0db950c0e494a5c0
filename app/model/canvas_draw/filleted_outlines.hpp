#pragma once
// Outlines of rectangles, regular polygons and polylines with their corner
// fillets drawn in: rounds, dog-bones and T-bones become sampled arcs with
// fixed segment counts (16 for rounds and polyline T-bones, 32 for
// dog-bones and the other T-bones), then the outline is dashed and stroked
// like any other (shape_tessellator.hpp). A corner the fillet maths
// refuses stays sharp; nothing here fails.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas_draw {

using core::drawing::CornerMap;
using core::drawing::FilletType;

enum class CornerKind : std::uint8_t { Plain, Round, DogBone, TBoneEntry, TBoneExit };

// What happens at one vertex: the outline reaches the corner at `start`,
// follows the arc about `centre` and leaves at `end`. A plain corner has
// its vertex as both.
struct CornerRecord {
  CornerKind kind = CornerKind::Plain;
  bool clockwise = false;  // the arc runs with a negative sweep
  PointF32 start;
  PointF32 end;
  PointF32 centre;
  float radius = 0.0f;
  bool operator==(const CornerRecord&) const = default;
};

CornerRecord plain_corner(PointF32 vertex);

// The dog-bone through `corner`: u, v the unit vectors towards the previous
// and next point (zero when shorter than 1e-6); chord 2·r·max(√((u·v+1)/2),
// 1e-6) along each edge; centre r along the bisector (the corner itself when
// u + v vanishes); clockwise when v.x·u.y < u.x·v.y.
CornerRecord dogbone_corner(PointF32 previous, PointF32 corner, PointF32 next, float radius);

// The point list of an arc record from its start to its end, the start
// left out: the sweep is end angle − start angle about the centre, made
// negative when the record is clockwise and positive otherwise.
void append_corner_arc(std::vector<PointF32>& points, const CornerRecord& record, std::uint32_t segments);

// ---- Rectangles ------------------------------------------------------------------

// Corner order top-left, top-right, bottom-right, bottom-left before the
// rotation.
struct SquareFillets {
  std::array<float, 4> radii{};
  std::array<FilletType, 4> types{FilletType::Regular, FilletType::Regular, FilletType::Regular,
                                  FilletType::Regular};
  std::array<bool, 4> internal{};
};

OutlinePath square_with_fillets_path(const ShapeTessellator& t, const SquareFillets& fillets, float cx, float cy,
                                     float width, float height, float rotation_degrees, bool dashed);
TessellatedMesh tessellate_square_with_fillets(const ShapeTessellator& t, const SquareFillets& fillets, float cx,
                                               float cy, float width, float height, float rotation_degrees,
                                               Rgba color, bool dashed);

// ---- Regular polygons --------------------------------------------------------------

struct PolygonNumbers {
  std::uint64_t sides = 3;
  float cx = 0.0f;
  float cy = 0.0f;
  float radius = 0.0f;
  float rotation_degrees = 0.0f;
};

// Round fillets only. Each fillet is worked out from the pen position (the
// previous corner, or where the previous fillet ended), so one that needs
// more of the shared edge than the previous fillet left is dropped.
OutlinePath polygon_with_fillets_path(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                      const CornerMap<float>& radii, bool dashed);
TessellatedMesh tessellate_polygon_with_fillets(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                                const CornerMap<float>& radii, Rgba color, bool dashed);

// Every fillet type, each corner from its neighbouring vertices.
OutlinePath polygon_with_all_fillets_path(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                          const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                          bool dashed);
TessellatedMesh tessellate_polygon_with_all_fillets(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                                    const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                                    Rgba color, bool dashed);

// Whether a polygon's corners need the all-types outline: some entry of the
// type map is not Regular.
bool needs_all_fillet_types(const CornerMap<FilletType>& types);

// The outline the canvas draws for a polygon with corner fillets: the
// round-only outline while every type entry is Regular, the all-types one
// as soon as one is not.
OutlinePath polygon_fillet_outline_path(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                        const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                        bool dashed);

// The corner records of a vertex ring (clockwise when its shoelace area is
// negative) for the all-types outlines. `open` leaves the first and last
// vertex plain.
std::vector<CornerRecord> fillet_corner_records(std::span<const PointF32> vertices, bool open,
                                                const CornerMap<float>& radii, const CornerMap<FilletType>& types);

// ---- Polylines ----------------------------------------------------------------------

// A polyline is closed when it has more than 2 points and its last point
// equals its first within 1e-6; then the repeated last point is no corner
// of its own and the first point is filleted from the point before it.
OutlinePath polyline_with_fillets_path(const ShapeTessellator& t, std::span<const PointF32> points,
                                       const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                       bool dashed);
TessellatedMesh tessellate_polyline_with_fillets(const ShapeTessellator& t, std::span<const PointF32> points,
                                                 const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                                 Rgba color, bool dashed);

}  // namespace app::canvas_draw
