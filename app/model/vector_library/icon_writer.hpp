#pragma once
// Saving selected shapes as a vector library icon: every shape kind but
// raster images becomes outline paths, scaled and centred into a 100 × 100
// view box and written as stroked, unfilled paths into a category folder.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core_types/result.hpp"

namespace core::project_store {
class Project;
}
namespace core::drawing {
struct Shape;
struct Square;
}

namespace app::vector_library::icon_export {

using core::geometry::PointF32;

struct MoveTo {
  PointF32 point;
};
struct LineTo {
  PointF32 point;
};
// Starts at the current point; `centre` tells which of the two circles
// through both ends is meant, `through` which of the four arcs.
struct ArcTo {
  float radius = 0.0f;
  PointF32 end;
  PointF32 centre;
  std::optional<PointF32> through;
};
using SvgSegment = std::variant<MoveTo, LineTo, ArcTo>;

// One piece of outline in world coordinates (y up).
struct SvgSubpath {
  std::vector<PointF32> points;                    // used when `segments` is absent
  std::optional<std::vector<SvgSegment>> segments;  // replaces the points
  bool closed = false;
};

// The subpaths of one shape; none for 3D models (and for raster images,
// which the caller refuses first).
std::vector<SvgSubpath> shape_subpaths(const core::drawing::Shape& shape);

// The segments of a rectangle with rounded or relieved corners: `corners`
// top-left, top-right, bottom-right, bottom-left (turned), `sides` the unit
// directions from each corner to the next.
std::vector<SvgSegment> square_fillets_to_subpath(const core::drawing::Square& square,
                                                  const std::array<PointF32, 4>& corners,
                                                  const std::array<PointF32, 4>& sides);

// Flattening of glyph outline curves: appends the points after `p0`, up to
// eight halvings deep.
void flatten_quadratic_recur(int depth, PointF32 p0, PointF32 c, PointF32 p2, std::vector<PointF32>& out);
void flatten_cubic_recur(int depth, PointF32 p0, PointF32 p1, PointF32 p2, PointF32 p3, std::vector<PointF32>& out);

// The icon document of the subpaths, or "No geometry to export.".
core_types::Result<std::string> icon_svg_text(std::span<const SvgSubpath> subpaths);

// Writes the selection as an icon into the category's folder of the user
// library below `data_dir` and returns the written file's name.
core_types::Result<std::string> export_shapes_to_user_library_in(
    const std::optional<std::filesystem::path>& data_dir, const core::project_store::Project& project,
    std::span<const std::size_t> indices, std::string_view category, const std::optional<std::string>& icon_name,
    const std::optional<std::vector<std::string>>& known_keys);

// The same below the program's data directory.
core_types::Result<std::string> export_shapes_to_user_library(
    const core::project_store::Project& project, std::span<const std::size_t> indices, std::string_view category,
    const std::optional<std::string>& icon_name, const std::optional<std::vector<std::string>>& known_keys);

}  // namespace app::vector_library::icon_export
