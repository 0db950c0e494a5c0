#pragma once
// Pieces the right sidebar's operation panels share: the panel heading, a
// radio choice, a check box, a switch row, the red message under the buttons and the Apply / Cancel
// row, each noting its rectangle for tests under a virtual display.

#include <string>
#include <string_view>

#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

inline constexpr float kPanelGap = 8.0f;

void panel_heading(widgets::Region& ui, std::string_view text);

// A round choice with its label; true when clicked.
bool radio_option(widgets::Region& ui, std::string_view text, bool selected, std::string_view control);

// A square box with a tick when on, its label beside it, noted as
// `control`; a click flips the flag. True when clicked.
bool checkbox(widgets::Region& ui, std::string_view text, bool& on, std::string_view tooltip,
              std::string_view control);

// A row: the wrapped label, then the switch, noted as `control`. True in
// the frame in which a click flipped the flag.
bool noted_switch_row(widgets::Region& ui, std::string_view text, bool& on, std::string_view control);

// The panel's message in red, wrapped.
void error_label(widgets::Region& ui, std::string_view text);

struct ApplyCancel {
  bool apply = false;
  bool cancel = false;
};
// The primary "Apply" (pointing hand while hovered) and "Cancel", noted as
// "<prefix>_apply" and "<prefix>_cancel".
ApplyCancel apply_cancel_row(widgets::Region& ui, bool apply_enabled, std::string_view prefix);

// Notes the item's rectangle under `name` for the test state file.
void note_control(std::string_view name, const widgets::Response& response);

}  // namespace app::drawing_ops
