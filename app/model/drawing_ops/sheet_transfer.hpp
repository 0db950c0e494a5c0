#pragma once
// Moving shapes from the active sheet to another sheet with what their
// toolpaths hold for them. Shapes live on a sheet by index and toolpaths
// refer to them by index, so a move takes the shapes and their toolpath data
// out of the source sheet (renumbering what stays) and rebuilds the
// references on the target. Each half records its own undo actions, so each
// sheet's history undoes its own half.
//
// What travels with a moved shape: the manual tab points that `tab_owner`
// gives to it, and the manual fill islands whose first exterior point lies in
// its bounds box. Each list keeps its order on both sides. The records the
// drawing keeps for a group of shapes (QR codes, material tests) follow the
// group to its new id on the target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using MovedSet = std::unordered_set<std::size_t>;

// What a toolpath hands over with the moved shapes, each list in its order.
struct Carried {
  std::vector<core::project_store::TabPoint> cnc_tabs;
  std::vector<core::project_store::TabPoint> laser_tabs;
  std::vector<core::geometry::fill_tune::FillManualIsland> islands;
  bool operator==(const Carried&) const = default;
};

// One source toolpath that references a moved shape.
struct SheetTransferEntry {
  std::string name;
  core::project_store::Toolpath toolpath;  // as it was on the source sheet
  Carried carried;
  bool visible = true;
  bool tool_is_imperial = false;
};

// A toolpath's entry in one of the project's per-name flag maps
// (visibility, inch tool), or `fallback` when it has none.
bool toolpath_flag(const core::project_store::ToolpathFlags& flags, const std::string& name, bool fallback);

// The records a drawing keeps for groups of shapes, by vector-group id.
struct GroupRecords {
  std::unordered_map<std::uint32_t, core::qr_code::StoredQrCode> qr_codes;
  std::unordered_map<std::uint32_t, core::material_test::StoredMaterialTest> material_tests;
};
GroupRecords group_records_of(const core::drawing::Drawing& drawing);

struct TransferOutcome {
  std::vector<std::string> created;
  std::vector<std::string> merged;
  std::size_t shapes_put = 0;
  bool operator==(const TransferOutcome&) const = default;
};

// The toolpath's tab points and islands split by the carry rule: `carried`
// goes with the moved shapes, `staying` keeps the rest (its other fields as
// they were).
struct CarrySplit {
  Carried carried;
  core::project_store::Toolpath staying;
};
CarrySplit split_by_carry_rule(const std::vector<core::drawing::Shape>& shapes,
                               const core::project_store::Toolpath& toolpath, core_types::units::Unit unit,
                               const MovedSet& moved);

// One entry per stored toolpath of the active sheet that references a moved
// shape, in the map's order, with what it carries.
std::vector<SheetTransferEntry> transfer_entries(const core::project_store::Project& project, const MovedSet& moved);

// On the active sheet: renumbers the toolpaths, strips what they carry from
// those that referenced a moved shape (their G-code emptied), then removes
// the moved shapes, last first, and the QR and material-test records of each
// group that no shape is left in. `moved` ascending without repeats.
void take_shapes_out(core::project_store::Project& project, const std::vector<std::size_t>& moved,
                     const MovedSet& moved_set, core::undo_manager::UndoManager& undo);

// Appends `shapes` (in the order of `moved`) to sheet `target` with fresh
// group ids and revisions; the record that `records` holds under a shape's
// old group id goes to its new one. Gives each entry's toolpath its new indices
// (merging into a target toolpath of the same name, else inserting it),
// records one batch step on the target's history and makes the previously
// active sheet active again. `moved` may repeat a source index (one per
// placed copy); an entry's toolpath is given every position whose source
// index it referenced. The caller finishes the edit.
TransferOutcome put_shapes_on_sheet(core::project_store::Project& project, std::size_t target,
                                    const std::vector<core::drawing::Shape>& shapes,
                                    const std::vector<std::size_t>& moved,
                                    const std::vector<SheetTransferEntry>& entries, const GroupRecords& records);

}  // namespace app::drawing_ops
