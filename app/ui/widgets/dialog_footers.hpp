#pragma once
// The three dialog footers. Each also applies the Escape rule: with no
// button clicked, Escape dismisses the dialog (Cancel), and the press is
// marked used so that only one dialog closes per press. The caller owns the
// dialog's open flag and acts on what the footer returns.

#include <string_view>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

using container_rules::DialogFooterAction;

// The Escape bookkeeping a footer reads and writes: the interface memory
// ("escape_consumed", "escape_dismiss_dialog") and this frame's input.
struct EscapeState {
  ui_memory::UiMemory& memory;
  const input::InputSnapshot& input;
};

// --- footers -------------------------------------------------------------------

// Cancel-style button, 20 points, primary button (enabled by the flag,
// pointing hand while hovered), in a row running right to left inside a
// right-to-left layout. With no click, Escape dismisses: Cancel.
DialogFooterAction dialog_footer(Region& ui, EscapeState escape, std::string_view cancel_text,
                                 std::string_view primary_text, bool primary_enabled);

// A "Close" button in the caller's layout: true on a click or Escape.
bool dialog_footer_close(Region& ui, EscapeState escape);

// 12 points, a separator, 4 points, then a row: the summary (11 pt weak,
// left out when empty) on the left, and at the right edge the primary
// button (left out when its text is empty) with the cancel button to its
// left.
DialogFooterAction dialog_footer_with_summary(Region& ui, EscapeState escape, std::string_view summary,
                                              std::string_view cancel_text, std::string_view primary_text,
                                              bool primary_enabled);

}  // namespace app::widgets
