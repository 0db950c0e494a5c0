#pragma once
// Which shapes of the active sheet lie under the pointer. Each shape
// becomes an outline in canvas-local pixels and every tolerance is a fixed
// number of pixels, whatever the zoom. One call answers the hover question
// (the nearest shape), the click question (the best shape other than the
// primary one) and whether the click hit the primary shape itself. Layers,
// groups and locks play no part here; the caller filters and expands.
//
// The outline builders for rectangles, polygons and polylines with corner
// treatments are public too, so that the outline clicked is the one drawn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "app/model/base/stamped_digest.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::shape_selection {

using core::drawing::Shape;
// Canvas pixels and world points alike, in the geometry kernel's form.
using Point = core::geometry::PointF32;

// What the 3D model probe answers for a world point under the pointer.
enum class ModelCover : std::uint8_t { miss = 0, hit = 1, cannot_tell = 2 };

// The probe: the model, the material thickness, the world point and a probe
// radius in world units. Without one every model answers `cannot_tell`,
// which counts as covered.
using ModelCovers =
    std::function<ModelCover(const core::drawing::Model3d&, float thickness, Point world, float probe_radius)>;

inline constexpr float kNoDistance = std::numeric_limits<float>::infinity();

struct ShapeHitResult {
  std::optional<std::size_t> primary_hit;  // click: the primary shape was hit
  std::optional<std::size_t> click_hit;    // click: the best of the others
  std::optional<std::size_t> hover_hit;    // hover: the nearest shape
  float hover_distance = kNoDistance;
  float primary_hit_distance_sq = kNoDistance;
  float click_hit_distance_sq = kNoDistance;
  bool near_primary = false;
  bool operator==(const ShapeHitResult&) const = default;
};

// A ShapeHitIndex build under way, for the shapes of `fingerprint`.
struct ShapeHitIndexBuild {
  std::uint64_t fingerprint = 0;
  std::vector<std::optional<std::array<Point, 2>>> boxes;
  Point low{};
  Point high{};
  std::size_t placed = 0;
  bool laid_out = false;
  Point origin{};
  Point cell{1.0f, 1.0f};
  std::size_t columns = 0;
  std::size_t rows = 0;
  std::size_t counted = 0;
  std::vector<bool> in_cells;
  std::vector<std::size_t> always;
  std::vector<std::uint32_t> cell_starts;
  bool summed = false;
  std::vector<std::uint32_t> cell_shapes;
  std::vector<std::uint32_t> filled;
  std::size_t placed_in_cells = 0;
};

// The shapes in a grid of world cells, so that a hit test visits the
// shapes near the pointer rather than every shape. Only kinds whose drawn
// outline lies surely inside a box are placed in cells (plain squares,
// ellipses, polygons and arcs, within their reach circle; polylines without
// corner pieces, within their points); the others, and shapes that would
// fill many cells, are visited by every test. Made again when the key or
// the shapes' revisions change: `shapes_per_step` shapes an update, so that
// a huge drawing is indexed over several frames; until it is done the
// index stands for no shapes and tests visit every shape.
class ShapeHitIndex {
 public:
  // `key` stands for what revisions do not tell apart (another sheet, or
  // another project). `shapes_stamp` is the stamp of the drawing the shapes
  // belong to (Drawing::shapes_stamp): while it stays, their revisions are
  // not looked at again; without one they are, every update.
  void update(std::span<const Shape> shapes, std::uint64_t key,
              std::optional<std::uint64_t> shapes_stamp = std::nullopt);
  // The shapes whose box meets the world box, with every shape visited
  // always, ascending and each once.
  void shapes_near(Point min, Point max, std::vector<std::size_t>& out) const;
  // Whether the index is made, for `count` shapes.
  bool ready_for(std::size_t count) const { return !building_ && fingerprint_ && shape_count_ == count; }
  std::size_t shape_count() const { return shape_count_; }
  // How many times the index was made, for tests.
  std::uint64_t builds() const { return builds_; }

  // Each of the three passes of a build (boxes, counts, cells) takes at
  // most this many shapes an update.
  std::size_t shapes_per_step = 131072;

 private:
  std::optional<ShapeHitIndexBuild> building_;

  std::optional<std::uint64_t> fingerprint_;
  StampedDigest revisions_;
  std::size_t shape_count_ = 0;
  std::uint64_t builds_ = 0;
  Point origin_{};
  Point cell_{1.0f, 1.0f};
  std::size_t columns_ = 0;
  std::size_t rows_ = 0;
  std::vector<std::uint32_t> cell_starts_;  // per cell, into cell_shapes_; one more at the end
  std::vector<std::uint32_t> cell_shapes_;
  std::vector<std::size_t> always_;
};

// `pointer` is in canvas-local pixels (window position less the canvas
// rectangle's top-left corner). Ties go to the lower index. With an index
// made for these shapes, only the shapes it finds near the pointer are
// visited; the answer is the same.
ShapeHitResult detect_shape_selection(std::span<const Shape> shapes, const CoordinateTransformer& transformer,
                                      std::optional<Point> pointer, bool clicked,
                                      std::optional<std::size_t> primary, float material_thickness,
                                      const ModelCovers& model_covers = {}, const ShapeHitIndex* index = nullptr,
                                      std::size_t* shapes_visited = nullptr);

// ---- Outlines with corner treatments, canvas-local pixels ------------------------

// A rectangle with at least one corner radius above 0.001; the list ends
// where it began.
std::vector<Point> generate_square_outline_with_fillets(const core::drawing::Square& square,
                                                        const CoordinateTransformer& transformer);

// A regular polygon with corner fillets; closed.
std::vector<Point> generate_polygon_outline_with_fillets(const core::drawing::Polygon& polygon,
                                                         const CoordinateTransformer& transformer);

// A polyline's points already in canvas pixels (the world points mapped),
// whether its world points close, and its corner fillets (radii in world
// units). An open polyline never fillets its first or last point.
std::vector<Point> generate_polyline_outline_with_fillets(std::span<const Point> pixels, bool closed,
                                                          const core::drawing::CornerMap<float>& corner_fillets,
                                                          float scale_x);

// The smallest distance from `p` to the consecutive segments of `points`;
// none for fewer than 2 points.
std::optional<float> outline_distance(Point p, std::span<const Point> points);

}  // namespace app::canvas::shape_selection
