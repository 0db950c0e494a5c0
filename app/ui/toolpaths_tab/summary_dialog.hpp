#pragma once
// The toolpath summary dialog as the window draws it: the header, the
// All | Selected pick with its tick list, the tools and toolpaths cards and
// the footer with "Save as text…". The text, the numbers and the saving
// are in app/model/toolpaths_tab/toolpath_summary.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/model/shell/my_app.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpaths_tab/toolpath_summary.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpaths_tab_view {

struct SummaryInputs {
  const toolpath_model::ToolpathMap* store = nullptr;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  bool laser = false;
  // The numbers of the listed toolpaths; none: those of their own tools.
  std::function<toolpaths_tab::SummaryNumbers(const std::vector<toolpaths_tab::NamedToolpath>&)> numbers = {};
};

struct SummaryOutcome {
  bool close = false;
  bool save = false;  // "Save as text…" clicked while a text exists
  std::string text;   // empty while nothing is listed
};

// The window's content for one frame; the selection and the show-all flag
// are read and changed.
SummaryOutcome show_toolpath_summary_content(widgets::Region& ui, widgets::EscapeState escape,
                                             const SummaryInputs& inputs, std::set<std::string>& selection,
                                             bool& show_all);

// Opens the dialog on its request and shows it while it is open; "Save as
// text…" leaves its text for the frame's blocking step, which asks for the
// file (run_pending_summary_save).
void show_toolpath_summary_dialog_if_needed(MyApp& app);

}  // namespace app::toolpaths_tab_view
