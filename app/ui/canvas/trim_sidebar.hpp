#pragma once
// The right column while the trim tool is on: a way back and how to use it.

#include <optional>

#include "app/ui/widgets/layout.hpp"

namespace app::state {
struct TrimDraftState;
}

namespace app::canvas_ui {

// "← Back" ends the tool (the state goes) and nothing else is drawn that
// frame; otherwise the heading "Trim" and two groups of hints.
void show_trim_sidebar(widgets::Region& ui, std::optional<state::TrimDraftState>& trim);

}  // namespace app::canvas_ui
