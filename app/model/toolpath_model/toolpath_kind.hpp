#pragma once
// The kinds of toolpath, defined once. A kind is one row of the kind table:
// the machining that makes its body (which generator runs, which parameters
// the project file keeps), the mode text that opens the settings panel on a
// new one, its row of the "New toolpath" menu and its toolbar button, the
// words of its default name and of the panel's title, the word and icon the
// lists show and the settings the project file keeps for it. Code that treats the
// kinds apart asks the table (or switches on the kind) instead of testing
// flags of the record.
//
// A new kind is a value here and a row of the table in toolpath_kind.cpp;
// see docs/architecture.md for what else it needs (its generator, its panel
// sections, its defaults).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace app::toolpath_model {

struct Toolpath;

// How the body is made, and which parameters the project file keeps: the
// record holds this, and the rest of the kind follows from its other fields
// (the cut side, the inlay, the laser label).
enum class Machining : std::uint8_t {
  mill,     // profile and pocket cuts, the end-mill inlay ("CNC" parameters)
  vcarve,   // V-carving and the V-bit inlay
  drill,
  fluting,
  laser,
};

// In the order of the "New toolpath" menu and the toolbar.
enum class ToolpathKind : std::uint8_t {
  profile,
  pocket,
  drill,
  fluting,
  vcarve,
  vbit_inlay,
  end_mill_inlay,
  laser_line,
  laser_fill,
  laser_image,
  count_
};

// The icon a list row or menu row draws for a kind.
enum class KindIcon : std::uint8_t {
  profile, pocket, vcarve, drill, fluting, vbit_inlay, end_mill_inlay, laser_line, laser_fill, laser_image
};

struct KindTraits {
  ToolpathKind kind;
  Machining machining;
  // The text "toolpath_panel_mode" holds while a new toolpath of the kind is
  // open; none for a profile, the panel's default.
  std::optional<std::string_view> panel_mode;
  // Its row of the "New toolpath" ("New operation") menu and the row's
  // icon; an empty label when the menu offers none. A separator comes
  // between rows of different groups.
  std::string_view menu_label;
  KindIcon menu_icon;
  std::uint8_t menu_group;
  // Its button of the toolpaths tab's toolbar, which offers the kinds the
  // menu does with the menu row's icon: the control name the test state
  // notes and the hover text.
  std::string_view toolbar_control;
  std::string_view toolbar_tip;
  // The word a new one's default name is numbered after ("Drill 3"), and
  // the word after "New" or "Edit" in the panel's title.
  std::string_view name_word;
  std::string_view title_word;
  // The panel's label of a laser operation ("Line", "Fill", "Image"); empty
  // for the router kinds.
  std::string_view laser_label;
  // The icon of its row in the toolpath list, and the word its hover names.
  // The inlays show as the pocket or V-carve they cut, and a laser fill as
  // a line.
  KindIcon list_icon;
  std::string_view list_word;
  // Whether the kind works on closed shapes only (open ones are left out
  // of a new toolpath's selection and flagged).
  bool closed_shapes_only;
  // Whether the record keeps an inlay.
  bool inlay;
  // Whether a start point is picked on its closed shapes, and whether
  // holding tabs are placed on its cut.
  bool start_point;
  bool holding_tabs;
  // The settings of the table the project file keeps for the kind, as the
  // bits of `SettingKinds` (toolpath_settings.hpp).
  std::uint32_t stored_settings;
};

// Every kind, in the order of `ToolpathKind`.
std::span<const KindTraits> kind_table();
const KindTraits& traits(ToolpathKind kind);

inline Machining machining_of(ToolpathKind kind) { return traits(kind).machining; }
inline bool is_laser(ToolpathKind kind) { return machining_of(kind) == Machining::laser; }
// The router kinds that cut a profile or a pocket with an end mill.
inline bool is_mill(ToolpathKind kind) { return machining_of(kind) == Machining::mill; }
inline bool clears_pocket(ToolpathKind kind) {
  return kind == ToolpathKind::pocket || kind == ToolpathKind::end_mill_inlay;
}
// The V-carve and the V-bit inlay.
inline bool is_vcarve(ToolpathKind kind) { return machining_of(kind) == Machining::vcarve; }
inline bool has_inlay(ToolpathKind kind) { return traits(kind).inlay; }

// The kind of a new toolpath opened with `mode` (the panel mode text): a
// mode starting "Laser" that names no laser kind is a laser line, every
// other unknown mode (none included) a profile.
ToolpathKind kind_from_mode(std::string_view mode);

// The laser kind a label stands for: "Fill" and "Raster Engrave" a fill;
// "Image", "Bitmap" and "Raster Image" an image; every other label a line.
// Letter case counts.
ToolpathKind laser_kind_from_label(std::string_view label);

// The kind of a record: its machining, and for a mill its inlay and cut
// side, for a laser its label.
ToolpathKind kind_of(const Toolpath& toolpath);

// Whether the record's kind takes a start point.
bool takes_start_point(const Toolpath& toolpath);

}  // namespace app::toolpath_model
