#pragma once
// The end of a panel frame: what the canvas must show at once goes into the
// toolpath store (an edited toolpath is changed in place, a new one is kept
// as a live draft under its name), the canvas learns whether tabs or fill
// islands are being placed, and every value of the frame is written back to
// the panel temps for the next frame.

#include <string>

#include "app/model/toolpath_panel/panel_frame_state.hpp"

namespace app::toolpath_panel {

// The twelve values the canvas reads to place tabs and tune fill islands.
struct CanvasFlags {
  bool laser_tab_canvas_placement_active = false;
  bool laser_tab_place_active = false;
  bool laser_tab_auto_mode = false;
  bool laser_tabs_enabled_panel = false;
  std::string laser_tab_toolpath_key;
  bool pocket_manual_tune_canvas_active = false;
  std::string pocket_manual_tune_toolpath_key;
  bool cnc_tab_canvas_placement_active = false;
  bool cnc_tab_place_active = false;
  bool cnc_tab_auto_mode = false;
  bool cnc_tabs_enabled_panel = false;
  std::string cnc_tab_toolpath_key;
  bool operator==(const CanvasFlags&) const = default;
};

// Where the canvas flags go: all twelve in one call.
class CanvasFlagSink {
 public:
  virtual ~CanvasFlagSink() = default;
  virtual void write(UiMemory& memory, const CanvasFlags& flags);
};

struct LiveUpdateResult {
  bool store_changed = false;  // the stored toolpath or the draft changed
  bool draft_stored = false;   // a live draft was built this frame
  CanvasFlags flags;            // what `write_back` hands the canvas
};

// Copies the live settings of the frame into the store: into the edited
// toolpath, or as the new toolpath's live draft. Raises "toolpaths_updated"
// only when the store changed.
LiveUpdateResult live_updates(UiMemory& memory, PanelFrameState& state, ToolpathMap& store,
                              FrameServices& services);

// Writes the canvas flags and every panel temp of the frame, and, for a
// profile, names the toolpath a start-point pick on the canvas belongs to.
void write_back(UiMemory& memory, const PanelFrameState& state, const LiveUpdateResult& live,
                CanvasFlagSink& sink);

// The start of the body's frame: the working toolpath and the record built
// from it.
PanelFrameState begin_panel_frame(UiMemory& memory, const PanelFrame& frame, const ToolpathMap& store,
                                  const core::project_store::Project& project, FrameServices& services);

// The end of the body's frame, after the sections and the footer: the
// footer's requests join the entry's (never cleared), its undo commit
// replaces the slot, then the live updates and the write-back.
LiveUpdateResult finish_panel_frame(UiMemory& memory, PanelFrame& frame, PanelFrameState& state, ToolpathMap& store,
                                    FrameServices& services, CanvasFlagSink& sink);

}  // namespace app::toolpath_panel
