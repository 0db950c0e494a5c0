#pragma once
// Test help over the setting tables: a row's value moved off what it holds,
// a toolpath of the kind that stores a row, and toolpaths of every router
// kind and an inlay V-carve to change settings on.

#include <variant>
#include <vector>

#include "app/model/toolpath_model/testing/setting_nudge.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"

namespace app::toolpath_model::testing {

// The record's value of the row moved off what it holds.
inline void change(const SettingRow& row, Toolpath& t) {
  std::visit([&](auto field) { nudge(t.*field); }, row.field);
}

// A toolpath that stores the row's setting: the fill's rows only exist for
// a fill, the operation for a laser, the tones for an image, the pecking for a drill, the flutes for a fluting, the carve and
// clearance switches for a V-carve.
inline Toolpath of_kind(const SettingRow& row) {
  if ((row.kinds & kLaserImageKind) != 0) return Toolpath::new_laser("Image 1", "Image");
  if ((row.kinds & (kLaserKind | kLaserOperationKind)) != 0) return Toolpath::new_laser("Fill 1", "Fill");
  if ((row.kinds & kLaserLineKind) != 0) return Toolpath::new_laser("Line 1", "Line");
  if ((row.kinds & kDrillKind) != 0) return Toolpath::new_drill_for_unit("Drill 1", core_types::units::Unit::Millimeter);
  if ((row.kinds & kFlutingKind) != 0) return Toolpath::new_fluting_for_unit("Fluting 1", core_types::units::Unit::Millimeter);
  if ((row.kinds & kVCarveCutKind) != 0) return Toolpath::new_vcarve_for_unit("V-Carve 1", core_types::units::Unit::Millimeter);
  return Toolpath::new_for_unit("Profile 1", core_types::units::Unit::Millimeter);
}

inline void change(const ToolSettingRow& row, ToolInfo& tool) {
  std::visit([&](auto field) { nudge(tool.*field); }, row.field);
}

// A toolpath of each router kind with a tool the conversion keeps as it is
// (no V-bit rules); the V-carve cuts its clearance with two tools.
inline std::vector<Toolpath> router_kinds() {
  std::vector<Toolpath> kinds{Toolpath::new_for_unit("Profile 1", core_types::units::Unit::Millimeter),
                              Toolpath::new_drill_for_unit("Drill 1", core_types::units::Unit::Millimeter),
                              Toolpath::new_fluting_for_unit("Fluting 1", core_types::units::Unit::Millimeter),
                              Toolpath::new_vcarve_for_unit("V-Carve 1", core_types::units::Unit::Millimeter)};
  for (Toolpath& t : kinds) {
    t.tool.name = "Cutter";
    t.tool.manufacturer = "Maker";
    t.tool.tool_number = 2;
    // Set, so that a V-bit's is not made from its diameter.
    t.tool.clearance_step_over = 0.5f;
  }
  Toolpath& vcarve = kinds.back();
  vcarve.clearance_enabled = true;
  vcarve.clearance_tool.name = "6mm End Mill";
  vcarve.clearance_prior_tools.push_back(vcarve.clearance_tool);
  return kinds;
}

// An inlay V-carve whose settings all differ from each other.
inline Toolpath inlay_vcarve() {
  Toolpath t = Toolpath::new_vcarve_for_unit("Inlay 1", core_types::units::Unit::Millimeter);
  t.inlay = core::project_store::InlayToolpath{};
  t.inlay->settings = core::project_store::InlaySettings{3.0f, 0.2f, 0.5f, 4.0f, 0.1f};
  return t;
}

}  // namespace app::toolpath_model::testing
