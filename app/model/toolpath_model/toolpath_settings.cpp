#include "app/model/toolpath_model/toolpath_settings.hpp"

#include <array>
#include <string>
#include <type_traits>

#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_model {
namespace {

namespace ps = core::project_store;

namespace setting_rows {

using S = Setting;
using U = UnitRule;
using T = Toolpath;
using P = ps::Toolpath;
using C = ps::CncParams;
using V = ps::VCarveParams;
using L = ps::LaserParams;
using D = ps::DrillParams;
using F = ps::FlutingParams;
constexpr SettingKinds kLine = kLaserLineKind;
constexpr SettingKinds kProfile = kProfileKind;
constexpr SettingKinds kLaser = kLaserKind;
constexpr SettingKinds kFill = kLaserKind | kLaserFillKind;
constexpr SettingKinds kPocket = kPocketKind;
constexpr SettingKinds kTune = kFillTuneKind;
// The row layout and full-depth channel: cleared alike by pockets and
// V-carves, taken live by an edited pocket.
constexpr SettingKinds kLayout = kPocketKind | kVCarveKind | kPocketLiveKind;
// The tab lengths: a profile's, read back by every router kind.
constexpr SettingKinds kTabSize = kProfileKind | kTabSizeKind;
constexpr SettingKinds kVCarveCut = kVCarveCutKind;
using std::monostate;

// The panel's columns: the sets that remove a row's temp, the tolerances
// and the unit defaults.
constexpr std::uint8_t kNoSet = 0;
constexpr std::uint8_t kCloseSet = kTempRemovedOnClose;
constexpr std::uint8_t kCloseSwitch = kTempRemovedOnClose | kTempRemovedOnSwitch;
constexpr std::uint8_t kEverySet = kTempRemovedOnClose | kTempRemovedOnReset | kTempRemovedOnSwitch;
constexpr float kTab = 1e-6f;
constexpr float kRow = 1e-5f;    // the fill's row spacing and angle
constexpr float kEntry = 1e-5f;  // ramp and lead lengths and angles, the peck clearance
// Every frame starts with these: the travel feed in the unit and the power
// word of full power.
constexpr float kLaserTravelMmPerMinute = 6000.0f;
constexpr LengthDefaults kLaserTravel{kLaserTravelMmPerMinute,
                                      kLaserTravelMmPerMinute / core_types::units::kMillimetresPerInch<float>};
constexpr LengthDefaults kLaserMaxPower{1000.0f, 1000.0f};

constexpr TextForm<CncTabStyle> kTabStyleText{core::gcode::cnc_tabs::stored_text,
                                              core::gcode::cnc_tabs::cnc_tab_style_from_str};
constexpr TextForm<PocketStrategy> kStrategyText{core::gcode::tool_compensation::stored_text,
                                                 core::gcode::tool_compensation::pocket_strategy_from_str};
constexpr TextForm<RampMode> kRampText{core::gcode::ramp::stored_text, core::gcode::ramp::ramp_mode_from_str};
constexpr TextForm<ProfileType> kSideText{core::gcode::tool_compensation::to_str,
                                          core::gcode::tool_compensation::profile_type_from_str};
constexpr TextForm<MillingDirection> kMillingText{core::gcode::gcode::to_str,
                                                  core::gcode::gcode::milling_direction_from_str};
// A depth is entered either way round; the unsaved-changes test compares
// sizes.
constexpr PanelColumns kDepthColumns{kEverySet, 0, 1e-6f, {}, SaveRule::as_shown, 0, Counted::always, Shown::kept,
                                     true, true};
// The start point the frame takes from the selection's picks: written to
// its temp, which no set removes.
constexpr PanelColumns kStartColumns{kNoSet, 0, 0, {}, SaveRule::as_shown, 0, Counted::always, Shown::found};
constexpr float kTone = 1e-6f;  // an image's gamma and white threshold
// A value Save sets by its own rules (a laser's operation, a pocket pair's
// roles): the frame neither reads it nor keeps it in a temp, no step of the
// panel names its kind and leaving does not ask about it.
constexpr PanelColumns kSetBySaveColumns{std::nullopt, 0, 0, {}, SaveRule::as_shown,
                                         kPocketRoleKind | kLaserOperationKind, Counted::always, Shown::found, false};

constexpr std::array<SettingRow, static_cast<std::size_t>(S::count_)> kRows{{
    // Each router kind's parameters keep the depths beside its tool, which
    // the conversion writes.
    {S::start_depth, "start_depth", &T::start_depth, monostate{}, U::project_unit, 4, kDepthKind, kDepthColumns},
    {S::finish_depth, "finish_depth", &T::finish_depth, monostate{}, U::project_unit, 5, kDepthKind, kDepthColumns},
    // An inlay's stored side is read back as a pocket, whatever the text.
    {S::profile_type, "profile_type", &T::profile_type, &C::profile_type, U::keep, 2, kProfileSideKind, {kEverySet},
     monostate{}, kSideText},
    {S::sharp_corners, "sharp_corners", &T::sharp_corners, &C::sharp_corners, U::keep, 3, kProfileSideKind,
     {kEverySet}},
    {S::milling_direction, "milling_direction", &T::milling_climb, &C::milling_direction, U::keep, 7, kMillingKind,
     {kEverySet}, &V::milling_direction, kMillingText},
    {S::start_point_index, "start_point_index", &T::start_point_index, &C::start_point_index, U::keep, 8,
     kProfileSideKind, kStartColumns},
    {S::start_point_mid_edge, "start_point_mid_edge", &T::start_point_mid_edge, &C::start_point_mid_edge, U::keep, 9,
     kProfileSideKind, kStartColumns},

    // The image's tones. The canvas draws the picture in them, so they feed
    // its preview key; the image's body is written from the stored toolpath
    // wherever it is read, so the gamma, inversion, dither and white
    // threshold need no other key. No mill reads them.
    {S::laser_image_gamma, "laser_image_gamma", &T::laser_image_gamma, &P::laser_image_gamma, U::keep,
     {96, kBodyKey | kBeforeTabsKey}, kLaserImageKind, {kCloseSet, 0, kTone}},
    {S::laser_image_invert, "laser_image_invert", &T::laser_image_invert, &P::laser_image_invert, U::keep,
     {97, kBodyKey | kBeforeTabsKey}, kLaserImageKind, {kCloseSet}},
    {S::laser_image_dither, "laser_image_dither", &T::laser_image_dither, &P::laser_image_dither, U::keep,
     {98, kBodyKey | kBeforeTabsKey}, kLaserImageKind, {kCloseSet}},
    {S::laser_image_adjust, "laser_image_adjust", &T::laser_image_adjust, &P::laser_image_adjust, U::keep,
     {59, kBeforeTabsKey}, kLaserImageKind, {kCloseSet}},
    {S::laser_image_white_threshold, "laser_image_white_threshold", &T::laser_image_white_threshold,
     &P::laser_image_white_threshold, U::keep, {99, kBodyKey | kBeforeTabsKey}, kLaserImageKind,
     {kCloseSet, 0, kTone}},

    // Which operation a laser toolpath is; the file keeps it for lasers
    // only. The panel keeps the operation apart and Save sets it.
    {S::laser_ui_operation, "laser_ui_operation", &T::laser_ui_operation, &P::laser_ui_operation, U::keep, 49,
     kLaserOperationKind, kSetBySaveColumns},

    {S::laser_power, "laser_power", &T::power, &L::power, U::keep, 50, kLaser, {kCloseSwitch}},
    {S::laser_cut_speed, "laser_cut_speed", &T::cut_speed, &L::cut_speed, U::project_unit, 52, kLaser, {kCloseSwitch}},
    {S::laser_passes, "laser_passes", &T::passes, &L::passes, U::keep, 54, kLaser, {kCloseSwitch}},
    {S::laser_kerf, "laser_kerf", &T::kerf_compensation, &L::kerf_compensation, U::project_unit, 55,
     kLaser | kLaserKerfKind, {kCloseSwitch}},
    {S::laser_air_assist, "laser_air_assist", &T::air_assist, &L::air_assist, U::keep, 56, kLaser, {kCloseSwitch}},
    {S::laser_dynamic_power, "laser_dynamic_power", &T::dynamic_power, &L::dynamic_power, U::keep, 57, kLaser,
     {kCloseSwitch}},
    // Part of a fill's operation, which the conversion makes.
    {S::laser_raster_line_spacing, "laser_raster_line_spacing", &T::laser_raster_line_spacing, monostate{},
     U::project_unit, 58, kFill, {kCloseSwitch, 0, kRow}},
    {S::laser_raster_angle, "laser_raster_angle", &T::laser_raster_angle, monostate{}, U::keep, 62, kFill,
     {kCloseSwitch, kRow, kRow}},
    {S::laser_raster_overscan_enabled, "laser_raster_overscan_enabled", &T::laser_raster_overscan_enabled,
     &P::laser_raster_overscan_enabled, U::keep, {63, kPreviewKey}, kFill, {kCloseSwitch}},
    {S::laser_raster_crosshatch, "laser_raster_crosshatch", &T::laser_raster_crosshatch, &P::laser_raster_crosshatch,
     U::keep, {60, kBeforeTabsKey | kPreviewKey}, kFill, {kCloseSwitch}},
    {S::laser_image_fast_travel, "laser_image_fast_travel", &T::laser_image_fast_travel, &P::laser_image_fast_travel,
     U::keep, {61, kBeforeTabsKey | kPreviewKey}, kFill, {kCloseSwitch}},
    {S::laser_raster_overscan_percent, "laser_raster_overscan_percent", &T::laser_raster_overscan_percent,
     &P::laser_raster_overscan_percent, U::keep, {64, kPreviewKey}, kFill, {kCloseSwitch, kTab, kTab}},
    // Written to its temp but never read back; leaving does not ask about it.
    {S::laser_travel_speed, "laser_travel_speed", &T::travel_speed, &L::travel_speed, U::project_unit, 53, kLaser,
     {kCloseSwitch, 0, 0, kLaserTravel, SaveRule::as_shown, kLaserKind, Counted::always, Shown::unit_default}},
    // The power word that stands for full power; the panel has no temp for it.
    // No widget edits it: Save stores the frame's value, the live update of
    // an edited operation keeps the stored one.
    {S::laser_max_power, "max_power_value", &T::max_power_value, &L::max_power_value, U::keep, 51, kLaser,
     {std::nullopt, 0, 0, kLaserMaxPower, SaveRule::as_shown, 0, Counted::always, Shown::unit_default, false}},

    {S::laser_tabs_enabled, "laser_tabs_enabled", &T::laser_tabs_enabled, &P::laser_tabs_enabled, U::keep, 65, kLine,
     {kNoSet}},
    {S::laser_tab_auto, "laser_tab_auto", &T::laser_tab_auto, &P::laser_tab_auto, U::keep, 66, kLine, {kNoSet}},
    {S::laser_tab_size, "laser_tab_size", &T::laser_tab_size, &P::laser_tab_size, U::project_unit, 67, kLine,
     {kNoSet, 0, kTab, {0.5f, 0.02f}}},
    {S::laser_tab_power_pct, "laser_tab_power_pct", &T::laser_tab_power_pct, &P::laser_tab_power_pct, U::keep, 68,
     kLine, {kNoSet, 0, kTab}},
    {S::laser_tab_count, "laser_tab_count", &T::laser_tab_count, &P::laser_tab_count, U::keep, 69, kLine, {kNoSet}},
    {S::laser_tab_max_count, "laser_tab_max_count", &T::laser_tab_max_count, &P::laser_tab_max_count, U::keep, 70,
     kLine, {kNoSet}},
    {S::laser_tab_max_count_enabled, "laser_tab_max_count_enabled", &T::laser_tab_max_count_enabled,
     &P::laser_tab_max_count_enabled, U::keep, 71, kLine, {kNoSet}},
    {S::laser_tab_auto_by_spacing, "laser_tab_auto_by_spacing", &T::laser_tab_auto_by_spacing,
     &P::laser_tab_auto_by_spacing, U::keep, 72, kLine, {kNoSet}},
    {S::laser_tab_spacing, "laser_tab_spacing", &T::laser_tab_spacing, &P::laser_tab_spacing, U::project_unit, 73,
     kLine, {kNoSet, 0, kTab, {50.0f, 2.0f}}},
    // A fraction of the profile's length, so no unit.
    {S::laser_tab_auto_offset, "laser_tab_auto_offset", &T::laser_tab_auto_offset, &P::laser_tab_auto_offset, U::keep,
     74, kLine, {kNoSet, kTab, kTab}},
    {S::laser_tab_skip_nested_shapes, "laser_tab_skip_nested_shapes", &T::laser_tab_skip_nested_shapes,
     &P::laser_tab_skip_nested_shapes, U::keep, 75, kLine, {kNoSet}},

    {S::cnc_tabs_enabled, "cnc_tabs_enabled", &T::cnc_tabs_enabled, &P::cnc_tabs_enabled, U::keep, {77, kBeforeTabsKey}, kProfile,
     {kNoSet}},
    {S::cnc_tab_style, "cnc_tab_style", &T::cnc_tab_style_3d, &P::cnc_tab_style, U::keep, {78, kBeforeTabsKey}, kProfile, {kNoSet},
     monostate{}, kTabStyleText},
    {S::cnc_tab_length, "cnc_tab_length", &T::cnc_tab_length, &P::cnc_tab_length, U::project_unit, {79, kBeforeTabsKey}, kTabSize,
     {kNoSet, kTab, kTab, {10.0f, 0.3f}}},
    {S::cnc_tab_thickness, "cnc_tab_thickness", &T::cnc_tab_thickness, &P::cnc_tab_thickness, U::project_unit, {80, kBeforeTabsKey},
     kTabSize, {kNoSet, kTab, kTab, {1.0f, 0.04f}}},
    {S::cnc_tab_auto, "cnc_tab_auto", &T::cnc_tab_auto, &P::cnc_tab_auto, U::keep, {81, kBeforeTabsKey}, kProfile, {kNoSet}},
    {S::cnc_tab_count, "cnc_tab_count", &T::cnc_tab_count, &P::cnc_tab_count, U::keep, {82, kBeforeTabsKey}, kProfile, {kNoSet}},
    {S::cnc_tab_max_count, "cnc_tab_max_count", &T::cnc_tab_max_count, &P::cnc_tab_max_count, U::keep, {83, kBeforeTabsKey}, kProfile,
     {kNoSet}},
    {S::cnc_tab_max_count_enabled, "cnc_tab_max_count_enabled", &T::cnc_tab_max_count_enabled,
     &P::cnc_tab_max_count_enabled, U::keep, {84, kBeforeTabsKey}, kProfile, {kNoSet}},
    {S::cnc_tab_auto_by_spacing, "cnc_tab_auto_by_spacing", &T::cnc_tab_auto_by_spacing, &P::cnc_tab_auto_by_spacing,
     U::keep, {85, kBeforeTabsKey}, kProfile, {kNoSet}},
    {S::cnc_tab_spacing, "cnc_tab_spacing", &T::cnc_tab_spacing, &P::cnc_tab_spacing, U::project_unit, {86, kBeforeTabsKey}, kTabSize,
     {kNoSet, kTab, kTab, {50.0f, 2.0f}}},
    {S::cnc_tab_auto_offset, "cnc_tab_auto_offset", &T::cnc_tab_auto_offset, &P::cnc_tab_auto_offset, U::keep, {87, kBeforeTabsKey},
     kProfile, {kNoSet, kTab, kTab}},
    {S::cnc_tab_skip_nested_shapes, "cnc_tab_skip_nested_shapes", &T::cnc_tab_skip_nested_shapes,
     &P::cnc_tab_skip_nested_shapes, U::keep, {88, kBeforeTabsKey}, kProfile, {kNoSet}},

    {S::pocket_strategy, "pocket_strategy", &T::pocket_strategy_zigzag, &C::pocket_strategy, U::keep, 10, kPocket,
     {kCloseSet}, &V::pocket_strategy, kStrategyText},
    // A V-carve stores it off: it always carves nested shapes as islands.
    {S::pocket_subtract_nested_shapes, "pocket_subtract_nested_shapes", &T::pocket_subtract_nested_shapes,
     &C::pocket_subtract_nested_shapes, U::keep, 11, kTune | kPocketLiveKind, {kCloseSet},
     &L::pocket_subtract_nested_shapes},
    {S::pocket_manual_tune, "pocket_manual_tune", &T::pocket_manual_tune, &P::pocket_manual_tune, U::keep, 12,
     kTune | kPocketLiveKind, {kCloseSet}},
    {S::pocket_zigzag_vertical, "pocket_zigzag_vertical", &T::pocket_zigzag_vertical, &P::pocket_zigzag_vertical,
     U::keep, 15, kLayout, {kCloseSet}},
    {S::pocket_zigzag_angle, "pocket_zigzag_angle", &T::pocket_zigzag_angle, &P::pocket_zigzag_angle, U::keep, 16,
     kLayout, {kCloseSet}},
    {S::pocket_keep_full_depth, "pocket_keep_full_depth", &T::pocket_keep_full_depth, &P::pocket_keep_full_depth,
     U::keep, 17, kLayout, {kCloseSet}},
    // How much wider a full-depth channel may be cut: a length.
    {S::pocket_full_depth_overcut, "pocket_full_depth_overcut", &T::pocket_full_depth_overcut,
     &P::pocket_full_depth_overcut, U::project_unit, 18, kLayout, {kCloseSet}},
    {S::pocket_finishing_pass, "pocket_finishing_pass", &T::pocket_finishing_pass, &C::pocket_finishing_pass, U::keep,
     14, kPocket | kVCarveKind, {kCloseSet, 0, 0, {}, SaveRule::on_with_zigzag}, &V::pocket_finishing_pass},
    // A V-carve's changes of it are not asked about on leaving.
    {S::pocket_finishing_allowance, "pocket_finishing_allowance", &T::pocket_finishing_allowance,
     &C::pocket_finishing_allowance, U::project_unit, 24, kPocket | kVCarveKind,
     {kCloseSet, 0, 0, {}, SaveRule::within_step_over, kVCarveKind}, &V::pocket_finishing_allowance},

    // A pocket pair's roles, which Save sets from the pair: whether it clears
    // the area, the outlines it cuts and the tool whose rest it clears. The
    // generator takes the rest diameter with the partner's tool, and so does
    // its key field.
    {S::pocket_area_clear, "pocket_area_clear", &T::pocket_area_clear, &P::pocket_area_clear, U::keep, 19,
     kPocketRoleKind, kSetBySaveColumns},
    {S::pocket_emit_finishing_contour, "pocket_emit_finishing_contour", &T::pocket_emit_finishing_contour,
     &P::pocket_emit_finishing_contour, U::keep, 20, kPocketRoleKind, kSetBySaveColumns},
    {S::pocket_emit_roughing_perimeter, "pocket_emit_roughing_perimeter", &T::pocket_emit_roughing_perimeter,
     &P::pocket_emit_roughing_perimeter, U::keep, 21, kPocketRoleKind, kSetBySaveColumns},
    {S::pocket_rest_from_tool_diameter, "pocket_rest_from_tool_diameter", &T::pocket_rest_from_tool_diameter,
     &P::pocket_rest_from_tool_diameter, U::project_unit, 22, kPocketRoleKind, kSetBySaveColumns},

    {S::ramp_mode, "ramp_mode", &T::ramp_mode, &C::ramp_mode, U::keep, 25, kEntryKind | kRampKind,
     {kNoSet, 0, 0, {}, SaveRule::zigzag_ramp}, &V::ramp_mode, kRampText},
    {S::ramp_distance, "ramp_distance", &T::ramp_distance, &C::ramp_distance, U::project_unit, 26,
     kEntryKind | kRampKind,
     {kNoSet, kEntry, kEntry, {10.0f, 0.4f}, SaveRule::zero_without_ramp, 0, Counted::with_ramp}, &V::ramp_distance},
    {S::lead_in_enabled, "lead_in_enabled", &T::lead_in_enabled, &C::lead_in_enabled, U::keep, 27, kEntryKind,
     {kNoSet, 0, 0, {}, SaveRule::off_for_pocket}},
    {S::lead_out_enabled, "lead_out_enabled", &T::lead_out_enabled, &C::lead_out_enabled, U::keep, 31, kEntryKind,
     {kNoSet, 0, 0, {}, SaveRule::off_for_pocket}},
    {S::lead_angle_deg, "lead_angle_deg", &T::lead_angle_deg, &C::lead_angle_deg, U::keep, 28, kEntryKind,
     {kNoSet, kEntry, kEntry, {.any_unit = 45.0f}}},
    {S::lead_out_angle_deg, "lead_out_angle_deg", &T::lead_out_angle_deg, &C::lead_out_angle_deg, U::keep, 29,
     kEntryKind, {kNoSet, kEntry, kEntry, {.any_unit = 45.0f}}},
    {S::lead_length, "lead_length", &T::lead_length, &C::lead_length, U::project_unit, 30, kEntryKind,
     {kNoSet, kEntry, kEntry, {10.0f, 0.4f}, SaveRule::zero_without_lead_in, 0, Counted::with_lead_in}},

    {S::drill_peck_enabled, "drill_peck_enabled", &T::peck_enabled, &D::peck_enabled, U::keep, 46, kDrillKind,
     {kEverySet}},
    {S::drill_peck_retract_mode, "drill_peck_retract_mode", &T::peck_retract_mode, &D::peck_retract_mode, U::keep, 47,
     kDrillKind, {kEverySet}},
    {S::drill_peck_clearance_z, "drill_peck_clearance_z", &T::peck_clearance_z, &D::peck_clearance_z, U::project_unit,
     48, kDrillKind, {kEverySet, 0, kEntry}},

    // Its key field also says whether the toolpath is a fluting.
    {S::fluting_settings, "fluting_settings", &T::fluting, &F::settings, U::project_unit, 44, kFlutingKind,
     {kEverySet}},

    // The sections edit these in the working toolpath.
    {S::vcarve_restrict_depth_enabled, "vcarve_restrict_depth_enabled", &T::restrict_depth_enabled,
     &V::restrict_depth_enabled, U::keep, 6, kVCarveCut,
     {kCloseSet, 0, 0, {}, SaveRule::as_shown, 0, Counted::always, Shown::working}},
    // Which of a V-carve pair's halves it cuts, and the clearance tool a
    // carve after a separate clearance leaves the rest of.
    // Save sets which halves a V-carve cuts from its pair roles; leaving does
    // not ask about them.
    {S::vcarve_emit_carve, "emit_carve", &T::emit_carve, &V::emit_carve, U::keep, 0, kVCarveCut,
     {std::nullopt, 0, 0, {}, SaveRule::as_shown, kVCarveCut, Counted::always, Shown::working}, monostate{},
     monostate{}, ClearanceKey::always},
    {S::vcarve_emit_clearance, "emit_clearance", &T::emit_clearance, &V::emit_clearance, U::keep, 0, kVCarveCut,
     {std::nullopt, 0, 0, {}, SaveRule::as_shown, kVCarveCut, Counted::always, Shown::working}, monostate{},
     monostate{}, ClearanceKey::always},
    {S::vcarve_rest_from_tool_diameter, "rest_from_tool_diameter", &T::rest_from_tool_diameter,
     &V::rest_from_tool_diameter, U::project_unit, 0, kVCarveCut,
     {std::nullopt, 0, 0, {}, SaveRule::as_shown, kVCarveCut, Counted::always, Shown::working}, monostate{},
     monostate{}, ClearanceKey::always},
    // Its clearance tools follow it in the key's clearance part.
    {S::vcarve_clearance_enabled, "vcarve_clearance_enabled", &T::clearance_enabled, &V::clearance_enabled, U::keep, 0,
     kVCarveCut, {kCloseSet, 0, 0, {}, SaveRule::as_shown, 0, Counted::always, Shown::working}, monostate{},
     monostate{}, ClearanceKey::always},
}};

}  // namespace setting_rows

namespace tool_rows {

using S = ToolSetting;
using U = UnitRule;
using K = ClearanceKey;
using I = ToolInfo;
using P = ps::ToolInfo;
using std::monostate;

// The tip, the name and the shown angle feed one key field together, in this
// order; the name and the values after it up to the spindle speed are a
// clearance tool's part of the key, in this order too.
constexpr std::array<ToolSettingRow, static_cast<std::size_t>(S::count_)> kRows{{
    {S::tip_diameter, "tool_tip_diameter", &I::tip_diameter, monostate{}, U::project_unit, 35, &I::display_tip_diameter},
    // The V-bit and ball-nose tests read the name.
    {S::name, "tool_name", &I::name, &P::name, U::keep, 35, nullptr, K::always},
    {S::diameter, "tool_diameter", &I::diameter, &P::diameter, U::project_unit, 32, &I::display_diameter, K::always},
    {S::feed_rate, "tool_feed_rate", &I::feed_rate, &P::feed_rate, U::project_unit, 36, &I::display_feed_rate,
     K::always},
    {S::step_over, "tool_step_over", &I::step_over, &P::step_over, U::project_unit, 39, &I::display_step_over,
     K::always},
    // The canvas preview cuts each shape at its full depth at once.
    {S::step_down, "tool_step_down", &I::step_down, &P::step_down, U::project_unit, {41, kPreviewKey},
     &I::display_step_down, K::with_step_down},
    {S::plunge_rate, "tool_plunge_rate", &I::plunge_rate, &P::plunge_rate, U::project_unit, 38,
     &I::display_plunge_rate, K::always},
    // Revolutions per minute.
    {S::spindle_speed, "tool_spindle_speed", &I::spindle_speed, &P::spindle_speed, U::keep, 37, nullptr, K::always},
    {S::clearance_step_over, "tool_clearance_step_over", &I::clearance_step_over, monostate{}, U::project_unit, 40,
     &I::display_clearance_step_over},
    {S::included_angle_deg, "tool_included_angle_deg", &I::included_angle_deg, monostate{}, U::keep, 34,
     &I::display_included_angle_deg},
    // The angle a V-bit without its own falls back to.
    {S::display_included_angle_deg, "tool_display_included_angle_deg", &I::display_included_angle_deg, monostate{},
     U::keep, 35},
    {S::tool_type, "tool_type", &I::tool_type, monostate{}, U::keep, 33},
    {S::is_imperial, "tool_is_imperial", &I::is_imperial, monostate{}, U::inch_flag, 0},
    {S::display_diameter, "tool_display_diameter", &I::display_diameter, monostate{}, U::keep, 0},
    {S::display_feed_rate, "tool_display_feed_rate", &I::display_feed_rate, monostate{}, U::keep, 0},
    {S::display_step_over, "tool_display_step_over", &I::display_step_over, monostate{}, U::keep, 0},
    {S::display_clearance_step_over, "tool_display_clearance_step_over", &I::display_clearance_step_over, monostate{},
     U::keep, 0},
    {S::display_step_down, "tool_display_step_down", &I::display_step_down, monostate{}, U::keep, 0},
    {S::display_plunge_rate, "tool_display_plunge_rate", &I::display_plunge_rate, monostate{}, U::keep, 0},
    {S::display_tip_diameter, "tool_display_tip_diameter", &I::display_tip_diameter, monostate{}, U::keep, 0},
    {S::display_is_imperial, "tool_display_is_imperial", &I::display_is_imperial, monostate{}, U::keep, 0},
    {S::manufacturer, "tool_manufacturer", &I::manufacturer, &P::manufacturer, U::keep, 0},
    {S::tool_number, "tool_number", &I::tool_number, &P::tool_number, U::keep, 0},
    {S::is_group, "tool_is_group", &I::is_group, &P::is_group, U::keep, 0},
}};

}  // namespace tool_rows

using IS = ps::InlaySettings;

constexpr std::array<InlaySettingRow, 5> kInlayRows{{
    {"pocket_depth", &IS::pocket_depth, UnitRule::project_unit},
    {"glue_gap", &IS::glue_gap, UnitRule::project_unit},
    {"proud", &IS::proud, UnitRule::project_unit},
    {"boundary_margin", &IS::boundary_margin, UnitRule::project_unit},
    {"wall_clearance", &IS::wall_clearance, UnitRule::project_unit},
}};

constexpr const auto& kSettingRows = setting_rows::kRows;
constexpr const auto& kToolRows = tool_rows::kRows;

static_assert(rows_in_setting_order(kToolRows), "every ToolSetting has its row, in the enum's order");
static_assert(kToolRows.size() <= 32, "the rows of a key field are bits of a 32-bit word");

// Lengths, feeds and the values with a display copy are numbers; the inch
// flag a switch.
constexpr bool tool_rows_typed() {
  for (const ToolSettingRow& row : kToolRows) {
    const bool number = std::holds_alternative<float ToolInfo::*>(row.field);
    if ((row.unit == UnitRule::project_unit || row.display != nullptr) && !number) return false;
    if (row.unit == UnitRule::inch_flag && !std::holds_alternative<bool ToolInfo::*>(row.field)) return false;
  }
  return true;
}
static_assert(tool_rows_typed(), "the unit rules and display copies name fields of their types");

static_assert(rows_in_setting_order(kSettingRows), "every Setting has its row, in the enum's order");

// The generation key has fields 2 to 99.
constexpr std::size_t kKeyFields = 100;

constexpr std::array<std::int8_t, kKeyFields> key_field_rows() {
  std::array<std::int8_t, kKeyFields> rows{};
  for (std::int8_t& r : rows) r = -1;
  for (std::size_t i = 0; i < kSettingRows.size(); ++i) {
    const std::uint8_t n = kSettingRows[i].key_field.number;
    if (n != 0 && n < kKeyFields) rows[n] = static_cast<std::int8_t>(i);
  }
  return rows;
}
constexpr std::array<std::int8_t, kKeyFields> kKeyFieldRows = key_field_rows();

constexpr bool key_fields_unique() {
  std::size_t used = 0;
  for (const SettingRow& row : kSettingRows) used += row.key_field.number != 0 ? 1 : 0;
  std::size_t found = 0;
  for (const std::int8_t r : kKeyFieldRows) found += r >= 0 ? 1 : 0;
  return used == found;
}
static_assert(key_fields_unique(), "no two settings feed the same generation key field");

constexpr std::array<std::uint32_t, kKeyFields> tool_key_field_rows() {
  std::array<std::uint32_t, kKeyFields> rows{};
  for (std::size_t i = 0; i < kToolRows.size(); ++i) {
    const std::uint8_t n = kToolRows[i].key_field.number;
    if (n != 0 && n < kKeyFields) rows[n] |= std::uint32_t{1} << i;
  }
  return rows;
}
constexpr std::array<std::uint32_t, kKeyFields> kToolKeyFieldRows = tool_key_field_rows();

constexpr bool tool_key_fields_apart() {
  for (std::size_t n = 0; n < kKeyFields; ++n) {
    if (kToolKeyFieldRows[n] != 0 && kKeyFieldRows[n] >= 0) return false;
  }
  return kToolKeyFieldRows[0] == 0;
}
static_assert(tool_key_fields_apart(), "the tool feeds generation key fields no setting feeds");

// Whether choice `E` has a text form.
template <class E, class Forms>
struct HasTextForm;
template <class E, class... Forms>
struct HasTextForm<E, std::variant<Forms...>> : std::bool_constant<(std::is_same_v<TextForm<E>, Forms> || ...)> {};
template <class E>
constexpr bool has_text_form = HasTextForm<E, StoredText>::value;

// Whether a value of the record's type can be kept as one of the stored
// type: the same type, or a choice with its text form.
template <class Record, class Stored>
constexpr bool stored_form_fits(const StoredText& text) {
  if constexpr (std::is_same_v<Record, Stored> || std::is_same_v<std::optional<Record>, Stored>) {
    return true;
  } else if constexpr (has_text_form<Record> && std::is_same_v<Stored, std::string>) {
    return std::holds_alternative<TextForm<Record>>(text);
  } else {
    return false;
  }
}

constexpr bool stored_forms_fit() {
  for (const SettingRow& row : kSettingRows) {
    for (const StoredField& where : {row.stored, row.stored_too}) {
      const bool fits = std::visit(
          [&]<class R, class St>(R, St) {
            if constexpr (std::is_same_v<St, std::monostate>) {
              return true;
            } else {
              return stored_form_fits<member_value_t<R>, member_value_t<St>>(row.text);
            }
          },
          row.field, where);
      if (!fits) return false;
    }
  }
  return true;
}
static_assert(stored_forms_fit(), "every stored field keeps its record value as it is or as its text");

// One value into the other form: as it is, or a choice to or from its text.
template <class To, class From>
void convert(To& to, const From& from, const StoredText& text) {
  if constexpr (std::is_same_v<To, From> || std::is_same_v<To, std::optional<From>>) {
    to = from;
  } else if constexpr (std::is_same_v<std::optional<To>, From>) {
    if (from) to = *from;
  } else if constexpr (std::is_same_v<To, std::string> && has_text_form<From>) {
    to = std::string(std::get<TextForm<From>>(text).text(from));
  } else if constexpr (has_text_form<To> && std::is_same_v<From, std::string>) {
    to = std::get<TextForm<To>>(text).read(from);
  }
}

// Calls `fn(record_field, stored_field)` for the row's places in a
// `Stored` (the stored toolpath or one kind's parameters).
template <class Stored, class Fn>
void visit_places(const SettingRow& row, Fn&& fn) {
  for (const StoredField* where : {&row.stored, &row.stored_too}) {
    std::visit(
        [&]<class R, class St>(R record, St stored) {
          if constexpr (std::is_same_v<member_class_t<St>, Stored>) fn(record, stored);
        },
        row.field, *where);
  }
}

// Whether a stored field is one the file may leave out.
template <class V>
constexpr bool may_be_left_out = false;
template <class V>
constexpr bool may_be_left_out<std::optional<V>> = true;

template <class Stored>
void write_row(const SettingRow& row, const Toolpath& from, Stored& to) {
  visit_places<Stored>(row, [&](auto record, auto stored) {
    if constexpr (may_be_left_out<member_value_t<decltype(stored)>>) {
      if ((traits(kind_of(from)).stored_settings & row.kinds) == 0) return;
    }
    convert(to.*stored, from.*record, row.text);
  });
}

template <class Stored>
void read_row(const SettingRow& row, const Stored& from, Toolpath& to) {
  visit_places<Stored>(row, [&](auto record, auto stored) { convert(to.*record, from.*stored, row.text); });
}

// Calls `fn(record_field, stored_field)` where the stored tool keeps the
// row's value.
template <class Fn>
void visit_tool_place(const ToolSettingRow& row, Fn&& fn) {
  std::visit(
      [&]<class R, class St>(R record, St stored) {
        if constexpr (!std::is_same_v<St, std::monostate>) {
          if constexpr (std::is_same_v<member_value_t<R>, member_value_t<St>>) fn(record, stored);
        }
      },
      row.field, row.stored);
}

constexpr bool stored_tool_fields_fit() {
  for (const ToolSettingRow& row : kToolRows) {
    const bool fits = std::visit(
        [&]<class R, class St>(R, St) {
          if constexpr (std::is_same_v<St, std::monostate>) {
            return true;
          } else {
            return std::is_same_v<member_value_t<R>, member_value_t<St>>;
          }
        },
        row.field, row.stored);
    if (!fits) return false;
  }
  return true;
}
static_assert(stored_tool_fields_fit(), "every stored tool field keeps the value of its row's type");

}  // namespace

std::span<const SettingRow> setting_table() { return kSettingRows; }

const SettingRow& setting_row(Setting setting) { return kSettingRows[static_cast<std::size_t>(setting)]; }

const SettingRow* setting_of_key_field(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= kKeyFields || kKeyFieldRows[static_cast<std::size_t>(n)] < 0) {
    return nullptr;
  }
  return &kSettingRows[static_cast<std::size_t>(kKeyFieldRows[static_cast<std::size_t>(n)])];
}

void write_stored_settings(const Toolpath& from, ps::Toolpath& to) {
  for (const SettingRow& row : kSettingRows) write_row(row, from, to);
}

void read_stored_settings(const ps::Toolpath& from, Toolpath& to, SettingKinds kinds) {
  for (const SettingRow& row : kSettingRows) {
    if ((row.kinds & kinds) != 0) read_row(row, from, to);
  }
}

void write_params_settings(const Toolpath& from, ps::ToolpathParams& to) {
  std::visit(
      [&](auto& params) {
        for (const SettingRow& row : kSettingRows) write_row(row, from, params);
      },
      static_cast<ps::ToolpathParams::variant&>(to));
}

void read_params_settings(const ps::ToolpathParams& from, Toolpath& to) {
  std::visit(
      [&](const auto& params) {
        for (const SettingRow& row : kSettingRows) read_row(row, params, to);
      },
      from.base());
}

std::span<const ToolSettingRow> tool_setting_table() { return kToolRows; }

const ToolSettingRow& tool_setting_row(ToolSetting setting) { return kToolRows[static_cast<std::size_t>(setting)]; }

std::uint32_t tool_rows_of_key_field(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= kKeyFields) return 0;
  return kToolKeyFieldRows[static_cast<std::size_t>(n)];
}

void write_tool_settings(const ToolInfo& from, ps::ToolInfo& to) {
  for (const ToolSettingRow& row : kToolRows) {
    visit_tool_place(row, [&](auto record, auto stored) { to.*stored = from.*record; });
  }
}

void read_tool_settings(const ps::ToolInfo& from, ToolInfo& to) {
  for (const ToolSettingRow& row : kToolRows) {
    visit_tool_place(row, [&](auto record, auto stored) { to.*record = from.*stored; });
  }
}

void set_tool_display(ToolInfo& tool, float factor) {
  for (const ToolSettingRow& row : kToolRows) {
    if (row.display == nullptr) continue;
    const float value = tool.*std::get<float ToolInfo::*>(row.field);
    tool.*row.display = row.unit == UnitRule::project_unit ? value * factor : value;
  }
}

void scale_tool_settings(ToolInfo& tool, bool now_imperial, float factor) {
  for (const ToolSettingRow& row : kToolRows) {
    if (row.unit == UnitRule::project_unit) tool.*std::get<float ToolInfo::*>(row.field) *= factor;
    if (row.unit == UnitRule::inch_flag) tool.*std::get<bool ToolInfo::*>(row.field) = now_imperial;
  }
}

std::span<const InlaySettingRow> inlay_setting_table() { return kInlayRows; }

void scale_inlay_settings(ps::InlaySettings& settings, float factor) {
  for (const InlaySettingRow& row : kInlayRows) {
    if (row.unit == UnitRule::project_unit) settings.*row.field *= factor;
  }
}

void scale_setting_lengths(Toolpath& toolpath, float factor) {
  for (const SettingRow& row : kSettingRows) {
    if (row.unit != UnitRule::project_unit) continue;
    if (const auto* field = std::get_if<float Toolpath::*>(&row.field)) toolpath.*(*field) *= factor;
    if (const auto* group = std::get_if<ps::FlutingSettings Toolpath::*>(&row.field)) {
      (toolpath.*(*group)).ramp_length *= factor;
    }
  }
}

}  // namespace app::toolpath_model
