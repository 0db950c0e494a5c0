#pragma once
// The rules of the tool database dialog that are not drawing: its size, which
// tools suit the role it was opened for, the search, the preselection, and
// the duplicate, delete and add operations it carries out after drawing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tool_library/tool_database.hpp"

namespace app::tool_library {

struct WindowSize {
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const WindowSize&) const = default;
};

// From the content area: 90% of its width within [760, 980], 80% of its
// height within [540, 720].
WindowSize dialog_size(float content_width, float content_height);

// What the dialog was opened for; all false when opened to browse.
struct Role {
  bool from_toolpath = false;
  bool for_drill = false;
  bool for_vcarve = false;
  bool for_clearance = false;
  bool for_roughing = false;
};

// Whether a tool of this kind may be picked; always when browsing.
bool usable_for(const Role& role, ToolType type);
// Why a tool of the wrong kind can't be picked for the role.
std::string_view role_message(const Role& role);

struct SelectButton {
  bool enabled = false;
  std::string_view disabled_hint;  // shown on hover while disabled
};
SelectButton select_button(const Role& role, const std::optional<LibraryTool>& selected);

// The manufacturer a typed entry stands for: the entry trimmed, or the
// listed manufacturer it equals ignoring the case of A to Z; none when
// nothing but white space was typed.
std::optional<std::string> manufacturer_from_entry(std::string_view entry, const std::vector<std::string>& listed);

// The search query: trimmed and lower-cased; an empty query matches all.
std::string search_query(std::string_view search_text);
bool matches_search(std::string_view query, std::string_view tool_name);

// Indices of the section's tools that match, and whether the section shows.
struct SectionView {
  std::vector<std::size_t> tools;
  bool shown = false;
  std::string header;  // "{section} ({matches})"
};
SectionView section_view(const Section& section, std::string_view query);

// The tool an opener wants selected: its name and unit.
struct ToolPreselect {
  std::string name;
  bool is_imperial = false;
};

// Selects the first tool named `name`, preferring one of the given unit;
// clears the selection when there is none.
void preselect(ToolDatabaseDialog& dialog, std::string_view name, bool is_imperial);

// The name of a copy of a tool named `name`: "{base} (copy)", else
// "{base} (copy 2)", "(copy 3)" ... whichever no tool of the library has.
std::string copy_name(const Groups& groups, std::string_view name);

// Inserts a copy below the tool, selects it and saves; false when the tool
// is gone.
bool duplicate_tool(ToolDatabaseDialog& dialog, const ToolKey& key);
// Removes the tool (remembering a built-in one as deleted), drops it from
// the selection and saves; false when the tool is gone.
bool delete_tool(ToolDatabaseDialog& dialog, const ToolKey& key);

// Fills the add-tool form for a new tool and opens it.
void open_add_tool_form(ToolDatabaseDialog& dialog);
// Why the add-tool form can't add its tool: the name's problem (trimmed),
// then the value checks joined by spaces; none when Add may go ahead.
std::optional<std::string> add_tool_problem(const ToolDatabaseDialog& dialog);
// Adds the form's tool, its name trimmed, to its target section and saves;
// closes the form when the tool was added or its section is gone. False
// when the form has a problem.
bool add_new_tool(ToolDatabaseDialog& dialog);

// Appends an empty section with the trimmed name to the current category;
// false when the name is blank, taken, or the category is gone.
bool add_section(ToolDatabaseDialog& dialog, std::string_view name);

}  // namespace app::tool_library
