#pragma once
// The tool database dialog as the frame draws it: the list of one category's
// tools by section with the search, the selected tool's details, and the
// footer that adds tools and sections or picks a tool for a toolpath. The
// rules it follows live in app/model/tool_library.

#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/screen_parts.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/model/tool_library/dialog_rules.hpp"
#include "app/model/tool_library/tool_database.hpp"

namespace app::tool_library_ui {

class ToolDatabaseWindow final : public ToolLibraryDialog {
 public:
  // Loads the library from the data directory's tools.json.
  ToolDatabaseWindow();
  explicit ToolDatabaseWindow(tool_library::ToolDatabaseDialog state) : state_(std::move(state)) {}

  Result show(MyApp& app) override;

  tool_library::ToolDatabaseDialog& state() { return state_; }

 private:
  tool_library::ToolDatabaseDialog state_;
};

// The tool-number cell of a list row: `text` dimmed at size 11 in a cell
// of exactly 26 x 18 points (empty for an unnumbered tool).
void tool_number_label(std::string_view text);

// Draws one frame of the dialog; returns how it ended.
ToolLibraryDialog::Result show_tool_database(tool_library::ToolDatabaseDialog& state, MyApp& app);
// The same with this frame's input given (none: no keys).
ToolLibraryDialog::Result show_tool_database(tool_library::ToolDatabaseDialog& state, MyApp& app,
                                             const input::InputSnapshot* input);

}  // namespace app::tool_library_ui
