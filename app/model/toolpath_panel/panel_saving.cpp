/*
 * Turns the state of the toolpath settings panel into stored toolpaths, and handles leaving the
 * panel and deleting a toolpath. A save copies the frame's values into a working toolpath, decides
 * whether it is stored alone or split into a pair, prepares or postpones the G-code bodies, writes
 * the store and then builds the undo commit. Snapshots for undo are read from the store before it
 * changes, and names are settled before the steps that look up partners by name. The frame state
 * carries the undo commit and close requests back, while slots in the UI memory hold what has to
 * survive until a later frame. Leaving with unsaved changes runs over several frames through a
 * question slot and an answer slot, and may end in the same save.
 */
#include "app/model/toolpath_panel/panel_saving.hpp"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <utility>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/inlay_plugs.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/save_checks.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/gcode/vcarve/inlay.hpp"

namespace app::toolpath_panel {

using core::project_store::InlayRole;
using project_screen::toolpath_undo::PanelToolpath;
using project_screen::toolpath_undo::ToolpathSnapshot;
using project_screen::toolpath_undo::ToolpathUndoCommit;
using toolpath_model::NamePair;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;

namespace {

using PairNames = NamePair (*)(std::string_view);

// How a save is split. With `none` one toolpath is stored; the other kinds store a partner that is
// cut first, and `vcarve_clearance` may add further clearance passes between the partner and the
// carve.
enum class PairKind { none, pocket_roughing, inlay, vcarve_clearance };

// The pointer refers into the store, so it must be used before the store is changed. A missing
// name gives null, which callers take as "no such toolpath" and not as a failure.
const Toolpath* find(const ToolpathMap& store, const std::string& name) {
  const auto it = store.find(name);
  return it == store.end() ? nullptr : &it->second;
}

// An empty store gives 0, so the first toolpath saved gets creation order 1.
std::uint64_t top_creation_order(const ToolpathMap& store) {
  std::uint64_t top = 0;
  for (const auto& [name, toolpath] : store) top = std::max(top, toolpath.creation_order);
  return top;
}

// Limits the allowance to the range from 0 to the roughing tool's step-over: 0.5 with a step-over
// of 0.3 gives 0.3, and -0.1 gives 0. The lower limit is applied last, so a negative step-over
// also ends at 0.
float allowance_for(float frame_allowance, float step_over) {
  return std::max(0.0f, std::min(frame_allowance, step_over));
}

// The stored toolpath under the frame's toolpath key, else its name.
const Toolpath* stored_for_tabs(const PanelFrameState& s, const ToolpathMap& store) {
  if (s.toolpath_key) {
    if (const Toolpath* held = find(store, *s.toolpath_key)) return held;
  }
  return find(store, s.name);
}

// Manual tabs and pocket toggles are taken from the stored toolpath, which wins over the frame's
// working copy. With nothing stored yet, the values already in `t` stay.
void copy_laser(const PanelFrameState& s, const ToolpathMap& store, Toolpath& t) {
  t.machining = toolpath_model::Machining::laser;
  t.laser_ui_operation = s.laser_operation;
  copy_settings(s, t,
                toolpath_model::kLaserKind | toolpath_model::kLaserLineKind | toolpath_model::kFillTuneKind |
                    toolpath_model::kLaserImageKind);
  if (const Toolpath* stored = stored_for_tabs(s, store)) {
    t.laser_tabs_manual = stored->laser_tabs_manual;
    t.pocket_manual_toggles = stored->pocket_manual_toggles;
  }
}

// The side, corner, start point and nesting fields get fixed values, so that settings left from
// another kind of toolpath do not travel into a V-carve.
void copy_vcarve(const PanelFrameState& s, Toolpath& t) {
  t.machining = toolpath_model::Machining::vcarve;
  t.profile_type = toolpath_model::ProfileType::Outside;
  t.sharp_corners = false;
  t.start_point_index = 0;
  t.pocket_subtract_nested_shapes = false;
  copy_settings(s, t, toolpath_model::kDepthKind | toolpath_model::kMillingKind);
  save_settings(s, t, toolpath_model::kVCarveKind | toolpath_model::kRampKind);
}

// Takes the frame state by mutable reference because the ramp mode may be corrected in it. The
// stored toolpath is looked up once and supplies the manual toggles, and for a profile the manual
// tabs as well.
void copy_profile_or_pocket(PanelFrameState& s, const ToolpathMap& store, Toolpath& t) {
  t.machining = toolpath_model::Machining::mill;
  copy_settings(s, t, toolpath_model::kDepthKind | toolpath_model::kMillingKind | toolpath_model::kProfileSideKind);
  // Set after the settings are copied, so that a pocket ends without sharp corners whatever the
  // frame held.
  if (clears_pocket(s.kind)) t.sharp_corners = false;
  const Toolpath* stored = stored_for_tabs(s, store);
  if (stored != nullptr) t.pocket_manual_toggles = stored->pocket_manual_toggles;

  // A lead-in does not go with a smooth or spiral ramp; the panel shows the
  // zig-zag it is saved with.
  if (s.values.profile_type != toolpath_model::ProfileType::Pocket) {
    // Has to run before the entry settings are saved below, otherwise the toolpath would keep the
    // ramp mode from before the correction.
    s.values.ramp_mode = ramp_with_lead_in(s.values.ramp_mode, s.values.lead_in_enabled);
  }
  save_settings(s, t, toolpath_model::kPocketKind | toolpath_model::kFillTuneKind | toolpath_model::kEntryKind);

  if (!clears_pocket(s.kind)) {
    copy_settings(s, t, toolpath_model::kProfileKind);
    if (stored != nullptr) t.cnc_tabs_manual = stored->cnc_tabs_manual;
  }
}

// The laser test comes first, so a laser frame is handled as laser whatever its `kind` says.
// Whatever is not laser, V-carve, fluting or drill falls through to the profile and pocket branch.
void copy_by_kind(PanelFrameState& s, const ToolpathMap& store, Toolpath& t) {
  if (s.laser_frame()) {
    copy_laser(s, store, t);
  } else if (is_vcarve(s.kind)) {
    copy_vcarve(s, t);
  } else if (s.kind == ToolpathKind::fluting) {
    t.machining = toolpath_model::Machining::fluting;
    t.profile_type = toolpath_model::ProfileType::OnLine;
    t.sharp_corners = false;
    t.milling_climb = toolpath_model::MillingDirection::Conventional;
    t.start_point_index = 0;
    copy_settings(s, t, toolpath_model::kDepthKind | toolpath_model::kFlutingKind);
  } else if (s.kind == ToolpathKind::drill) {
    t.machining = toolpath_model::Machining::drill;
    t.profile_type = toolpath_model::ProfileType::Outside;
    t.sharp_corners = false;
    t.milling_climb = toolpath_model::MillingDirection::Conventional;
    t.start_point_index = 0;
    copy_settings(s, t, toolpath_model::kDepthKind | toolpath_model::kDrillKind);
  } else {
    copy_profile_or_pocket(s, store, t);
  }
}

// An empty name stands for "no tool chosen"; a roughing or clearance pass without a chosen tool
// does not lead to a pair.
bool named(const toolpath_model::ToolInfo& tool) { return !tool.name.empty(); }

// The order of the tests matters: a pocket that asks for roughing becomes a roughing pair even
// when it also has inlay settings. The V-carve test excludes inlays, since these are split into
// pocket and plug instead.
PairKind pair_decision(const PanelFrameState& s, const ToolpathMap& store) {
  const Toolpath& t = s.toolpath;
  if (clears_pocket(s.kind) && s.roles.pocket_pair_candidate && s.pocket_roughing_enabled && named(s.pocket_roughing_tool)) {
    return PairKind::pocket_roughing;
  }
  if (t.inlay && (clears_pocket(s.kind) || is_vcarve(s.kind))) {
    if (s.edited_name && t.inlay->role == InlayRole::Plug) {
      const NamePair names =
          toolpath_model::inlay_pair_names(toolpath_model::strip_pocket_role_suffix(*s.edited_name));
      // An edited plug whose pocket is no longer in the store is saved alone, so saving it does
      // not bring the pocket back.
      if (find(store, names.first) == nullptr) return PairKind::none;
    }
    return PairKind::inlay;
  }
  if (is_vcarve(s.kind) && !t.inlay && s.roles.single_vcarve && t.clearance_enabled && named(t.clearance_tool)) {
    return PairKind::vcarve_clearance;
  }
  return PairKind::none;
}

// The default branch serves `vcarve_clearance`; `none` does not get here, because `save_toolpath`
// builds a pair just for the other kinds. In each pair the first name belongs to the partner and
// the second to the toolpath being saved.
PairNames names_for(PairKind kind) {
  switch (kind) {
    case PairKind::pocket_roughing: return &toolpath_model::pocket_pair_names;
    case PairKind::inlay: return &toolpath_model::inlay_pair_names;
    default: return &toolpath_model::vcarve_pair_names;
  }
}

// The clearance tools of a V-carve, largest first, without near duplicates.
std::vector<toolpath_model::ToolInfo> kept_clearance_tools(const Toolpath& t) {
  // Starting with the main clearance tool keeps the list from being empty, which `make_pair`
  // relies on when it calls `front()` and `back()` on the result.
  std::vector<toolpath_model::ToolInfo> tools{t.clearance_tool};
  tools.insert(tools.end(), t.vcarve_extra_clearance_tools.begin(), t.vcarve_extra_clearance_tools.end());
  // `strong_order` gives a total order even for a NaN diameter, where a plain `>` would break the
  // sort's precondition. Being stable, the sort keeps the main tool ahead of an extra one of equal
  // diameter.
  std::stable_sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.diameter, b.diameter) == std::strong_ordering::greater;
  });
  std::vector<toolpath_model::ToolInfo> kept;
  for (const auto& tool : tools) {
    // Comparing with the last kept tool is enough because the list is sorted. Diameters 3, 6 and
    // 3.00005 sort to 6, 3.00005, 3; the last differs by less than 0.0001 and is dropped, leaving
    // 6 and 3.00005.
    if (!kept.empty() && std::fabs(kept.back().diameter - tool.diameter) < 1e-4f) continue;
    kept.push_back(tool);
  }
  return kept;
}

// What a split adds to the toolpath being saved. `partner` is cut first, `further` holds the extra
// V-carve clearance passes and stays empty for the other kinds. `partner_snapshot` is what the
// store held under the partner's name before the save, and stays empty without a project.
struct Pair {
  std::string saved_name;
  std::string partner_name;
  Toolpath partner;
  std::vector<Toolpath> further;
  std::optional<ToolpathSnapshot> partner_snapshot;
};

struct MaterialSpan {
  double left = 0.0;
  double right = 0.0;
};

// The material's horizontal extent in drawing coordinates, which depends on where the origin lies.
// For a width of 300 it is 0 to 300 with a left origin, -300 to 0 with a right one and -150 to 150
// with a centred one.
MaterialSpan material_span(const core::project_store::Project& project) {
  using core_types::units::ReferencePoint;
  const double w = project.width();
  switch (project.reference_point) {
    case ReferencePoint::TopLeft:
    case ReferencePoint::BottomLeft: return {0.0, w};
    case ReferencePoint::TopRight:
    case ReferencePoint::BottomRight: return {-w, 0.0};
    case ReferencePoint::Center: break;
  }
  return {-w / 2.0, w / 2.0};
}

// The plug's shapes; the pocket's shapes are returned for the partner.
std::vector<std::uint64_t> plan_plug(PanelFrameState& s, ui_memory::UiMemory& memory, const ToolpathMap& store,
                                     const std::string& base, Toolpath& saved) {
  const core::project_store::InlaySettings& inlay = saved.inlay->settings;
  const NamePair names = toolpath_model::inlay_pair_names(base);
  // The panel's selection serves as the pocket's shapes for a new inlay. When an existing one is
  // edited, the shapes of the stored pocket replace it, and the stored plug's shapes go to the
  // planner as the old plug.
  std::vector<std::uint64_t> pocket_shapes(s.panel_selection.begin(), s.panel_selection.end());
  std::vector<std::uint64_t> old_plug;
  if (s.edited_name) {
    const NamePair edited = toolpath_model::inlay_pair_names(toolpath_model::strip_pocket_role_suffix(*s.edited_name));
    if (const Toolpath* pocket = find(store, edited.first)) pocket_shapes = pocket->shape_indices;
    if (const Toolpath* plug = find(store, edited.second)) old_plug = plug->shape_indices;
  }
  // Without a project there is no drawing to plan in, so the plug keeps the shapes it came with
  // and no drawing edit is queued.
  if (s.project == nullptr) return pocket_shapes;
  // Distance the plug's boundary keeps. For a pocket it is the larger of the margin and 1.05 tool
  // diameters plus the wall clearance: margin 5, tool 6 and clearance 0.1 give max(5, 6.4) = 6.4.
  // A V-carve derives it from the tool's included angle.
  const double standoff =
      clears_pocket(s.kind) ? std::max(static_cast<double>(inlay.boundary_margin),
                               static_cast<double>(saved.tool.diameter) * 1.05 + static_cast<double>(inlay.wall_clearance))
                    : core::gcode::vcarve::inlay_boundary_standoff(inlay, saved.tool.included_angle_deg);
  const MaterialSpan span = material_span(*s.project);
  // The widest tool that cuts the plug sets the gap, so the clearance tool counts when clearance
  // is enabled.
  const float gap = saved.clearance_enabled ? std::max(saved.tool.diameter, saved.clearance_tool.diameter)
                                            : saved.tool.diameter;
  const save_toolpaths::PlannedPlug planned = save_toolpaths::plan_inlay_plug_shapes(
      s.project->drawing().shapes(), s.project->unit, pocket_shapes, old_plug, names.second,
      {span.left, span.right, standoff, static_cast<double>(gap)});
  saved.shape_indices = planned.plug_shape_indices;
  // The drawing edit is left in the UI memory and not applied here; the plug's shape indices set
  // above refer to the planned shapes.
  if (planned.edit) memory.set(slots::pending_inlay_plug_edit, *planned.edit);
  return pocket_shapes;
}

// Turns `saved` into the second half of the pair (finishing pass, carve or plug) and returns the
// first half as the partner. The partner starts as a copy of the finished `saved`, so a field that
// differs between the halves has to be set again on the partner. The store is read here but not
// changed.
Pair make_pair(PairKind kind, PanelFrameState& s, ui_memory::UiMemory& memory, const ToolpathMap& store,
               Toolpath& saved) {
  const PairNames pair_names = names_for(kind);
  const std::string base = toolpath_model::strip_pocket_role_suffix(s.name);
  // Only the edited toolpath's own names may be taken over; a new pair never
  // replaces another one of the same base.
  std::vector<std::string> ignored;
  if (s.edited_name) {
    const NamePair edited = pair_names(toolpath_model::strip_pocket_role_suffix(*s.edited_name));
    ignored.insert(ignored.end(), {*s.edited_name, edited.first, edited.second});
  }
  // The base is made unique for both names at once, so the halves keep a common base. Later
  // lookups rely on that when they strip the role suffix and rebuild the partner's name.
  const std::string final_base = unique_pair_base(store, base, ignored, pair_names);
  const NamePair names = pair_names(final_base);
  Pair pair;
  pair.partner_name = names.first;
  pair.saved_name = names.second;
  saved.name = pair.saved_name;

  std::vector<std::uint64_t> pocket_shapes;
  switch (kind) {
    case PairKind::pocket_roughing:
      // The finishing half follows the contour with no allowance and does not clear the area. It
      // records the roughing tool's diameter as the size already cut, while the partner below
      // clears the area and leaves the allowance.
      saved.pocket_area_clear = false;
      saved.pocket_emit_finishing_contour = true;
      saved.pocket_emit_roughing_perimeter = false;
      saved.pocket_finishing_pass = true;
      saved.pocket_finishing_allowance = 0.0f;
      saved.pocket_rest_from_tool_diameter = s.pocket_roughing_tool.diameter;
      break;
    case PairKind::vcarve_clearance: {
      // With clearance tools 3, 6 and 1.5 the main tool becomes 6, the extras become 3 and 1.5,
      // and the carve rests from 1.5, the smallest. Clearing is switched off on the carve itself
      // because the separate passes take it over.
      const std::vector<toolpath_model::ToolInfo> kept = kept_clearance_tools(saved);
      saved.clearance_tool = kept.front();
      saved.vcarve_extra_clearance_tools.assign(kept.begin() + 1, kept.end());
      saved.clearance_enabled = false;
      saved.emit_clearance = false;
      saved.emit_carve = true;
      saved.rest_from_tool_diameter = kept.back().diameter;
      break;
    }
    case PairKind::inlay: {
      // Has to run before the partner is copied from `saved`: it replaces the shapes of `saved`
      // with the plug's and hands back the pocket's, which the partner gets further down.
      pocket_shapes = plan_plug(s, memory, store, final_base, saved);
      saved.inlay->role = InlayRole::Plug;
      const auto& inlay = saved.inlay->settings;
      saved.start_depth = 0.0f;
      // The plug goes as deep as the pocket, less the gap left for glue, plus the height that
      // stands proud. Pocket depth 5, glue gap 0.5 and proud 1 give 5.5, while the pocket itself
      // is cut to 5.
      saved.finish_depth = inlay.pocket_depth - inlay.glue_gap + inlay.proud;
      saved.restrict_depth_enabled = true;
      saved.emit_clearance = true;
      saved.emit_carve = true;
      saved.rest_from_tool_diameter = 0.0f;
      saved.pocket_rest_from_tool_diameter = 0.0f;
      break;
    }
    case PairKind::none: break;
  }

  if (s.project != nullptr) {
    // Taken while the store still holds the old partner, so that undo can put back what this save
    // overwrites.
    pair.partner_snapshot = project_screen::toolpath_undo::snapshot_toolpath_for_undo(*s.project, store, names.first);
  }
  Toolpath partner = saved;
  partner.name = names.first;
  switch (kind) {
    case PairKind::pocket_roughing:
      partner.tool = s.pocket_roughing_tool;
      partner.pocket_area_clear = true;
      partner.pocket_emit_finishing_contour = false;
      partner.pocket_emit_roughing_perimeter = true;
      partner.pocket_finishing_pass = true;
      partner.pocket_rest_from_tool_diameter = 0.0f;
      partner.pocket_finishing_allowance =
          allowance_for(s.values.pocket_finishing_allowance, s.pocket_roughing_tool.step_over);
      break;
    case PairKind::inlay:
      partner.inlay->role = InlayRole::Pocket;
      // The copy carries the plug's depth and shapes, so both are replaced with the pocket's own.
      partner.finish_depth = partner.inlay->settings.pocket_depth;
      partner.shape_indices = pocket_shapes;
      break;
    case PairKind::vcarve_clearance: {
      partner.clearance_enabled = true;
      partner.emit_clearance = true;
      partner.emit_carve = false;
      partner.rest_from_tool_diameter = 0.0f;
      partner.pocket_finishing_pass = s.values.pocket_finishing_pass;
      partner.vcarve_extra_clearance_tools.clear();
      partner.clearance_prior_tools.clear();
      // Each further pass lists the larger tools that cut before it. With tools 6, 3 and 1.5 the
      // partner uses 6 and has no prior tools, the pass with 3 lists 6, and the pass with 1.5
      // lists 6 and 3.
      std::vector<toolpath_model::ToolInfo> larger{saved.clearance_tool};
      for (std::size_t i = 0; i < saved.vcarve_extra_clearance_tools.size(); ++i) {
        Toolpath further = partner;
        further.name = toolpath_model::vcarve_clearance_name(final_base, i + 1);
        further.clearance_tool = saved.vcarve_extra_clearance_tools[i];
        further.clearance_prior_tools = larger;
        larger.push_back(further.clearance_tool);
        pair.further.push_back(std::move(further));
      }
      break;
    }
    case PairKind::none: break;
  }
  pair.partner = std::move(partner);
  return pair;
}

// Fills in what a toolpath stored alone needs to know about its place in an earlier split. It
// looks up partners by `t.name`, so the final name must be set before the call.
void single_settings(const PanelFrameState& s, const ToolpathMap& store, Toolpath& t) {
  if (clears_pocket(s.kind)) {
    if (t.pocket_area_clear) {
      // A pocket named as a roughing pass cuts the perimeter in any case. Another area-clearing
      // pocket does so when it has no finishing contour to cut that edge.
      t.pocket_emit_roughing_perimeter = t.name.ends_with(" (roughing)") ? true : !t.pocket_emit_finishing_contour;
    } else if (t.pocket_rest_from_tool_diameter <= t.tool.diameter + 1e-4f) {
      const NamePair names = toolpath_model::pocket_pair_names(toolpath_model::strip_pocket_role_suffix(t.name));
      if (const Toolpath* roughing = find(store, names.first);
          roughing != nullptr && roughing->tool.diameter > t.tool.diameter + 1e-4f) {
        t.pocket_rest_from_tool_diameter = roughing->tool.diameter;
      }
    }
  } else if (is_vcarve(s.kind)) {
    // A clearance half edited alone stays a clearance pass, since carving with it would repeat the
    // work of its other half.
    if (s.roles.vcarve_pair_half) {
      t.clearance_enabled = true;
      t.emit_clearance = true;
      t.emit_carve = false;
    } else if (!t.emit_clearance && t.rest_from_tool_diameter <= 1e-4f) {
      const std::string base = toolpath_model::strip_pocket_role_suffix(t.name);
      // The search runs from the highest clearance number down and stops at the first stored pass,
      // even if that pass has no usable diameter; the rest diameter then stays as it was.
      for (const std::string& name :
           {base + " (clearance 3)", base + " (clearance 2)", toolpath_model::vcarve_pair_names(base).first}) {
        if (const Toolpath* clearance = find(store, name)) {
          if (clearance->clearance_tool.diameter > 1e-4f) t.rest_from_tool_diameter = clearance->clearance_tool.diameter;
          break;
        }
      }
    }
  }
}

// Puts the further clearance passes right after the partner (at the end
// when it is missing), replacing entries of the same names.
void place_after(ToolpathMap& store, const std::string& partner, const std::vector<Toolpath>& further) {
  if (further.empty()) return;
  // The old entries go first because `insert` leaves an existing key untouched and would otherwise
  // drop the new passes.
  for (const Toolpath& t : further) store.erase(t.name);
  ToolpathMap arranged;
  arranged.reserve(store.size() + further.size());
  bool placed = false;
  for (auto& [name, toolpath] : store) {
    // The map is rebuilt in its present order because the cut order follows the order of the
    // entries. The toolpaths are moved out, so `store` is unusable until it is assigned at the
    // end.
    arranged.insert({name, std::move(toolpath)});
    if (name == partner) {
      for (const Toolpath& t : further) arranged.insert({t.name, t});
      placed = true;
    }
  }
  if (!placed) {
    for (const Toolpath& t : further) arranged.insert({t.name, t});
  }
  store = std::move(arranged);
}

// The form the undo commit takes: the project's version of the toolpath, with the tool's display
// unit kept beside it.
PanelToolpath panel_form(const Toolpath& t) {
  return PanelToolpath{toolpath_model::project_toolpath_from_ui(t), t.tool.display_is_imperial};
}

}  // namespace

std::string SaveGeneration::laser_body(const Toolpath& toolpath, const core::project_store::Project& project) {
  return generation_service::laser_gcode_on_ui_thread(toolpath, project);
}

// A missing body becomes an empty string, so the notes about the leads still reach the caller.
SaveGeneration::LeadBody SaveGeneration::lead_body(const Toolpath& toolpath,
                                                   const core::project_store::Project& project) {
  generation_service::BodyWithNotes made =
      generation_service::generate_toolpath_raw_cached_with_lead_warnings(toolpath, project);
  return {made.body ? *made.body : std::string(), std::move(made.notes)};
}

// If "Star" has one of its pair names taken, "Star (1)" is tried, then "Star (2)", with both names
// tested each time. An ignored name counts as free even when it is stored, which lets an edited
// pair keep its own names.
std::string unique_pair_base(const ToolpathMap& store, std::string_view base, const std::vector<std::string>& ignored,
                             const std::function<NamePair(std::string_view)>& pair_names) {
  const auto taken = [&](const std::string& name) {
    return store.contains(name) && std::find(ignored.begin(), ignored.end(), name) == ignored.end();
  };
  const auto free = [&](std::string_view candidate) {
    const NamePair names = pair_names(candidate);
    return !taken(names.first) && !taken(names.second);
  };
  if (free(base)) return std::string(base);
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = std::string(base) + " (" + std::to_string(n) + ")";
    if (free(candidate)) return candidate;
  }
}

// The steps depend on their order: snapshots and name checks need the store as it was, the bodies
// need the final settings, and the undo commit needs the final names and creation orders. A failed
// body generation does not stop the save; the toolpath is then stored with an empty body.
SaveEffects save_toolpath(PanelFrameState& s, ui_memory::UiMemory& memory, ToolpathMap& store,
                          const FooterModel& footer, SaveGeneration& generation) {
  SaveEffects effects;
  const core::project_store::Project* project = s.project;

  // 1. What the edited toolpath was, for undo.
  std::optional<ToolpathSnapshot> snapshot;
  if (s.edited_name && project != nullptr) {
    snapshot = project_screen::toolpath_undo::snapshot_toolpath_for_undo(*project, store, *s.edited_name);
  }

  // 2. and 3. The frame's values.
  Toolpath saved = s.toolpath;
  saved.tool = s.tool;
  saved.name = s.name;
  saved.shape_indices.assign(s.panel_selection.begin(), s.panel_selection.end());
  saved.vector_selection_mode = footer.vector_selection.mode;
  saved.vector_selected_layers = footer.vector_selection.layers;
  copy_by_kind(s, store, saved);

  // 4. to 6. A pair, or a single toolpath under a free name.
  const PairKind kind = s.laser_frame() ? PairKind::none : pair_decision(s, store);
  std::optional<Pair> pair;
  if (kind != PairKind::none) {
    pair = make_pair(kind, s, memory, store, saved);
  } else {
    // A toolpath may keep the name it already holds in the store: its own when edited, the live
    // draft's when new. The draft is held in a local variable so that `allowed` can point to it.
    const std::optional<std::string> draft = memory.get(slots::live_draft_toolpath_name);
    const std::string* allowed = s.edited_name ? &*s.edited_name : (draft ? &*draft : nullptr);
    saved.name = toolpath_model::generate_unique_toolpath_name(store, saved.name, allowed);
    single_settings(s, store, saved);
  }

  // 7. Bodies: only leads are generated while the user waits.
  saved.gcode = core_types::SharedText();
  // Laser bodies are made at once, and V-carves are stored without a body and without a warm-up.
  // The others are warmed up in the background unless they have leads, which are generated here so
  // that their notes can be shown after the save.
  if (saved.is_laser()) {
    auto body = core::gcode::generation_fault::catch_generation_panic(
        [&] { return project != nullptr ? generation.laser_body(saved, *project) : std::string(); });
    if (body) saved.gcode = core_types::SharedText(std::move(*body));
  } else if (!saved.is_vcarve()) {
    if ((saved.lead_in_enabled || saved.lead_out_enabled) && project != nullptr) {
      auto made = core::gcode::generation_fault::catch_generation_panic(
          [&] { return generation.lead_body(saved, *project); });
      if (made) {
        saved.gcode = core_types::SharedText(std::move(made->body));
        if (!made->notes.empty()) {
          std::string text;
          for (const std::string& note : made->notes) {
            if (!text.empty()) text += '\n';
            text += note;
          }
          effects.lead_notes = std::move(text);
        }
      }
    } else {
      effects.warmups.push_back(saved);
    }
  }
  // Neither the partner nor the further passes may keep a body copied from the toolpath they were
  // made from, since they cut something else.
  if (pair) {
    pair->partner.gcode = core_types::SharedText();
    if (!pair->partner.is_vcarve()) effects.warmups.push_back(pair->partner);
    for (Toolpath& further : pair->further) further.gcode = core_types::SharedText();
  }

  // 8. The store, in cut order.
  const std::uint64_t top = top_creation_order(store);
  if (pair) {
    std::optional<std::uint64_t> start;
    // The pair takes the earliest place held by the edited toolpath or the stored partner, or goes
    // to the end if neither is stored. With the edited one at 7, the partner at 5 and two further
    // passes, the partner gets 5, the passes 6 and 7, and the saved toolpath 8.
    for (const std::string* name : {s.edited_name ? &*s.edited_name : nullptr, &pair->partner_name}) {
      if (name == nullptr) continue;
      if (const Toolpath* held = find(store, *name)) {
        start = start ? std::min(*start, held->creation_order) : held->creation_order;
      }
    }
    const std::uint64_t first = start.value_or(top + 1);
    pair->partner.creation_order = first;
    for (std::size_t i = 0; i < pair->further.size(); ++i) pair->further[i].creation_order = first + 1 + i;
    saved.creation_order = first + pair->further.size() + 1;
    std::vector<std::string> removed;
    for (const std::string* name : {s.edited_name ? &*s.edited_name : nullptr, &s.name}) {
      if (name != nullptr && *name != pair->partner_name && *name != pair->saved_name) removed.push_back(*name);
    }
    toolpath_model::insert_pocket_pair(store, removed, pair->partner_name, pair->partner, pair->saved_name, saved);
    // Runs after the pair is in the store, because the further passes are placed by finding the
    // partner's entry.
    place_after(store, pair->partner_name, pair->further);
  } else if (!s.edited_name) {
    saved.creation_order = top + 1;
    store.insert_or_assign(saved.name, saved);
  } else if (saved.name != *s.edited_name) {
    // A rename keeps the toolpath's creation order; the others keep their
    // places in the cut order.
    if (const Toolpath* held = find(store, *s.edited_name)) saved.creation_order = held->creation_order;
    store.erase(*s.edited_name);
    store.insert_or_assign(saved.name, saved);
  } else {
    store.insert_or_assign(saved.name, saved);
  }

  // 9. The undo commit.
  ToolpathUndoCommit::Saved commit;
  commit.primary = panel_form(saved);
  // Name and snapshot are given together or not at all, so undo treats a toolpath without a
  // snapshot as new. The pair's previous name and snapshot below follow the same rule.
  commit.previous_name = snapshot ? s.edited_name : std::nullopt;
  commit.previous_snapshot = snapshot;
  commit.update_linked_sheets = footer.update_linked_sheets;
  if (pair) {
    commit.pair = panel_form(pair->partner);
    if (pair->partner_snapshot) {
      commit.pair_previous_name = pair->partner_name;
      commit.pair_previous_snapshot = pair->partner_snapshot;
    }
    for (const Toolpath& further : pair->further) commit.further.push_back(panel_form(further));
  }
  s.undo = ToolpathUndoCommit{std::move(commit)};

  // 10. to 12. The save's marks go, the panel closes.
  remove_save_set(memory, s.panel, s.panel_selection);
  project_screen::refresh_toolpaths(memory);
  // Cleared at the end because the choice of a free name above still reads it.
  memory.remove(slots::live_draft_toolpath_name);
  s.close_request = true;
  s.deselect_request = true;
  return effects;
}

// Called in every frame and does not block. One frame turns `leave_request` into a deferred
// question, the dialog stores its answer in memory, and a later frame takes that answer and acts
// on it. A return value is present just when a save ran.
std::optional<SaveEffects> settle_leave_request(PanelFrameState& s, ui_memory::UiMemory& memory, ToolpathMap& store,
                                                const FooterModel& footer, SaveGeneration& generation) {
  using native_dialogs::Answer;
  using ui_memory::Id;
  memory.set(slots::toolpath_panel_unsaved_changes, footer.unsaved_changes);
  const auto close = [&] {
    s.close_request = true;
    s.deselect_request = true;
  };
  const std::string what = s.laser_frame() ? "laser operation" : "toolpath";

  // The answer of the blocking step; a request to leave made meanwhile is
  // answered by it too.
  if (const std::optional<Answer> answer = memory.take(slots::toolpath_panel_leave_answer)) {
    memory.remove(slots::toolpath_panel_leave_question);
    s.leave_request = false;
    if (*answer == Answer::no) {
      close();
      return std::nullopt;
    }
    // Saving and answering No leave the waiting tool in memory, so it can follow once the panel
    // closes. The remaining answers fall through to the line that drops it.
    if (*answer == Answer::yes && footer.save_enabled) return save_toolpath(s, memory, store, footer, generation);
    memory.remove(slots::tool_after_toolpath_panel);
    if (*answer == Answer::yes) {
      // The footer's warning tells what is missing; a sign in front is the
      // footer's own.
      std::string why = footer.status && footer.status->colour == StatusColour::warning
                            ? footer.status->text
                            : "This " + what + " can't be saved yet.";
      if (why.starts_with("\u26a0 ")) why.erase(0, std::string_view("\u26a0 ").size());
      deferred_dialogs::defer_message(memory, native_dialogs::Level::warning, "Unsaved changes", std::move(why));
    }
    return std::nullopt;
  }

  if (!s.leave_request) return std::nullopt;
  s.leave_request = false;
  // A question is already waiting, so a repeated request is swallowed and does not open a second
  // dialog.
  if (memory.get_or(slots::toolpath_panel_leave_question, false)) return std::nullopt;
  if (!footer.unsaved_changes) {
    close();
    return std::nullopt;
  }
  // Asked before the next frame; a panel closed meanwhile asks nothing.
  memory.set(slots::toolpath_panel_leave_question, true);
  // Runs after this function has returned, so `what` is captured by value and the memory comes in
  // as a parameter. The frame state is not captured; the answer travels through its slot.
  deferred_dialogs::defer(memory, [what](native_dialogs::NativeDialogs& dialogs, ui_memory::UiMemory& later) {
    if (!later.get_or(slots::toolpath_panel_leave_question, false)) return;
    const Answer answer = dialogs.ask_yes_no_cancel("Unsaved changes", "Save changes to this " + what + " before closing?");
    later.set(slots::toolpath_panel_leave_answer, answer);
  });
  return std::nullopt;
}

// Removes just the edited entry, so the other half of a pair stays in the store. The name is
// copied first, as it is needed for the undo commit, the store and the pending deletion in the
// project.
void delete_toolpath(PanelFrameState& s, ui_memory::UiMemory& memory, ToolpathMap& store) {
  if (!s.edited_name) return;
  const std::string name = *s.edited_name;
  s.undo = ToolpathUndoCommit{ToolpathUndoCommit::Deleted{name}};
  store.erase(name);  // the others keep their places in the cut order
  memory.set(slots::pending_delete_project_toolpath, name);
  project_screen::refresh_toolpaths(memory);
  s.close_request = true;
  s.deselect_request = true;
}

void start_warmups(const std::vector<Toolpath>& toolpaths, const core::project_store::Project& project,
                   JobRegistry& jobs) {
  for (const Toolpath& toolpath : toolpaths) {
    if (toolpath.shape_indices.empty()) continue;
    // Each job owns copies of the toolpath and the project, so it can run on while the panel
    // changes the originals.
    jobs.start([toolpath, project](const std::atomic<bool>& cancelled) {
      if (cancelled.load(std::memory_order_acquire)) return;
      (void)core::gcode::generation_fault::catch_generation_panic(
          [&] { generation_service::warm_raw_gcode_cache(toolpath, project); });
      // Cancelling does not interrupt a generation already running; it suppresses the repaint
      // afterwards. A generation that fails still ends in a repaint request, because its result is
      // discarded.
      if (!cancelled.load(std::memory_order_acquire)) repaint_signal::request_repaint();
    });
  }
}

void request_lead_notes(ui_memory::UiMemory& memory, std::string text) {
  memory.set(slots::pending_lead_notes, std::move(text));
}

void show_pending_lead_notes(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs) {
  // `take` empties the slot while reading it, so a note appears once; with nothing pending no
  // dialog opens.
  if (std::optional<std::string> text = memory.take(slots::pending_lead_notes)) {
    dialogs.message(native_dialogs::Level::info, kLeadAdjustmentTitle, *text);
  }
}

}  // namespace app::toolpath_panel
