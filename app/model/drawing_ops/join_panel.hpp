#pragma once
// The Join Open Ends panel's work without its drawing: the panel's list of
// shapes, its tolerance text, and joining, which snaps every group of open
// ends lying within the tolerance of each other to the group's average point
// and then merges the panel's shapes into one joined path.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// The root of end i in the union-find parent list; every entry visited on
// the way points at the root afterwards. `i` must lie inside the list.
std::size_t find_root(std::vector<std::size_t>& parents, std::size_t i);

// The tolerance field's text as typed: digits and the first decimal point
// stay, with at most 3 decimals (millimetres) or 4 (inches); everything else,
// a minus sign too, is dropped.
std::string filter_tolerance_text(std::string_view text, core_types::units::Unit unit);

// The tolerance the text gives: the trimmed text as a 32-bit number, or 0.1
// (millimetres) / 0.005 (inches) when it is not a finite number above 0.
float tolerance_from_text(std::string_view text, core_types::units::Unit unit);

// One pass of the snapping over `shapes` (the working copy of the drawing):
// ends of the listed shapes within `tolerance` of each other, directly or
// through others, form a group and move to its average; an arc whose two
// ends both move is moved and turned whole. True when a shape changed.
bool snap_ends_pass(std::vector<core::drawing::Shape>& shapes, std::span<const std::size_t> listed,
                    float tolerance);

// The panel's list: "join_selected_indices", or the pick set when that is
// absent or empty, ascending without duplicates; the pick set and the
// memory are rewritten from it.
std::vector<std::size_t> sync_join_list(ui_memory::UiMemory& memory, state::JoinPanel& panel);

// "← Back": the pick set and the panel's records go, which closes it.
void close_join_panel(ui_memory::UiMemory& memory, state::JoinPanel& panel);

// The panel's button. Snaps the listed shapes' ends in up to 20 passes; when
// shapes changed, changes them and merges the listed shapes, all in one undo
// step; a merged path becomes the panel's only shape and the canvas
// selection. True when the drawing changed.
bool join_listed_open_ends(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& toolpaths,
                           ui_memory::UiMemory& memory, state::JoinPanel& panel, std::vector<std::size_t>& listed,
                           core_types::units::Unit unit);

}  // namespace app::drawing_ops
