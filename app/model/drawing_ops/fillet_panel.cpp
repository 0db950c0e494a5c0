/*
 * Carries out fillet mode on records in UiMemory and a FilletPanel state, with no drawing of its
 * own. begin_fillet_frame runs first in a frame: it gathers the shapes concerned, settles the
 * radius text for the project unit, then lets sync_fillet_selection load radius and type from
 * newly picked corners. apply_fillet and clear_all_fillets edit copies of shapes, hand them to the
 * drawing with a collecting undo manager, and pass the result on as a single batch. Both then drop
 * the picks and their signature, so the next frame starts again from the defaults. Refusals travel
 * as text in the fillet_error_message record.
 */
#include "app/model/drawing_ops/fillet_panel.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

#include "app/model/base/number_text.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/fillet_limits.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core_types/number_text.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using core::drawing::FilletType;
using core::drawing::Shape;
using ui_memory::Id;

namespace {

constexpr float kDefaultMm = 5.0f;
// 5 / 25.4. It serves to recognise the default when an inch text is read back: the text holds the
// rounded "0.1969", which is about 0.00005 away and so within the 0.001 tolerance used below.
constexpr float kDefaultInch = 0.19685039f;

// Writes 4 decimals for inches and 3 for millimetres. An empty result means the number could not
// be written, which ensure_default_fillet_radius answers with the default.
std::string fixed(double value, bool inches) {
  std::string out;
  if (!core_types::number_text::append_fixed(out, value, inches ? 4 : 3)) return {};
  return out;
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string_view unit_text(bool inches) { return inches ? "in" : "mm"; }

// A byte above TBoneExit becomes Regular, so the stored panel byte needs no checking before it
// gets here.
FilletType type_from_byte(std::uint8_t value) {
  return value <= static_cast<std::uint8_t>(FilletType::TBoneExit) ? static_cast<FilletType>(value)
                                                                    : FilletType::Regular;
}

// Polygons and polylines store entries just for filleted corners, so a missing key is a normal
// state and yields the fallback.
template <class V>
V map_value(const core::drawing::CornerMap<V>& map, std::size_t index, V fallback) {
  const auto it = map.find(index);
  return it == map.end() ? fallback : it->second;
}

bool is_tbone(std::uint8_t type) {
  return type == static_cast<std::uint8_t>(FilletType::TBoneEntry) ||
         type == static_cast<std::uint8_t>(FilletType::TBoneExit);
}

// The largest radius the picked corners of one shape admit.
float shape_fillet_limit(const Shape& shape, const std::set<std::size_t>& picked) {
  return std::visit(
      [&](const auto& g) -> float {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::Square>) {
          // Written as negated comparisons so that a NaN size is caught along with zero and
          // negative ones.
          if (!(g.width > 0.0f) || !(g.height > 0.0f)) return kNoFilletLimit;
          const auto corners = square_corner_points(g.center_x, g.center_y, g.width, g.height, g.rotation);
          // Starts from "no limit" and keeps the smallest cap. Indices of 4 and above are passed
          // over, so a pick made up of nothing else leaves the radius unlimited here; apply_fillet
          // drops those corners later when it writes.
          float least = kNoFilletLimit;
          for (const std::size_t c : picked) {
            if (c < 4) least = std::min(least, square_corner_cap(corners, g.corner_radius, c));
          }
          return least;
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          return ui_min_fillet_cap_polygon(g.sides, g.radius, g.corner_fillets, picked);
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          return ui_min_fillet_cap_polyline(g.points, g.corner_fillets, picked);
        } else if constexpr (std::is_same_v<G, core::drawing::Circle> || std::is_same_v<G, core::drawing::Arc>) {
          return g.radius;
        } else {
          return kNoFilletLimit;
        }
      },
      shape.geometry);
}

// Removing the signature is what makes the next sync run. Without a record the lookup gives
// nullopt, which differs even from the empty signature of an empty pick, so the radius goes back
// to the default and the type to Regular.
void clear_picks(ui_memory::UiMemory& memory, state::FilletPanel& panel) {
  memory.set<SelectedCorners>(slots::selected_corners, {});
  memory.remove(slots::fillet_selection_state);
  panel.radius_text.clear();
}

}  // namespace

// For inches 5 / 25.4 = 0.19685 is written as "0.1969"; the millimetre text is the bare "5",
// without the three decimals that fixed() would add.
std::string default_fillet_radius(bool inches) {
  return inches ? fixed(kDefaultMm / core_types::units::kMillimetresPerInch<float>, true) : "5";
}

void ensure_default_fillet_radius(ui_memory::UiMemory& memory, std::string& radius_text, bool inches) {
  const std::optional<std::string> stored = memory.get<std::string>(slots::fillet_radius_input_unit);
  const std::optional<float> value = number_text::read_trimmed_number(radius_text);
  // No unit recorded yet, so the text cannot be converted. In an inch project a value of 5 is
  // taken for the untouched millimetre default and becomes "0.1969", while a 3 stays as it is.
  if (!stored) {
    if (blank(radius_text) || (inches && value && std::fabs(*value - kDefaultMm) <= 0.001f)) {
      radius_text = default_fillet_radius(inches);
    }
  } else if (*stored != unit_text(inches)) {
    const bool was_inches = *stored == "in";
    if (!value) {
      // The default is matched before converting, because the rounded text would not survive the
      // trip: 0.1969 × 25.4 gives "5.001" instead of "5".
      radius_text = default_fillet_radius(inches);
    } else if (std::fabs(*value - (was_inches ? kDefaultInch : kDefaultMm)) <= 0.001f) {
      radius_text = default_fillet_radius(inches);
    } else {
      const float converted = was_inches ? *value * core_types::units::kMillimetresPerInch<float>
                                         : *value * core_types::units::kInchesPerMillimetre<float>;
      radius_text = fixed(converted, inches);
      if (radius_text.empty()) radius_text = default_fillet_radius(inches);
    }
  }
  // Also reached when the unit did not change. This is where a field that sync_fillet_selection
  // emptied for differing radii gets its default back on the following frame.
  if (blank(radius_text)) radius_text = default_fillet_radius(inches);
  // Stored last, since the branches above need the previous unit to tell whether a conversion is
  // due.
  memory.set<std::string>(slots::fillet_radius_input_unit, std::string(unit_text(inches)));
}

// Surplus decimals and later points are skipped one character at a time and reading goes on, so in
// millimetres "1.23456" becomes "1.234" and "1.2.3" becomes "1.23". A minus sign is dropped too,
// turning "-2" into "2".
std::string filter_fillet_radius_text(std::string_view typed, bool inches) {
  const std::size_t max_decimals = inches ? 4 : 3;
  std::string out;
  bool point = false;
  std::size_t decimals = 0;
  for (const char c : typed) {
    if (c >= '0' && c <= '9') {
      if (point) {
        if (decimals >= max_decimals) continue;
        ++decimals;
      }
      out.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      out.push_back(c);
    }
  }
  return out;
}

// The set merges the sources into ascending indices without repeats. Nothing is compared with the
// size of the drawing, so callers must check the range before indexing shapes. A shape whose set
// of picked corners is empty still counts.
std::vector<std::size_t> fillet_worked_on_shapes(const ui_memory::UiMemory& memory, const state::FilletPanel& panel) {
  std::set<std::size_t> all;
  if (panel.picks) all.insert(panel.picks->begin(), panel.picks->end());
  for (const auto& [shape, corners] : memory.get_or<SelectedCorners>(slots::selected_corners, {})) {
    all.insert(shape);
  }
  for (const std::size_t index : memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {})) {
    all.insert(index);
  }
  // The canvas publishes the hovered corner and T-bone side in its own records.
  if (const auto hover = memory.get<canvas::HoveredFilletCorner>(slots::fillet_hovered_corner_info)) {
    all.insert(hover->shape_index);
  }
  if (const auto hover = memory.get<canvas::HoveredTBoneSide>(slots::fillet_hovered_edge_side_info)) {
    all.insert(hover->shape_index);
  }
  return {all.begin(), all.end()};
}

// The radius text is settled before the sync, and the order shows: when a new pick has differing
// radii, the sync leaves the field empty for this frame and the default fills it on the next one.
std::vector<std::size_t> begin_fillet_frame(ui_memory::UiMemory& memory, state::FilletPanel& panel,
                                            const std::vector<Shape>& shapes, core_types::units::Unit unit) {
  memory.set<bool>(slots::fillet_mode_active, true);
  if (!memory.get<SelectedCorners>(slots::selected_corners)) {
    memory.set<SelectedCorners>(slots::selected_corners, {});
  }
  std::vector<std::size_t> worked_on = fillet_worked_on_shapes(memory, panel);
  memory.set<std::vector<std::size_t>>(slots::fillet_selected_indices, worked_on);
  ensure_default_fillet_radius(memory, panel.radius_text, unit == core_types::units::Unit::Inch);
  sync_fillet_selection(memory, panel, shapes, unit);
  return worked_on;
}

void sync_fillet_selection(ui_memory::UiMemory& memory, state::FilletPanel& panel, const std::vector<Shape>& shapes,
                           core_types::units::Unit unit) {
  const bool inches = unit == core_types::units::Unit::Inch;
  const SelectedCorners corners = memory.get_or<SelectedCorners>(slots::selected_corners, {});
  std::size_t count = 0;
  // Spells out the pick as text, for example "0:0,2,;" for corners 0 and 2 of shape 0. Both
  // containers are ordered, so equal picks give equal text.
  std::string signature;
  for (const auto& [shape, picked] : corners) {
    count += picked.size();
    signature += std::to_string(shape) + ":";
    for (const std::size_t corner : picked) signature += std::to_string(corner) + ",";
    signature += ";";
  }
  // An unchanged pick ends here, which is what protects a typed radius from being overwritten on
  // the next frame. Radii and unit are not part of the signature; a unit change is dealt with by
  // ensure_default_fillet_radius.
  if (memory.get<std::string>(slots::fillet_selection_state) == signature) return;
  memory.set<std::string>(slots::fillet_selection_state, signature);

  // Counts corners, not shapes, so entries with empty sets are treated as nothing picked.
  if (count == 0) {
    panel.radius_text.clear();
    ensure_default_fillet_radius(memory, panel.radius_text, inches);
    panel.fillet_type = static_cast<std::uint8_t>(FilletType::Regular);
    return;
  }
  std::vector<float> radii;
  std::vector<FilletType> types;
  for (const auto& [index, picked] : corners) {
    // The pick may name shapes that are not in the drawing; those add no radius and no type.
    if (index >= shapes.size()) continue;
    for (const std::size_t c : picked) {
      std::visit(
          [&](const auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, core::drawing::Square>) {
              if (c >= 4) return;
              radii.push_back(g.corner_radius[c]);
              types.push_back(g.fillet_type[c]);
            } else if constexpr (std::is_same_v<G, core::drawing::Polygon> ||
                                 std::is_same_v<G, core::drawing::Polyline>) {
              radii.push_back(map_value(g.corner_fillets, c, 0.0f));
              types.push_back(map_value(g.fillet_type, c, FilletType::Regular));
            }
          },
          shapes[index].geometry);
    }
  }
  // If no picked corner could be read, for instance on shapes without corner fillets, the radius
  // text stays as it was. Otherwise the radii are compared with the first one: 2.0 and 2.0005
  // count as the same and show "2.000".
  if (!radii.empty()) {
    const float first = radii.front();
    const bool same =
        std::all_of(radii.begin(), radii.end(), [first](float r) { return std::fabs(r - first) <= 0.001f; });
    panel.radius_text = same ? fixed(first, inches) : std::string();
  }
  FilletType common = FilletType::Regular;
  if (!types.empty() && std::all_of(types.begin(), types.end(), [&](FilletType t) { return t == types.front(); })) {
    common = types.front();
  }
  panel.fillet_type = static_cast<std::uint8_t>(common);
}

// The type is brought into range first, whereas the radius goes out as the raw text, which may be
// empty or unreadable.
void publish_fillet_choice(ui_memory::UiMemory& memory, const state::FilletPanel& panel) {
  memory.set<FilletType>(slots::current_fillet_type, type_from_byte(panel.fillet_type));
  memory.set<std::string>(slots::fillet_radius_value, panel.radius_text);
}

bool clear_all_fillets(ui_memory::UiMemory& memory, state::FilletPanel& panel, core::drawing::Drawing& drawing,
                       core::undo_manager::UndoManager& undo) {
  // Dropped before the checks, so a message from an earlier attempt does not outlast a successful
  // one.
  memory.remove(slots::fillet_error_message);
  const std::vector<std::size_t> worked_on = fillet_worked_on_shapes(memory, panel);
  if (worked_on.empty()) {
    memory.set<std::string>(slots::fillet_error_message, "Hover over a vector corner or select a vector first");
    return false;
  }
  bool any_filletable = false;
  // Every shape cleared is part of one undo step.
  core::undo_manager::UndoManager steps = core::undo_manager::UndoManager::collecting();
  for (const std::size_t index : worked_on) {
    if (index >= drawing.shapes().size()) continue;
    // The edit happens on a copy; modify_shape then replaces the shape and records the step in the
    // collector rather than in the real undo history.
    Shape copy = drawing.shapes()[index];
    bool filletable = true;
    std::visit(
        [&](auto& g) {
          using G = std::decay_t<decltype(g)>;
          if constexpr (std::is_same_v<G, core::drawing::Square>) {
            g.corner_radius = {};
            g.fillet_type.fill(FilletType::Regular);
            g.internal_corners = {};
          } else if constexpr (std::is_same_v<G, core::drawing::Polygon> ||
                               std::is_same_v<G, core::drawing::Polyline>) {
            g.corner_fillets.clear();
            g.fillet_type.clear();
          } else {
            filletable = false;
          }
        },
        copy.geometry);
    if (!filletable) continue;
    any_filletable = true;
    drawing.modify_shape(index, std::move(copy), steps);
  }
  // Shapes without corner fillets are skipped quietly as long as another one could be cleared. The
  // refusal comes before the batch is added, so the undo history stays untouched.
  if (!any_filletable) {
    memory.set<std::string>(slots::fillet_error_message, "Selected vector(s) do not support corner fillets");
    return false;
  }
  undo.add_batch_action(std::move(steps.undo_stack));
  clear_picks(memory, panel);
  return true;
}

// Works in two passes over the picked shapes: the first checks the radius against the limits, the
// second writes. A shape that is too small therefore stops the whole operation before an earlier
// shape has been altered. The radius is stored as the number typed, without conversion; the unit
// only affects how the message is worded.
bool apply_fillet(ui_memory::UiMemory& memory, state::FilletPanel& panel, core::drawing::Drawing& drawing,
                  core::undo_manager::UndoManager& undo, core_types::units::Unit unit) {
  const bool inches = unit == core_types::units::Unit::Inch;
  memory.remove(slots::fillet_error_message);
  const SelectedCorners corners = memory.get_or<SelectedCorners>(slots::selected_corners, {});
  const bool any_picked =
      std::any_of(corners.begin(), corners.end(), [](const auto& entry) { return !entry.second.empty(); });
  if (!any_picked) {
    memory.set<std::string>(slots::fillet_error_message, "Please select at least one corner first");
    return false;
  }
  // Text that does not read as a number counts as 0, which is accepted and takes the fillet away
  // from the picked corners.
  const float r = number_text::read_trimmed_number(panel.radius_text).value_or(0.0f);
  if (!std::isfinite(r) || r < 0.0f) {
    memory.set<std::string>(slots::fillet_error_message, "\u26a0 Please enter a valid radius value (0 or greater).");
    return false;
  }
  const std::vector<Shape>& shapes = drawing.shapes();
  // A radius of 0 needs no room, so the limits are not consulted. A radius equal to the limit is
  // accepted.
  if (r > 0.0f) {
    for (const auto& [index, picked] : corners) {
      if (index >= shapes.size()) continue;
      const float limit = shape_fillet_limit(shapes[index], picked);
      if (limit < r) {
        const std::string unit_name(unit_text(inches));
        memory.set<std::string>(slots::fillet_error_message,
                                "Fillet " + fixed(r, inches) + " " + unit_name +
                                    " is too large for the current corner selection (maximum " + fixed(limit, inches) +
                                    " " + unit_name + ").");
        repaint_signal::request_repaint();
        return false;
      }
    }
  }
  const TboneSides sides = memory.get_or<TboneSides>(slots::selected_tbone_sides, {});
  // With either T-bone type chosen, the side recorded for the corner decides: 0 gives TBoneExit,
  // another value or no record gives TBoneEntry. The panel's own choice between the two does not
  // matter here. Other types apply to the picked corners alike.
  auto corner_type = [&](std::size_t shape, std::size_t corner) {
    if (!is_tbone(panel.fillet_type)) return type_from_byte(panel.fillet_type);
    const auto it = sides.find({shape, corner});
    return it != sides.end() && it->second == 0 ? FilletType::TBoneExit : FilletType::TBoneEntry;
  };

  std::size_t changed_corners = 0;
  // Every shape filleted is part of one undo step.
  core::undo_manager::UndoManager steps = core::undo_manager::UndoManager::collecting();
  for (const auto& corner_entry : corners) {
    // Plain names rather than bindings: the lambda below captures them.
    const auto index = corner_entry.first;
    const auto& picked = corner_entry.second;
    if (index >= drawing.shapes().size()) continue;
    Shape copy = drawing.shapes()[index];
    std::visit(
        [&](auto& g) {
          using G = std::decay_t<decltype(g)>;
          if constexpr (std::is_same_v<G, core::drawing::Square>) {
            for (const std::size_t c : picked) {
              if (c >= 4) continue;
              // Squares keep four fixed slots, so a radius of 0 is written in place and the type
              // is stored beside it.
              g.corner_radius[c] = r;
              g.fillet_type[c] = corner_type(index, c);
              g.internal_corners[c] = false;
              ++changed_corners;
            }
          } else if constexpr (std::is_same_v<G, core::drawing::Polygon> ||
                               std::is_same_v<G, core::drawing::Polyline>) {
            std::size_t count = 0;
            if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
              count = static_cast<std::size_t>(g.sides);
            } else {
              count = g.points.size();
            }
            // A polygon has as many corners as sides and a polyline as many as points; indices
            // beyond that are skipped, so 6 is ignored on a hexagon.
            for (const std::size_t c : picked) {
              if (c >= count) continue;
              // A missing entry stands for radius 0, as map_value reads it in the sync. Both maps
              // are erased together so that no type remains for a corner without a fillet.
              if (r == 0.0f) {
                g.corner_fillets.erase(c);
                g.fillet_type.erase(c);
              } else {
                g.corner_fillets[c] = r;
                g.fillet_type[c] = corner_type(index, c);
              }
              ++changed_corners;
            }
          }
        },
        copy.geometry);
    drawing.modify_shape(index, std::move(copy), steps);
  }
  if (changed_corners == 0) {
    memory.set<std::string>(slots::fillet_error_message, "No valid corners were selected");
    return false;
  }
  undo.add_batch_action(std::move(steps.undo_stack));
  clear_picks(memory, panel);
  // The sides are keyed by shape and corner index, so a leftover entry would decide the T-bone
  // type of a later pick of the same corner.
  memory.remove(slots::selected_tbone_sides);
  return true;
}

// Resetting the optional set, rather than emptying it, is what marks the mode as ended in the
// panel state.
void cancel_fillet_panel(ui_memory::UiMemory& memory, state::FilletPanel& panel) {
  forget_fillet_mode(memory);
  panel.picks.reset();
}

// begin_fillet_frame creates both records anew, so the mode starts with nothing picked when it is
// entered again.
void forget_fillet_mode(ui_memory::UiMemory& memory) {
  memory.remove(slots::fillet_mode_active);
  memory.remove(slots::selected_corners);
}

}  // namespace app::drawing_ops
