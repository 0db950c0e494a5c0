#pragma once
// The save-toolpaths dialog as the window draws it: the ticked list with
// its chips and warnings, the output choices and the footer. Opening,
// its values and saving are in app/model/save_toolpaths.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/model/save_toolpaths/post_processor_selector.hpp"
#include "app/model/save_toolpaths/save_dialog_state.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::save_toolpaths_view {

struct SaveDialogInputs {
  const toolpath_model::ToolpathMap* store = nullptr;
  const core::project_store::Project* project = nullptr;
  bool laser = false;
  bool inch = false;
  std::vector<save_toolpaths::SelectorEntry> post_entries;
  std::vector<std::string> post_facts;
  bool post_has_tool_change = false;
  // The tallest the content may be: the toolpath list scrolls so that the
  // rest, the footer's buttons among it, stays in view.
  float max_height = std::numeric_limits<float>::infinity();
};

enum class SaveDialogAction { none, cancel, save };

// The window's content for one frame; `values` are read and changed.
SaveDialogAction show_save_toolpaths_dialog_content(widgets::Region& ui, widgets::EscapeState escape,
                                                    const SaveDialogInputs& inputs,
                                                    save_toolpaths::SaveDialogValues& values);

// The page with its folded corner and three text lines, centred on `rect`.
void paint_document_glyph(widgets::Painter& painter, const widgets::Rect& rect, theme::Color32 color);

// Opens the dialog on its request and shows it while it is open; "Save…"
// runs the save through the app's dialogs and the shared registry.
void show_save_toolpaths_dialog_if_needed(MyApp& app);

}  // namespace app::save_toolpaths_view
