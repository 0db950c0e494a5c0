/*
 * Rescales the lengths a project stores when its unit changes between inches and millimetres. The
 * factor is wrapped in a `Scale`, whose overloads work down through containers to single floats,
 * while the convert_ helpers choose the fields that are handed to it. Project-wide fields are
 * scaled first, then the contents of each sheet in turn, then the sheets' layout positions. The
 * project's own unit is overwritten after that, because the factor is worked out from the old one.
 * Whatever is not handed to the scale, such as laser power, pass counts and angles, keeps its
 * number.
 */
#include "core/document/project/unit_conversion.hpp"

#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "core_types/units.hpp"

namespace core::project_store {

using core_types::units::Unit;

namespace {

// The 32-bit product of `v` and `f`, held at the largest finite float (with
// its sign) where a finite value would overflow: a project holding an
// infinity cannot be saved any more.
float scaled(float v, float f) {
  const float product = v * f;
  // With 25.4 as factor, 1e38 would give 2.54e39, past the float limit of about 3.4e38, and is
  // held there. The test on `v` lets an infinity that was stored already pass through unchanged,
  // and a NaN stays a NaN.
  if (std::isinf(product) && std::isfinite(v)) return std::copysign(std::numeric_limits<float>::max(), product);
  return product;
}

// The overloads call one another, so a vector of pairs of floats is unpacked step by step until
// the plain float one is reached. They take non-const references: an integer or double field
// passed by mistake does not compile instead of being scaled through a temporary.
struct Scale {
  // New units per old unit, so 25.4 when going from inches to millimetres.
  float f;

  void operator()(float& v) const { v = scaled(v, f); }
  // An empty optional stays empty; "not set" must not turn into a length of zero.
  void operator()(std::optional<float>& v) const {
    if (v) *v = scaled(*v, f);
  }
  // Both halves are scaled, so this fits pairs of lengths only, not a key with its value.
  template <class A, class B>
  void operator()(std::pair<A, B>& p) const {
    (*this)(p.first);
    (*this)(p.second);
  }
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& values) const {
    for (auto& v : values) (*this)(v);
  }
  template <class T>
  void operator()(std::vector<T>& values) const {
    for (auto& v : values) (*this)(v);
  }
  void operator()(core::geometry::PointF32& p) const {
    (*this)(p.x);
    (*this)(p.y);
  }
  // Keys say which entry a length belongs to and are left alone; only the mapped values are
  // lengths.
  template <class K>
  void operator()(std::unordered_map<K, float>& values) const {
    for (auto& [key, v] : values) (*this)(v);
  }
  template <class K>
  void operator()(core::drawing::CompactMap<K, float>& values) const {
    for (auto& [key, v] : values) (*this)(v);
  }
};

// Rates take the same factor as lengths because the time part of the unit does not change: 10
// inches per minute are 254 millimetres per minute. The spindle speed holds no length and is left
// out.
void convert_tool(ToolInfo& tool, const Scale& scale) {
  scale(tool.diameter);
  scale(tool.feed_rate);
  scale(tool.step_over);
  scale(tool.clearance_step_over);
  scale(tool.step_down);
  scale(tool.plunge_rate);
  scale(tool.tip_diameter);
}

void convert_geometry(core::drawing::ShapeGeometry& geometry, const Scale& scale) {
  namespace d = core::drawing;
  // The lambda is compiled once for each alternative of the variant, and `if constexpr` keeps just
  // the branch for that kind, so every branch may name fields the other kinds lack. Centres and
  // sizes share one factor about the origin: a circle at (5, 5) with radius 10 inches ends at
  // (127, 127) with radius 254.
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) {
          scale(g.corner_radius);
          scale(g.center_x);
          scale(g.center_y);
          scale(g.width);
          scale(g.height);
        } else if constexpr (std::is_same_v<G, d::Circle>) {
          scale(g.center_x);
          scale(g.center_y);
          scale(g.radius);
        } else if constexpr (std::is_same_v<G, d::Ellipse>) {
          scale(g.center_x);
          scale(g.center_y);
          scale(g.radius_x);
          scale(g.radius_y);
        } else if constexpr (std::is_same_v<G, d::Polygon>) {
          scale(g.center_x);
          scale(g.center_y);
          scale(g.radius);
          scale(g.corner_fillets);
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          scale(g.points);
          scale(g.corner_fillets);
        } else if constexpr (std::is_same_v<G, d::Arc>) {
          scale(g.center_x);
          scale(g.center_y);
          scale(g.radius);
        } else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          for (auto& segment : g.segments) {
            std::visit(
                [&](auto& s) {
                  using S = std::decay_t<decltype(s)>;
                  if constexpr (std::is_same_v<S, d::LineSegment>) {
                    scale(s.start);
                    scale(s.end);
                  } else {
                    // Every segment kind other than a line lands here and must have a centre and a
                    // radius; further lengths in a new kind would have to be added by hand.
                    scale(s.center_x);
                    scale(s.center_y);
                    scale(s.radius);
                  }
                },
                segment);
          }
        } else if constexpr (std::is_same_v<G, d::Text>) {
          // `line_height` and `scale_x` are ratios and are left out; scaling them as well would
          // apply the change of unit twice.
          scale(g.font_size);
          scale(g.center_x);
          scale(g.center_y);
          scale(g.letter_spacing);
          scale(g.curve_bulge);
          scale(g.curve_path_start);
          if (g.curve_path) scale(g.curve_path->points);
        } else if constexpr (std::is_same_v<G, d::RasterImage>) {
          scale(g.min_x);
          scale(g.min_y);
          scale(g.width);
          scale(g.height);
        } else if constexpr (std::is_same_v<G, d::Model3d>) {
          scale(g.model->center);
          scale(g.model->size);
          scale(g.model->base_height);
        } else if constexpr (std::is_same_v<G, d::Region>) {
          for (auto& component : g.components) {
            scale(component.exterior);
            for (auto& hole : component.holes) scale(hole);
          }
        } else {
          // The condition depends on `G`, so it fails only if this branch is really compiled for
          // some kind. A geometry kind added to the variant therefore stops the build until it has
          // a branch above.
          static_assert(!sizeof(G), "every geometry kind is converted");
        }
      },
      geometry);
}

void convert_params(ToolpathParams& params, const Scale& scale) {
  std::visit(
      [&](auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, CncParams>) {
          scale(p.start_depth);
          scale(p.finish_depth);
          scale(p.pocket_finishing_allowance);
          scale(p.ramp_distance);
          scale(p.lead_length);
          convert_tool(p.tool, scale);
        } else if constexpr (std::is_same_v<P, LaserParams>) {
          scale(p.cut_speed);
          scale(p.travel_speed);
          scale(p.kerf_compensation);
          // The line spacing exists only while the operation is a raster engraving; for other
          // operations `get_if` gives null and nothing is scaled.
          if (auto* raster = std::get_if<core_types::machine::RasterEngrave>(&p.operation)) scale(raster->line_spacing);
        } else if constexpr (std::is_same_v<P, DrillParams>) {
          scale(p.start_depth);
          scale(p.finish_depth);
          scale(p.peck_clearance_z);
          convert_tool(p.tool, scale);
        } else if constexpr (std::is_same_v<P, VCarveParams>) {
          scale(p.start_depth);
          scale(p.finish_depth);
          scale(p.pocket_finishing_allowance);
          scale(p.rest_from_tool_diameter);
          scale(p.ramp_distance);
          convert_tool(p.tool, scale);
          if (p.clearance_tool) convert_tool(*p.clearance_tool, scale);
          for (auto& tool : p.clearance_prior_tools) convert_tool(tool, scale);
        } else if constexpr (std::is_same_v<P, FlutingParams>) {
          scale(p.start_depth);
          scale(p.finish_depth);
          scale(p.settings.ramp_length);
          convert_tool(p.tool, scale);
        } else {
          static_assert(!sizeof(P), "every toolpath kind is converted");
        }
      },
      static_cast<ToolpathParams::variant&>(params));
}

void convert_toolpath(Toolpath& toolpath, const Scale& scale) {
  convert_params(toolpath.params, scale);
  scale(toolpath.laser_tab_size);
  scale(toolpath.laser_tab_spacing);
  scale(toolpath.laser_tabs_manual);
  scale(toolpath.cnc_tab_length);
  scale(toolpath.cnc_tab_thickness);
  scale(toolpath.cnc_tab_spacing);
  scale(toolpath.cnc_tabs_manual);
  if (toolpath.laser_raster_world_bounds) scale(*toolpath.laser_raster_world_bounds);
  scale(toolpath.pocket_rest_from_tool_diameter);
  // How much wider a forced full-depth channel may be cut: a length too.
  scale(toolpath.pocket_full_depth_overcut);
  if (toolpath.inlay) {
    InlaySettings& s = toolpath.inlay->settings;
    scale(s.pocket_depth);
    scale(s.glue_gap);
    scale(s.proud);
    scale(s.boundary_margin);
    scale(s.wall_clearance);
  }
  // These outlines are stored as coordinates, so they have to move together with the shapes.
  for (auto& island : toolpath.pocket_manual_toggles) {
    scale(island.exterior);
    for (auto& hole : island.holes) scale(hole);
  }
  // The body was made in the old unit; it is made again when needed.
  toolpath.gcode.clear();
}

// The active sheet.
void convert_active_sheet(Project& project, const Scale& scale) {
  // The accessors return references, so the scaled numbers are written straight into the project.
  scale(project.width());
  scale(project.height());
  scale(project.thickness());

  for (auto& guideline : project.guidelines()) {
    scale(guideline.start_x);
    scale(guideline.start_y);
    scale(guideline.end_x);
    scale(guideline.end_y);
  }

  core::drawing::Drawing& drawing = project.drawing();
  // Every cache keyed on revisions sees the shapes as changed.
  drawing.change_every_geometry([&](core::drawing::ShapeGeometry& geometry) { convert_geometry(geometry, scale); });
  for (auto& [id, test] : drawing.material_test_groups) {
    scale(test.cell_size);
    scale(test.gap);
    scale(test.min_speed);
    scale(test.max_speed);
    scale(test.fill_line_spacing);
    scale(test.border_speed);
    scale(test.margin_x);
    scale(test.margin_y);
    scale(test.label_speed);
  }
  for (auto& [id, qr] : drawing.qr_code_groups) {
    scale(qr.total_size_mm);
    scale(qr.center_x);
    scale(qr.center_y);
  }

  ToolpathMap& toolpaths = project.toolpaths();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) convert_toolpath(it.value(), scale);
}

void clear_history(UndoManager& history) {
  // Undone steps waiting for a redo hold the old unit as well, so both stacks go.
  history.undo_stack.clear();
  history.redo_stack.clear();
}

}  // namespace

float unit_factor(Unit from, Unit to) {
  if (from == to) return 1.0f;
  return to == Unit::Inch ? core_types::units::kInchesPerMillimetre<float>
                          : core_types::units::kMillimetresPerInch<float>;
}

void convert_material_dimensions(ProjectStore& store, Unit unit) {
  Project& project = store.project;
  if (project.unit == unit) return;
  // Must be computed before `project.unit` is overwritten below; afterwards the two units would be
  // equal and the factor 1.
  const Scale scale{unit_factor(project.unit, unit)};

  // These belong to the project and not to a sheet. Inside the loop over the sheets they would be
  // scaled once per sheet.
  scale(project.home_x);
  scale(project.home_y);
  scale(project.home_z);
  scale(project.safe_z);
  scale(project.plunge_height);
  scale(project.keep_out_clearance);

  // Undoing a step recorded in the old unit would bring back shapes and
  // toolpaths at the old size, so every sheet's history is cleared.
  (void)project.for_each_sheet([&](std::size_t) {
    convert_active_sheet(project, scale);
    clear_history(project.undo_manager());
  });

  for (std::size_t k = 0; k < project.sheets().size(); ++k) {
    // `position` is a copy, so the scaled value has to be stored back through the setter. Sheets
    // without a position are skipped.
    if (auto position = project.sheets()[k].layout_position) {
      scale(*position);
      project.set_sheet_layout_position(k, position);
    }
  }

  ++store.change_count;
  project.unit = unit;
  project.has_unsaved_changes = true;
}

void ProjectStore::convert_material_dimensions(core_types::units::Unit unit) {
  // The namespace is needed: inside the member, the bare name would find the member itself and not
  // the free function.
  project_store::convert_material_dimensions(*this, unit);
}

}  // namespace core::project_store
