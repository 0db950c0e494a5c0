#pragma once
// One frame of the toolpath settings panel before and after its body:
// Escape, whether the panel temps still belong to the drawing, carrying the
// temps over a unit change, taking an edit request, working out the shapes
// the toolpath is made from (layers, keep-out, what a V-carve can cut, one
// raster image), the kind and the title; then the body; then the close when
// it was asked for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpath_panel {

using project_screen::toolpath_undo::ToolpathUndoCommit;

// The two shape tests the entry asks of the core, behind a seam so that
// tests can count the calls.
class EntryServices {
 public:
  virtual ~EntryServices() = default;
  virtual bool is_qr_code_shape(const core::drawing::Shape& shape, const core::drawing::Drawing& drawing);
  virtual bool selection_emits_composite_inverted_pocket(std::span<const core::drawing::Shape> shapes,
                                                         std::span<const std::size_t> selection,
                                                         core_types::units::Unit unit);
};

// What one frame of the panel works with; the body reads it and may ask for
// the close, for the selection to be dropped, and leave an undo commit.
struct PanelFrame {
  std::string title;
  std::string vector_selection_mode;
  // Escape or another tool asks to leave: the footer closes the panel, or
  // asks first when the toolpath has unsaved changes, and clears this.
  // Left set by the body, the panel closes as by Back.
  bool leave_request = false;
  bool close_request = false;
  bool deselect_request = false;
  std::optional<std::string> edited_name;  // none: a new toolpath
  std::string mode_text;                   // the opener's kind text, for a new toolpath
  ToolpathKind kind = ToolpathKind::profile;
  bool qr_selection = false;
  bool temps_in_use = false;
  Id panel = slots::toolpath_options_panel;
  std::vector<std::size_t> panel_selection;
  bool no_start_point = false;
  bool unsupported_vcarve_selection = false;
  bool all_text = false;
  bool composite_inverted_pocket = false;
  std::optional<ToolpathUndoCommit> undo;
};

struct EntryInput {
  std::uint64_t column_id = 0;
  const core::project_store::Project& project;
  const std::vector<std::size_t>& canvas_selection;
  ToolpathMap& store;
  std::optional<std::string> edited_name;  // as the right column read it this frame
};

struct EntryResult {
  bool keep_open = true;
  bool deselect = false;
  std::optional<ToolpathUndoCommit> commit;
};

using PanelBody = std::function<void(PanelFrame&)>;

// Runs one frame of the panel around `body`.
EntryResult run_toolpath_options_frame(UiMemory& memory, const EntryInput& input, EntryServices& services,
                                       const PanelBody& body);

// Whether a V-carve cannot cut the shape: an open polyline (fewer than 3
// points, or ends 0.001 or more apart in x or y), an arc, an open joined path
// or a raster image.
bool vcarve_cannot_cut(const core::drawing::Shape& shape);

// The heading: "New" or "Edit" and the kind's word.
std::string panel_title(const PanelFrame& frame, const UiMemory& memory, const ToolpathMap& store);

}  // namespace app::toolpath_panel
