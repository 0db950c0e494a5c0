/*
 * Turns one drawn shape into its finished program text. A request first passes the work limits,
 * then acute T-bones are changed to dogbones, and the compensated box, corner radii and offset are
 * gathered in a context shared with the writer. The variant's type picks the writer from a table,
 * and the writer appends to the context's output string. That text is finalized at the end, except
 * that a joined path's writer may hand back a complete result of its own.
 */
#include "core/gcode/output/cnc_output.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/pocket/composite_pocket.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/acute_tbone.hpp"
#include "core_types/units.hpp"

namespace core::gcode::cnc_output {

namespace {

using tool_compensation::ProfileType;

// The table ties each shape kind to its writer, and callers may pass a different one. A raster
// image yields only a comment and a 3D model adds no text. The last two entries are not shape
// writers but pocket functions taking a polygon or a selection of shapes.
CncWriters make_default_writers() {
  CncWriters w;
  w.square = output::write_square;
  w.circle = output::write_circle;
  w.ellipse = output::write_ellipse;
  w.polygon = output::write_polygon;
  w.polyline = output::write_polyline;
  w.arc = output::write_arc;
  w.joined_path = output::write_joined_path;
  w.text = output::write_text;
  w.raster_image = [](ShapeEmissionContext& ctx) { ctx.output += raster_image_comment(ctx.shape.name); };
  w.model_3d = [](ShapeEmissionContext&) {};
  w.region = output::write_region;
  // The Clipper scale follows the config's unit, because a multiplier chosen for millimetres would
  // give inch coordinates a different real precision.
  w.pocket_polygon = [](const gcode::GCodeConfig& config, const core::geometry::PolygonF64& polygon) {
    return pocket::generate_pocket_gcode_at_precision(core::geometry::clipper_multiplier_for_unit(config.unit),
                                                      config, polygon);
  };
  w.plan_composite_pockets = [](std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected,
                                 bool inch) {
    return composite_pocket::plan_composite_pockets_in_clipper_units(
        shapes, selected, inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter,
        ProfileType::Pocket);
  };
  return w;
}

// Signed shift of the cutter centre from the drawn line, positive outwards: a 6 mm cutter gives -3
// for inside and pocket, 3 for outside and 0 on the line.
float offset_for(ProfileType type, float cutter_diameter) {
  switch (type) {
    case ProfileType::Inside:
    case ProfileType::Pocket:
      return -cutter_diameter / 2.0f;
    case ProfileType::Outside:
      return cutter_diameter / 2.0f;
    case ProfileType::OnLine:
      break;
  }
  return 0.0f;
}

// Width and height of the shape; for text an estimate from the font size,
// since laying the text out here would cost too much.
std::pair<float, float> shape_size(const core::drawing::Shape& shape) {
  // The width is taken as five line heights whatever the string says: a font size of 10 at scale 1
  // gives 75.75 by 15.15. A scale of practically zero counts as 1, so the box does not collapse.
  if (const auto* text = std::get_if<core::drawing::Text>(&shape.geometry)) {
    auto scale = [](float s) { return std::fabs(s) <= 1e-18f ? 1.0f : s; };
    const float h = text->font_size * 1.515f;
    return {h * 5.0f * scale(text->scale_x), h * scale(text->scale_y)};
  }
  const auto box = shape.bounding_box();
  return {box.max_x - box.min_x, box.max_y - box.min_y};
}

}  // namespace

const CncWriters& default_cnc_writers() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; initialization of a local static is thread-safe.
  static const CncWriters writers = make_default_writers();
  return writers;
}

std::string raster_image_comment(std::string_view shape_name) {
  // The escaped bytes are a UTF-8 dash. A hex escape takes in every hex digit that follows, so the
  // space after the last one has to stay.
  return "(Raster image \xE2\x80\x94 use laser toolpath; no CNC profile: " + gcode::clean_comment_text(shape_name) +
         ")\n";
}

std::string region_comment(std::size_t islands, std::string_view shape_name) {
  // "island[s]": a parenthesis would end the comment early.
  return "(Region ctx.shape \xE2\x80\x94 " + std::to_string(islands) +
         " island[s]: " + gcode::clean_comment_text(shape_name) + ")\n";
}

std::string text_comment(std::string_view shape_name) {
  return "(Text ctx.shape: " + gcode::clean_comment_text(shape_name) + ")\n";
}

// The config is the caller's own and is written to, not just read. A refusal comes back as the
// whole output text, with no writer called.
CncShapeOutput generate_cnc_output_for_shape(const core::drawing::Shape& original, gcode::GCodeConfig& config,
                                             const CncWriters& writers) {
  // Work that no machine could run is refused before any of it is done.
  if (auto refusal = work_limits::shape_refusal(original, config.is_inch())) return {std::move(*refusal)};
  if (auto refusal = work_limits::depth_levels_refusal(config.finish_depth, config.step_down)) {
    return {std::move(*refusal)};
  }
  if (auto refusal = work_limits::depth_reach_refusal("cut", {{config.finish_depth, "the depth"}}, config.is_inch())) {
    return {std::move(*refusal)};
  }
  // Holds a value only when the shape was altered. The reference below may point into it, so it
  // must live as long as the context does.
  const std::optional<core::drawing::Shape> changed =
      core::geometry::acute_tbone::shape_with_acute_tbones_as_dogbones(original);
  const core::drawing::Shape& shape = changed ? *changed : original;

  const float offset = offset_for(config.profile_type, config.cutter_diameter);
  if (const auto* square = std::get_if<core::drawing::Square>(&shape.geometry)) {
    config.corner_radii = square->corner_radius;
  }
  const auto [w, h] = shape_size(shape);
  const auto [cx, cy] = shape.center();

  std::string output;
  // The values are matched to the fields by position, so a change in the struct's order has to be
  // made here too. The six zeros are placeholders for the box and the two radii set below.
  ShapeEmissionContext ctx{output, shape, config, {}, offset, 0, 0, 0, 0, 0, 0, config.climb};
  // Corners grow or shrink with the offset: a radius of 5 with a 6 mm cutter becomes 8 outside and
  // 2 inside, while a radius of 2 inside would be -1 and is held at 0, a sharp corner.
  for (std::size_t i = 0; i < 4; ++i) ctx.corner_radii[i] = std::max(config.corner_radii[i] + offset, 0.0f);
  // A shape 40 wide centred on 0 with an offset of 3 spans -23 to 23; with -3 it spans -17 to 17.
  // When the tool is wider than the shape, left ends up greater than right.
  ctx.left = cx - w / 2.0f - offset;
  ctx.right = cx + w / 2.0f + offset;
  ctx.bottom = cy - h / 2.0f - offset;
  ctx.top = cy + h / 2.0f + offset;
  ctx.tool_radius = config.cutter_diameter / 2.0f;
  ctx.compensation_radius = config.profile_type == ProfileType::OnLine ? 0.0f : ctx.tool_radius;

  auto call = [&ctx](const ShapeWriter& writer) {
    // An empty table entry is passed over, leaving the output without text for that kind.
    if (writer) writer(ctx);
  };
  std::optional<CncShapeOutput> own;
  // The branches are chosen at compile time, so a new shape kind without a branch stops the build
  // at the static_assert instead of producing no output.
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        namespace d = core::drawing;
        if constexpr (std::is_same_v<G, d::Square>)
          call(writers.square);
        else if constexpr (std::is_same_v<G, d::Circle>)
          call(writers.circle);
        else if constexpr (std::is_same_v<G, d::Ellipse>)
          call(writers.ellipse);
        else if constexpr (std::is_same_v<G, d::Polygon>)
          call(writers.polygon);
        else if constexpr (std::is_same_v<G, d::Polyline>)
          call(writers.polyline);
        else if constexpr (std::is_same_v<G, d::Arc>)
          call(writers.arc);
        else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          if (writers.joined_path) own = writers.joined_path(ctx);
        } else if constexpr (std::is_same_v<G, d::Text>)
          call(writers.text);
        else if constexpr (std::is_same_v<G, d::RasterImage>)
          call(writers.raster_image);
        else if constexpr (std::is_same_v<G, d::Model3d>)
          call(writers.model_3d);
        else if constexpr (std::is_same_v<G, d::Region>)
          call(writers.region);
        else
          static_assert(sizeof(G) == 0, "every shape kind has a writer entry");
      },
      shape.geometry);
  // A joined path's own result is returned as it is: it skips the finalizing step, and anything in
  // the output string is dropped.
  if (own) return std::move(*own);
  // The context still refers to the moved string, so nothing may write through it from here on.
  return CncShapeOutput{output::common::finalize_shape_commands(std::move(output)), 0.0f, 0.0f};
}

}  // namespace core::gcode::cnc_output
