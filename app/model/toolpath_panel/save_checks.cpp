/*
 * Works out what the panel's footer shows and allows: a problem, a status line, whether Save is
 * enabled and which linked sheets can be updated too. `footer_model` first takes the stored tab
 * data into the frame and then collects one yes or no per condition. Those answers feed both the
 * Save button and the status, where the first unmet condition in the chain is the one shown. A
 * tool counts as chosen when its name is not empty.
 */
#include "app/model/toolpath_panel/save_checks.hpp"

#include <cmath>
#include <cstddef>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/tool_library/tool_check.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/save_baselines.hpp"

namespace app::toolpath_panel {

using toolpath_model::ToolInfo;
using toolpath_model::ToolType;

namespace {

bool has_tool_name(const ToolInfo& tool) { return !tool.name.empty(); }

std::optional<std::string> tool_problem(const ToolInfo& tool) {
  // The values are passed by position, so their order has to follow the field order of the
  // parameter's type.
  const std::vector<std::string> problems = tool_library::tool_field_problems(
      {tool.diameter, tool.feed_rate, tool.step_over, tool.clearance_step_over, tool.step_down, tool.plunge_rate,
       tool.spindle_speed, tool.included_angle_deg, tool.tip_diameter, tool.tool_type});
  if (problems.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& p : problems) {
    if (!joined.empty()) joined += ' ';
    joined += p;
  }
  return "Tool \"" + tool.name + "\": " + joined + " Fix it in the tool library, then choose the tool again.";
}

// Zero fails, and so does NaN, as a > comparison with it is false.
bool feeds_above_zero(const ToolInfo& tool) { return tool.feed_rate > 0.0f && tool.plunge_rate > 0.0f; }

// Only V-carves are checked. A pair half skips the main tool but has its clearance tools checked
// even with `clearance_enabled` off; otherwise they are checked only when it is on.
bool feeds_set(const PanelFrameState& s) {
  if (!is_vcarve(s.kind)) return true;
  const toolpath_model::Toolpath& w = s.toolpath;
  if (!s.roles.vcarve_pair_half && !feeds_above_zero(w.tool)) return false;
  if (s.roles.vcarve_pair_half || w.clearance_enabled) {
    if (!feeds_above_zero(w.clearance_tool)) return false;
    for (const ToolInfo& extra : w.vcarve_extra_clearance_tools) {
      if (!feeds_above_zero(extra)) return false;
    }
  }
  return true;
}

// Equal heights pass, so home 5 with safe 5 is accepted; an infinite or NaN height fails.
bool home_above_safe(const core::project_store::Project& project) {
  return std::isfinite(project.home_z) && std::isfinite(project.safe_z) && project.home_z >= project.safe_z;
}

void take_stored_tab_data(PanelFrameState& s, const toolpath_model::ToolpathMap& store) {
  if (!s.toolpath_key) return;
  const auto it = store.find(*s.toolpath_key);
  if (it == store.end()) return;
  s.toolpath.laser_tabs_manual = it->second.laser_tabs_manual;
  s.toolpath.cnc_tabs_manual = it->second.cnc_tabs_manual;
  s.toolpath.cnc_tab_auto = it->second.cnc_tab_auto;
}

std::vector<std::string> linked_names(const PanelFrameState& s) {
  std::vector<std::string> names;
  if (s.project == nullptr || !s.edited_name) return names;
  const core::project_store::Project& project = *s.project;
  if (project.sheet_count() < 2) return names;
  const auto stored = project.toolpaths().find(*s.edited_name);
  if (stored == project.toolpaths().end()) return names;
  for (const std::size_t sheet : project.linked_toolpath_sheets(*s.edited_name, stored->second)) {
    // A sheet without a name is left out, so there can be fewer names than linked sheets.
    if (std::optional<std::string> name = project.sheet_name(sheet)) names.push_back(std::move(*name));
  }
  return names;
}

bool is_vbit_for_offer(const toolpath_model::Toolpath& w) {
  // A name that looks like an end mill outweighs the tool type, so a `v_bit` with such a name is
  // refused.
  if (!w.inlay || ToolInfo::name_looks_like_end_mill(w.tool.name)) return false;
  return w.tool.tool_type == ToolType::v_bit || w.tool.tool_type == ToolType::tapered_ball_nose ||
         ToolInfo::name_looks_like_vbit(w.tool.name);
}

}  // namespace

// The layers slot is read only in layers mode. Any other mode, an unset one included, becomes
// manual with no layers, so layers left in the slot are not passed on.
VectorSelectionForSave vector_selection_for_save(const UiMemory& memory, std::string_view mode) {
  if (mode != "layers") return {"manual", {}};
  return {"layers", memory.get_or(slots::vector_selected_layers, {})};
}

// Returns the first problem found: the inlay settings, then the tool's type, then the field values
// of the tools in use. Tools without a name are skipped by the field checks, as the footer has its
// own messages for tools not chosen.
std::optional<std::string> save_problem(const PanelFrameState& s) {
  const toolpath_model::Toolpath& w = s.toolpath;
  const bool inlay = w.inlay.has_value();
  if (inlay) {
    if (std::optional<std::string> problem = w.inlay->settings.problem()) return problem;
  }
  if (clears_pocket(s.kind)) {
    if (has_tool_name(w.tool) && inlay && w.tool.tool_type != ToolType::end_mill) {
      return "An end mill inlay needs a flat end mill.";
    }
  } else if (inlay && w.tool.tool_type == ToolType::tapered_ball_nose &&
             !ToolInfo::name_looks_like_end_mill(w.tool.name)) {
    return "A V-bit inlay needs a V-bit. A tapered ball nose's round tip can't cut the sharp grooves and ridges "
           "that let the pocket and plug fit together.";
  }
  if (has_tool_name(w.tool)) {
    if (auto problem = tool_problem(w.tool)) return problem;
  }
  if (clears_pocket(s.kind) && s.pocket_roughing_enabled && has_tool_name(s.pocket_roughing_tool)) {
    if (auto problem = tool_problem(s.pocket_roughing_tool)) return problem;
  }
  if (is_vcarve(s.kind) && w.clearance_enabled && has_tool_name(w.clearance_tool)) {
    if (auto problem = tool_problem(w.clearance_tool)) return problem;
  }
  return std::nullopt;
}

// The names A and B give "Also update on A, B". An empty list gives the bare opening words.
std::string linked_sheets_label(const std::vector<std::string>& names) {
  std::string label = "Also update on ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) label += ", ";
    label += names[i];
  }
  return label;
}

FooterModel footer_model(PanelFrameState& s, const UiMemory& memory, const toolpath_model::ToolpathMap& store) {
  // Has to come before `settings_differ`, which compares the frame's tab data with the baseline's
  // and would otherwise see old tabs.
  take_stored_tab_data(s, store);
  const toolpath_model::Toolpath& w = s.toolpath;
  const bool laser = s.laser_frame();
  const bool editing = s.edited_name.has_value();
  FooterModel m;
  m.problem = save_problem(s);

  // An edit with nothing selected can fall back on the shapes of the working toolpath, except for
  // a V-carve whose selection is unsupported.
  const bool has_shapes = !s.panel_selection.empty() ||
                          (editing && !w.shape_indices.empty() && (!is_vcarve(s.kind) || !s.unsupported_vcarve_selection));
  const bool tool_chosen = has_tool_name(w.tool);
  // True when no roughing tool is needed; with roughing on, the tool needs a name.
  // `end_mill_chosen` works the same way for clearance.
  const bool roughing_chosen = !(clears_pocket(s.kind) && s.pocket_roughing_enabled) || has_tool_name(s.pocket_roughing_tool);
  const bool end_mill_chosen = !(is_vcarve(s.kind) && w.clearance_enabled) || has_tool_name(w.clearance_tool);
  const bool feeds = feeds_set(s);
  m.vector_selection = vector_selection_for_save(memory, memory.get_or(slots::vector_selection_mode, std::string()));
  m.unsaved_changes = settings_differ(s, memory, store) || m.vector_selection.mode != w.vector_selection_mode ||
                      m.vector_selection.layers != w.vector_selected_layers;

  if (laser) {
    // A new laser toolpath can be saved without changes, an edited one only with them.
    m.save_enabled = has_shapes && (!editing || m.unsaved_changes);
  } else {
    // The null test has to precede `home_above_safe`, which takes the project by reference.
    m.save_enabled = tool_chosen && has_shapes && end_mill_chosen && roughing_chosen && feeds && !m.problem &&
                     s.project != nullptr && home_above_safe(*s.project) && m.unsaved_changes;
  }

  const auto warn = [](std::string text) { return StatusLine{"\u26a0 " + std::move(text), StatusColour::warning}; };
  // The first match wins, so a message further down appears only when none above it applies. The
  // unsaved notice comes last, and with no match the status keeps its default.
  if (m.problem) {
    m.status = warn(*m.problem);
  } else if (is_vcarve(s.kind) && s.unsupported_vcarve_selection) {
    m.status = warn("Only text and closed shapes are currently supported for V-Carving");
    if (!editing) {
      m.outline_offer = OutlineOfferValues{is_vbit_for_offer(w), w.tool.included_angle_deg,
                                           w.inlay ? w.inlay->settings.pocket_depth : 0.0f};
    }
  } else if (!has_shapes) {
    m.status = warn("You must select vectors before saving");
  } else if (!laser && !tool_chosen) {
    m.status = warn("You must select a tool before saving");
  } else if (!laser && !roughing_chosen) {
    m.status = warn("You must select a roughing tool before saving");
  } else if (!laser && !end_mill_chosen) {
    m.status = warn("You must select an end mill before saving");
  } else if (!laser && !feeds) {
    m.status = warn("Feed rate and plunge rate must be above 0 before saving");
  } else if (m.unsaved_changes) {
    m.status = StatusLine{"\u26a0 You have unsaved changes", StatusColour::unsaved};
  }

  m.linked_names = linked_names(s);
  // Updating linked sheets is on until the slot says otherwise, but it is false when there are no
  // linked names, whatever the slot holds.
  m.update_linked_sheets = !m.linked_names.empty() && memory.get_or<bool>(slots::toolpath_update_linked_sheets, true);
  return m;
}

}  // namespace app::toolpath_panel
