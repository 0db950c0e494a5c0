#pragma once
// The sheet services as the program runs them, and the project screen's
// services that carry out the queued sheet request with them.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/canvas/clipboard.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::sheets {

// Shapes move with the sheet transfer: their toolpaths follow them to the target
// sheet with the tab points and fill islands that belong to them, and the
// source sheet's toolpaths are renumbered.
class ProgramSheetServices final : public SheetServices {
 public:
  // Where a paste reports what it left out; none set: the paste does
  // nothing.
  native_dialogs::NativeDialogs* dialogs = nullptr;

  std::vector<core::undo_manager::UndoAction> take_shapes_out(core::project_store::Project& project,
                                                              const std::vector<std::size_t>& indices) override;
  std::optional<TransferOutcome> put_shapes_on_sheet(core::project_store::Project& project, std::size_t target,
                                                     const std::vector<core::drawing::Shape>& shapes,
                                                     const std::vector<std::size_t>& indices,
                                                     const std::vector<TransferEntry>& entries) override;
  void begin_simulator_load_all(project_screen::FrameState&) override {}
};

class SheetProjectServices final : public project_screen::ProjectServices {
 public:
  ProgramSheetServices sheets;
  // This frame's keys, set by the window before the frame's work.
  KeyFacts keys;

  // Where a copy's one-line summary goes (the system clipboard).
  canvas::clipboard::SystemClipboard system_clipboard;

  void apply_pending_sheet_request(project_screen::FrameState& frame) override {
    sheets::apply_pending_sheet_request(frame, sheets, keys);
  }
  void perform_copy(project_screen::FrameState& frame) override;
  void perform_paste(project_screen::FrameState& frame) override;
};

}  // namespace app::sheets
