#pragma once
// The operation groups of the CNC settings, without a window: the pocket
// strategy with its finishing pass and raster angle, peck drilling, the
// fluting group and its profile picture, the V-carve depth and V-bit lines
// with the memo of planned depths, and the inlay lengths.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_model/tool_record.hpp"
#include "core/document/toolpath/fluting.hpp"
#include "core/document/toolpath/inlay.hpp"
#include "core/gcode/motion/vbit.hpp"
#include "core_types/units.hpp"

namespace core::drawing {
class Drawing;
struct Shape;
}  // namespace core::drawing
namespace core::gcode::vcarve {
struct VBitDescription;
}
namespace app::ui_memory {
class UiMemory;
}

namespace app::toolpath_panel {

// --- raster angle ------------------------------------------------------------------

// The angle the field shows: a quarter turn more when vertical, taken into
// 0 up to (not including) 180.
float shown_raster_angle(float angle, bool vertical);

// Takes the field's value: when it differs from the shown angle, vertical
// is switched off and the angle becomes the value (true); else nothing.
bool apply_raster_angle(bool& vertical, float& angle, float field_value);

// --- pocket strategy ---------------------------------------------------------------

// A V-bit pocket that only raises the selection: nested shapes subtracted,
// no manual islands, cut with a V-bit (or as a V-bit pair's roughing), and a
// raised-only selection.
bool raised_only_vbit_pocket(bool subtract_nested, bool has_manual_islands, bool vbit_tool_or_pair_roughing,
                             bool selection_raised_only);

// Whether the pocket is cut with a tapered ball nose (the depth group asks).
bool pocket_cut_with_tapered_ball(const toolpath_model::ToolInfo& tool, bool raised_only_vbit);

struct PocketStrategyInputs {
  bool zigzag = false;
  bool raised_only_vbit = false;
  bool all_text = false;
  bool composite_inverted = false;
  bool subtract_nested = false;
  bool roughing_enabled = false;
  bool area_clear = true;  // the working toolpath clears its area
  float tool_step_over = 0.0f;
  float allowance = 0.0f;
  std::string_view unit_label = "mm";
  int decimals = 3;
};

struct PocketStrategyView {
  bool strategy_tabs = false;
  bool picture = false;
  bool raster_angle_row = false;
  bool finishing_switch = false;  // "Finishing pass on boundary"
  bool allowance_field = false;
  std::string allowance_label;
  std::optional<std::string> limit_warning;  // orange
};

// The rows of the strategy group. Where the group cuts a finishing pass
// without offering the switch, `finishing_pass` is switched on.
PocketStrategyView pocket_strategy_view(const PocketStrategyInputs& in, bool& finishing_pass);

struct DiagramRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
struct DiagramLine {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float width = 0.0f;
};

inline constexpr float kStrategyPictureSize = 78.0f;
inline constexpr float kStrategySquareSide = 46.8f;

// The square of the strategy picture, from the painter's corner.
DiagramRect strategy_square();
// The nested rectangles of Offset (Spiral): inset 7, then 5.5 further each,
// while the next is wider and taller than 6.
std::vector<DiagramRect> offset_strategy_rects();
// The rows of Zigzag (Raster) (1.6 wide) and the joins between them (1.2).
std::vector<DiagramLine> zigzag_strategy_lines();

// --- peck drilling -----------------------------------------------------------------

struct PeckView {
  std::string peck_depth;   // "Peck depth: {} {}"
  int retract_choice = -1;  // 0 previous peck, 1 above start, -1 neither
  bool clearance_row = false;
};
PeckView peck_view(const toolpath_model::ToolInfo& tool, std::string_view retract_mode);

// --- fluting -----------------------------------------------------------------------

std::string_view flute_type_name(core::project_store::FluteType type);
std::string_view flute_type_description(core::project_store::FluteType type);
std::string_view flute_ramp_type_name(core::project_store::FluteRampType type);
bool flute_shows_ramp_length(core::project_store::FluteType type);

inline constexpr int kFluteProfilePoints = 97;
inline constexpr std::size_t kFluteMaxPassLines = 40;

struct FluteDiagram {
  DiagramRect plot;
  float surface_y = 0.0f;
  std::vector<float> pass_y;  // dashed levels
  std::vector<float> xs, ys;  // the profile line
};
// The picture for a space `width` wide (at least 60) and 64 high, from its
// corner.
FluteDiagram flute_diagram(const core::project_store::FlutingSettings& settings, float start_depth, float finish_depth,
                           float step_down, float width);

// --- V-carve -----------------------------------------------------------------------

core::gcode::vbit::Cone cone_of(const toolpath_model::ToolInfo& tool);

// On switching "Restrict depth" on: an unset limit (0 or the start depth)
// becomes the stock thickness below the start. True when it changed.
bool restrict_depth_preset(float thickness, float start_depth, float& finish_depth);

struct CarveDepthLines {
  std::optional<std::string> calculated;     // "Calculated depth (valleys meet): …"
  std::optional<std::string> stock_warning;  // beside an orange "⚠"
  std::optional<std::string> weak_note;
};
CarveDepthLines carve_depth_lines(std::optional<float> planned, float thickness, float start_depth, float finish_depth,
                                  bool restrict_depth, float included_angle, int decimals, std::string_view unit_label);

// The depth the widest groove is measured at.
float groove_carve_depth(bool restrict_depth, float start_depth, float finish_depth, std::optional<float> planned);
float widest_groove(const core::gcode::vbit::Cone& cone, float carve_depth, float tool_diameter);

// The lines of the "V-bit" section; one weak line when no tool is named.
std::vector<std::string> vbit_section_lines(const toolpath_model::ToolInfo& tool, float carve_depth, int decimals,
                                            std::string_view unit_label);

using DepthPlanner =
    std::function<std::optional<float>(std::span<const core::drawing::Shape>, std::span<const std::uint64_t>, bool,
                                       const core::gcode::vcarve::VBitDescription&, float)>;

// The key of one planning input.
std::uint64_t planned_depth_key(const core::drawing::Drawing& drawing, core_types::units::Unit unit,
                                std::span<const std::uint64_t> indices, const core::gcode::vbit::Cone& cone,
                                float tool_diameter);

// The deepest the V-bit carves the selection, planned once per distinct
// input and kept in the interface memory; none with nothing to plan.
std::optional<float> vcarve_planned_depth_memo(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit, std::span<const std::uint64_t> indices,
                                               const core::gcode::vbit::Cone& cone, float tool_diameter);
std::optional<float> vcarve_planned_depth_memo(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit, std::span<const std::uint64_t> indices,
                                               const core::gcode::vbit::Cone& cone, float tool_diameter,
                                               const DepthPlanner& planner);

// --- inlay -------------------------------------------------------------------------

struct InlayField {
  std::string label;
  std::string_view hover;
  float core::project_store::InlaySettings::*value;
};
// The fields in order: four, and the wall clearance for an end-mill inlay.
std::vector<InlayField> inlay_fields(bool end_mill, std::string_view unit_label);
// Holds every length at 0 or more (a non-number becomes 0).
void hold_inlay_lengths(core::project_store::InlaySettings& settings);
std::string plug_depth_line(const core::project_store::InlaySettings& settings, int decimals,
                            std::string_view unit_label);

}  // namespace app::toolpath_panel
