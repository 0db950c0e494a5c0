/*
 * Plans a mirrored plug for an inlay pocket, writes that plan into the drawing, and looks for
 * problems in saved plugs. Planning only reads the shapes and returns an edit plus the indices the
 * plug will have once that edit is applied, so the drawing must not gain or lose shapes between
 * the two steps. Checking starts from the toolpath store, which is turned into self-contained
 * checks; these feed both the problem search and a hash key that tells whether its inputs changed.
 */
#include "app/model/toolpath_model/inlay_plugs.hpp"

#include <algorithm>
#include <iterator>

#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "core/gcode/vcarve/inlay.hpp"
#include "core/gcode/vcarve/inlay_end_mill.hpp"
#include "core/geometry/sip_hash.hpp"

namespace app::save_toolpaths {

namespace inlay = core::gcode::vcarve;
using core::drawing::Shape;
using core_types::units::Unit;

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Replaces the first "{}" only, and returns a text without one unchanged. The inserted names are
// not searched again, so a name that contains "{}" stays as it is.
std::string filled(std::string_view text, const std::string& names) {
  std::string out(text);
  const std::size_t at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, names);
  return out;
}

}  // namespace

// Returns the usable plug indices without an edit when the plug already mirrors the pocket, when
// the pocket has no fill bounds, or when mirroring gives no shapes. Otherwise the edit and the
// returned indices belong together: the indices are right only after the edit is applied.
PlannedPlug plan_inlay_plug_shapes(std::span<const Shape> shapes, Unit unit,
                                   std::span<const std::uint64_t> pocket_shape_indices,
                                   std::span<const std::uint64_t> plug_shape_indices, const std::string& plug_name,
                                   const PlugPlacement& placement) {
  const bool inch = unit == Unit::Inch;
  std::vector<std::uint64_t> existing;
  // A plug list equal to the pocket list, order included, means the plug has no shapes of its own
  // yet. Taking those indices as existing plug shapes would overwrite the pocket.
  const bool fresh = std::equal(pocket_shape_indices.begin(), pocket_shape_indices.end(), plug_shape_indices.begin(),
                                plug_shape_indices.end());
  if (!fresh) {
    for (const std::uint64_t index : plug_shape_indices) {
      // Indices past the end of the drawing are dropped here, so the code below can use the rest
      // as positions.
      if (index < shapes.size()) existing.push_back(index);
    }
  }
  if (!existing.empty() && inlay::inlay_plug_matches_pocket(shapes, pocket_shape_indices, existing, inch)) {
    return {existing, std::nullopt};
  }
  const std::optional<inlay::InlayBounds> pocket = inlay::inlay_fill_bounds(shapes, pocket_shape_indices, inch);
  if (!pocket) return {existing, std::nullopt};

  std::pair<double, double> centre;
  // A plug that is already drawn keeps its centre, so redrawing does not undo a move: bounds from
  // 40 to 60 give 50. If its shapes have no fill bounds, it is placed beside the pocket like a new
  // one.
  const std::optional<inlay::InlayBounds> standing =
      existing.empty() ? std::nullopt : inlay::inlay_fill_bounds(shapes, existing, inch);
  if (standing) {
    centre = {(standing->min_x + standing->max_x) / 2.0, (standing->min_y + standing->max_y) / 2.0};
  } else {
    centre = inlay::inlay_plug_centre_beside(*pocket, pocket->max_x - pocket->min_x, placement.standoff,
                                             placement.gap, placement.material_left, placement.material_right);
  }
  std::vector<Shape> planned =
      inlay::inlay_mirrored_shapes(shapes, pocket_shape_indices, inch, plug_name, centre.first, centre.second);
  if (planned.empty()) return {existing, std::nullopt};

  // Planned shapes first take over existing positions, and the rest are appended. With existing
  // {4, 5}, three planned shapes and 10 shapes in the drawing, the plug becomes {4, 5, 10}.
  const std::size_t kept = std::min(existing.size(), planned.size());
  PlannedPlug result;
  InlayPlugEdit edit;
  for (std::size_t i = 0; i < kept; ++i) {
    edit.replaced_shapes.emplace_back(static_cast<std::size_t>(existing[i]), std::move(planned[i]));
    result.plug_shape_indices.push_back(existing[i]);
  }
  for (std::size_t i = kept; i < planned.size(); ++i) {
    // Predicts the position each appended shape will get, so new_shapes must be applied in this
    // same order.
    result.plug_shape_indices.push_back(shapes.size() + (i - kept));
    edit.new_shapes.push_back(std::move(planned[i]));
  }
  result.edit = std::move(edit);
  return result;
}

void apply_inlay_plug_edit(core::project_store::Project& project, const InlayPlugEdit& edit) {
  core::drawing::Drawing& drawing = project.drawing();
  std::optional<std::uint32_t> group;
  // The first replaced shape that has a group decides the group for the whole plug. This must be
  // read before the replacements below overwrite the group ids.
  for (const auto& [index, shape] : edit.replaced_shapes) {
    if (index < drawing.shapes().size() && drawing.shapes()[index].vector_group_id) {
      group = drawing.shapes()[index].vector_group_id;
      break;
    }
  }
  // A new id is taken only for two or more shapes; a single ungrouped shape stays ungrouped.
  if (!group && edit.replaced_shapes.size() + edit.new_shapes.size() >= 2) group = drawing.take_vector_group_id();

  for (const auto& [index, planned] : edit.replaced_shapes) {
    Shape replacement = planned;
    if (index < drawing.shapes().size()) {
      replacement.name = drawing.shapes()[index].name;
      replacement.layer_index = drawing.shapes()[index].layer_index;
    }
    replacement.vector_group_id = group;
    drawing.modify_shape(index, std::move(replacement), project.undo_manager());
  }
  // Without this return, an edit that only replaces shapes would also record an add step for zero
  // shapes.
  if (edit.new_shapes.empty()) return;
  const std::size_t first = drawing.shapes().size();
  // The scratch manager takes the undo entries of the single additions. The project's own manager
  // then gets one step for the whole range: two shapes added to a drawing of two are recorded as
  // first 2, count 2.
  core::undo_manager::UndoManager scratch = core::undo_manager::UndoManager::collecting();
  for (Shape shape : edit.new_shapes) {
    shape.vector_group_id = group;
    drawing.add_shape_as_built(std::move(shape), scratch);
  }
  project.undo_manager().add_shapes_repeated_action(first, drawing.shapes().size() - first);
}

// The order of the texts is fixed, and plugs with the same problem share one text.
std::vector<std::string> InlayPlugProblems::warnings() const {
  std::vector<std::string> out;
  if (!not_mirrored.empty()) {
    out.push_back(filled("{} no longer mirrors its pocket, so it will not seat. Open the inlay and save it to redraw "
                         "the plug where it stands. A plug turned on purpose can be ignored.",
                         joined(not_mirrored)));
  }
  if (!off_material.empty()) {
    out.push_back(filled("The boundary of {} runs past the edge of the material, so the cutter would leave the "
                         "board. Move the plug's drawing inward or make the material larger.",
                         joined(off_material)));
  }
  if (!overlaps_pocket.empty()) {
    out.push_back(filled("The boundary of {} overlaps its pocket's shapes. That is fine when each half is cut from "
                         "its own board. On one board the plug would cut into the pocket, so move its drawing clear.",
                         joined(overlaps_pocket)));
  }
  if (!end_mill_too_wide.empty()) {
    out.push_back(filled("The end mill is too wide for parts of {}, so both halves leave them out or run them "
                         "together. Use a smaller mill for that detail.",
                         joined(end_mill_too_wide)));
  }
  return out;
}

// The tests are independent, so one plug can appear in several lists. Within each list the names
// follow the order of the checks.
InlayPlugProblems inlay_plug_problems(std::span<const Shape> shapes, Unit unit, std::span<const InlayPlugCheck> checks,
                                      const std::optional<MaterialRect>& material) {
  const bool inch = unit == Unit::Inch;
  InlayPlugProblems problems;
  for (const InlayPlugCheck& check : checks) {
    // A plug without a known pocket has nothing to be compared with, so this test and the overlap
    // test are skipped.
    if (check.pocket_shape_indices &&
        !inlay::inlay_plug_matches_pocket(shapes, *check.pocket_shape_indices, check.plug_shape_indices, inch)) {
      problems.not_mirrored.push_back(check.plug_name);
    }
    if (check.end_mill &&
        inlay::end_mill_inlay_loses_detail(shapes, check.plug_shape_indices, inch, check.end_mill_diameter)) {
      problems.end_mill_too_wide.push_back(check.plug_name);
    }
    const std::optional<inlay::InlayBounds> boundary =
        inlay::inlay_plug_boundary(shapes, check.plug_shape_indices, inch, check.boundary_standoff);
    // The two tests below need a boundary; the results of the two above are kept.
    if (!boundary) continue;
    // The slack of 0.001 keeps rounding from reporting a plug that just touches the edge. A
    // boundary ending at 57 passes with the material's right edge at 56.9995 but not at 56.99.
    if (material && (boundary->min_x < material->left - 0.001 || boundary->min_y < material->bottom - 0.001 ||
                     boundary->max_x > material->right + 0.001 || boundary->max_y > material->top + 0.001)) {
      problems.off_material.push_back(check.plug_name);
    }
    if (check.pocket_shape_indices &&
        inlay::inlay_boundary_reaches_pocket(*boundary, shapes, *check.pocket_shape_indices, inch)) {
      problems.overlaps_pocket.push_back(check.plug_name);
    }
  }
  return problems;
}

std::vector<InlayPlugCheck> inlay_plug_checks(const toolpath_model::ToolpathMap& store,
                                              const std::set<std::string>& selected) {
  std::vector<InlayPlugCheck> checks;
  for (const auto& [name, toolpath] : store) {
    if (!selected.contains(name) || !toolpath.inlay ||
        toolpath.inlay->role != core::project_store::InlayRole::Plug) {
      continue;
    }
    InlayPlugCheck check;
    check.plug_name = name;
    check.plug_shape_indices = toolpath.shape_indices;
    // "Star (plug)" is reduced to "Star" and looked up as "Star (pocket)". The pocket need not be
    // selected itself, and if it is absent the optional stays empty.
    const auto pocket = store.find(toolpath_model::strip_pocket_role_suffix(name) + " (pocket)");
    if (pocket != store.end()) check.pocket_shape_indices = pocket->second.shape_indices;
    const core::project_store::InlaySettings& settings = toolpath.inlay->settings;
    check.end_mill = !toolpath.is_vcarve();
    check.end_mill_diameter = toolpath.tool.diameter;
    if (check.end_mill) {
      // The larger value wins: with margin 1, diameter 2 and clearance 0.5, the standoff is 2.1 +
      // 0.5 = 2.6.
      check.boundary_standoff = std::max(static_cast<double>(settings.boundary_margin),
                                         1.05 * toolpath.tool.diameter + settings.wall_clearance);
    } else {
      check.boundary_standoff = inlay::inlay_boundary_standoff(settings, toolpath.tool.included_angle_deg);
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

namespace {

// Hashes the bytes of the value as they lie in memory, so T must be a plain value without padding
// or pointers; otherwise equal values could give different keys.
template <class T>
void hash_value(core::geometry::SipHasher13& hasher, const T& value) {
  hasher.write(std::as_bytes(std::span(&value, 1)));
}

void hash_text(core::geometry::SipHasher13& hasher, const std::string& text) {
  // The length goes first so that neighbouring texts cannot run together, as "ab" then "c" and "a"
  // then "bc" would.
  hash_value(hasher, static_cast<std::uint64_t>(text.size()));
  hasher.write(std::as_bytes(std::span(text.data(), text.size())));
}

void hash_indices(core::geometry::SipHasher13& hasher, std::span<const Shape> shapes,
                  std::span<const std::uint64_t> indices) {
  hash_value(hasher, static_cast<std::uint64_t>(indices.size()));
  for (const std::uint64_t index : indices) {
    hash_value(hasher, index);
    // The revision makes an edited shape change the key though its index stays the same. An index
    // outside the drawing gets all ones in its place instead of being read.
    hash_value(hasher, index < shapes.size() ? shapes[index].geometry_revision : ~std::uint64_t{0});
  }
}

}  // namespace

std::uint64_t inlay_plug_problems_key(std::span<const Shape> shapes, std::span<const InlayPlugCheck> checks,
                                      const std::optional<MaterialRect>& material) {
  core::geometry::SipHasher13 hasher;
  hash_value(hasher, static_cast<std::uint8_t>(material.has_value()));
  if (material) {
    for (const double v : {material->left, material->right, material->bottom, material->top}) hash_value(hasher, v);
  }
  for (const InlayPlugCheck& check : checks) {
    hash_text(hasher, check.plug_name);
    hash_value(hasher, check.boundary_standoff);
    hash_value(hasher, static_cast<std::uint8_t>(check.end_mill));
    hash_value(hasher, check.end_mill_diameter);
    hash_indices(hasher, shapes, check.plug_shape_indices);
    // The flag separates a missing pocket from an empty list, which writes a 1 followed by a count
    // of zero.
    hash_value(hasher, static_cast<std::uint8_t>(check.pocket_shape_indices.has_value()));
    if (check.pocket_shape_indices) hash_indices(hasher, shapes, *check.pocket_shape_indices);
  }
  return hasher.finish();
}

// The y axis points up, so a reference point at the top puts the material at negative y: 100 by 40
// from the top right gives x from -100 to 0 and y from -40 to 0.
MaterialRect material_rect_for(float width, float height, core_types::units::ReferencePoint reference) {
  using core_types::units::ReferencePoint;
  const double w = width;
  const double h = height;
  switch (reference) {
    case ReferencePoint::TopLeft: return {0.0, w, -h, 0.0};
    case ReferencePoint::TopRight: return {-w, 0.0, -h, 0.0};
    case ReferencePoint::BottomLeft: return {0.0, w, 0.0, h};
    case ReferencePoint::BottomRight: return {-w, 0.0, 0.0, h};
    // The centre, and any value not listed, uses the return after the switch.
    case ReferencePoint::Center: break;
  }
  return {-w / 2.0, w / 2.0, -h / 2.0, h / 2.0};
}

}  // namespace app::save_toolpaths
