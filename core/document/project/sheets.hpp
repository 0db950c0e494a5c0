#pragma once
// Sheets of stock. The project keeps every sheet, the active one included,
// as a `Sheet` in its list. This header has the sheet with its record, and the
// split of a stored toolpath into the part that belongs to one sheet and its
// shared settings, on which toolpaths of the same name are kept in step
// across sheets. The sheet operations themselves are members of `Project`
// (project.hpp) with their bodies in sheets.cpp.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/document/drawing/drawing.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core_types/json/record_decl.hpp"

namespace core::project_store {

// Toolpaths by name; the map order is the cut order.
using ToolpathMap = tsl::ordered_map<std::string, Toolpath>;
// A flag per toolpath name (shown, tool entered in inches).
using ToolpathFlags = std::unordered_map<std::string, bool>;

}  // namespace core::project_store

namespace core::project_store::sheets {

using UndoManager = core::undo_manager::UndoManager;

// A sheet's lower-left corner in the sheets view, project units.
using LayoutPosition = std::pair<float, float>;

struct Sheet {
  std::string name;
  float width = 0.0f;  // material size, project units
  float height = 0.0f;
  float thickness = 0.0f;
  core::drawing::Drawing drawing;
  std::vector<Guideline> guidelines;
  ToolpathMap toolpaths;
  ToolpathFlags toolpath_visibility;        // missing name: shown
  ToolpathFlags toolpath_tool_is_imperial;  // missing name: millimetres
  // Set only when the user placed the sheet by hand.
  std::optional<LayoutPosition> layout_position;
  // Never stored: a sheet read or made starts with an empty history.
  UndoManager undo_manager;

  // An empty sheet of size 0 x 0 x 0 with a fresh drawing and history.
  static Sheet named(std::string name);

  // Every field equal, the undo history's steps, limit and counter included.
  bool operator==(const Sheet&) const = default;
};

// Moves the fields that belong to the sheet holding `toolpath` (name, shape
// selection, body, creation order, raster placement and images, manual tabs,
// pocket island switches, vector selection) out of it, leaving them empty, and
// returns a toolpath made of those fields and a copy of all the others: equal
// to `toolpath` as it was before the call.
Toolpath take_sheet_fields(Toolpath& toolpath);

// The shared settings of a toolpath as one canonical JSON value (members
// sorted by key): its stored form without the sheet's own fields, which are
// not read (so the body and images are neither copied nor compared). Null
// when the toolpath cannot be written (a value that is not finite).
core_types::json::Value toolpath_settings(const Toolpath& toolpath);

// Whether the stored sheet at `position` holds a toolpath linked to the one
// whose settings are `reference`: one under `name` with equal settings. The
// sheet at `skip` (the active one, whose toolpath is the one edited) never does,
// and neither does any toolpath when `reference` is null, as settings that
// could not be written say nothing about what the two have in common.
bool holds_linked_toolpath(std::size_t position, const Sheet& sheet, std::size_t skip, std::string_view name,
                           const core_types::json::Value& reference);

// Whether a drawing holds anything the stored sheet has to write.
bool drawing_has_content(const core::drawing::Drawing& drawing);

}  // namespace core::project_store::sheets

template <>
struct core_types::json::Record<core::project_store::sheets::Sheet> {
  static constexpr std::string_view name = "Sheet";
  static auto fields() {
    using core::project_store::sheets::Sheet;
    return std::make_tuple(
        json::field("name", &Sheet::name), json::field("width", &Sheet::width).or_default(),
        json::field("height", &Sheet::height).or_default(),
        json::field("thickness", &Sheet::thickness).or_default(),
        json::field("drawing", &Sheet::drawing).or_default().skip_if([](const core::drawing::Drawing& d) {
          return !core::project_store::sheets::drawing_has_content(d);
        }),
        json::field("guidelines", &Sheet::guidelines).or_default().skip_if_empty(),
        json::field("toolpaths", &Sheet::toolpaths).or_default().skip_if_empty(),
        json::field("toolpath_visibility", &Sheet::toolpath_visibility).or_default().skip_if_empty(),
        json::field("toolpath_tool_is_imperial", &Sheet::toolpath_tool_is_imperial).or_default().skip_if_empty(),
        json::field("layout_position", &Sheet::layout_position).skip_if_none());
  }
};
