#pragma once
// The per-user settings record kept in "settings.json": the look of the
// interface, the CNC motion limits of the job time estimate, the laser
// parameter defaults, the material preset library, the installed laser
// machines and the machine-control choices, the tools picked most recently
// and a few bookkeeping values.
//
// Every float that goes into the record must be finite: the file has no
// form for any other value. The setters below refuse such values, so that a
// save never meets one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/toolpath/tool_info.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/result.hpp"
#include "core_types/units.hpp"

namespace core::settings {

enum class Theme : std::uint8_t { Dark, Light };

enum class SimulateArrangement : std::uint8_t { SideBySide, Stacked, Combined, ToolpathOnly, MaterialOnly };

struct SimulateLayout {
  SimulateArrangement arrangement = SimulateArrangement::SideBySide;
  float split = 0.5f;
  bool operator==(const SimulateLayout&) const = default;
};

// No stored fields: written as {} and read from any object or an empty array.
struct CameraSettings {
  bool operator==(const CameraSettings&) const = default;
};

// --- laser parameters --------------------------------------------------------

struct LaserParamMetric {
  float power_percent = 20.0f;
  std::uint32_t max_power_value = 1000;
  float cut_speed_mm_min = 6000.0f;
  float travel_speed_mm_min = 3000.0f;
  std::uint32_t passes = 1;
  float kerf_mm = 0.0f;
  bool air_assist = false;
  bool dynamic_power = true;
  float raster_line_spacing_mm = 0.1f;
  float raster_angle_deg = 0.0f;
  bool tabs_enabled = false;
  float tab_size_mm = 0.5f;
  float tab_power_pct = 0.0f;
  std::uint32_t tab_count = 4;
  std::uint32_t tab_max_count = 10;
  bool tab_max_count_enabled = false;
  bool tab_auto_by_spacing = false;
  float tab_spacing_mm = 50.0f;
  bool tab_skip_nested_shapes = false;
  bool operator==(const LaserParamMetric&) const = default;

  // The defaults of laser cutting and of laser area fills; they differ only
  // in air assist.
  static LaserParamMetric cut_defaults();
  static LaserParamMetric fill_defaults();
};

// --- material preset library -------------------------------------------------

struct MaterialThicknessPreset {
  float thickness_mm = 0.0f;
  std::string title;
  std::optional<LaserParamMetric> cut;
  std::optional<LaserParamMetric> fill;
  bool operator==(const MaterialThicknessPreset&) const = default;
};

struct MaterialEntry {
  std::string name;
  std::string description;
  std::vector<MaterialThicknessPreset> thicknesses;
  bool operator==(const MaterialEntry&) const = default;
};

struct MaterialPresetGroup {
  std::string name;
  std::string description;
  std::vector<MaterialEntry> materials;
  bool operator==(const MaterialPresetGroup&) const = default;
};

// --- laser machine profiles ----------------------------------------------------

enum class LaserControllerFamily : std::uint8_t {
  Grbl,
  LinuxCnc,
  Smoothieware,
  MarlinLaser,
  MarlinCnc,
  FluidNc,
  GrblHal,
  Custom
};
enum class LaserMachineConnectionKind : std::uint8_t { Manual, UsbSerial };
enum class LaserFeedRateDisplay : std::uint8_t { MmPerMin, MmPerSec, InchPerMin, InchPerSec };

struct SavedMachineMotion {
  float accel_x_mm_s2 = 0.0f;
  float accel_y_mm_s2 = 0.0f;
  float junction_deviation_mm = 0.0f;
  bool operator==(const SavedMachineMotion&) const = default;
};

// X offsets by feed speed that line up the two directions of a scan.
struct ScanOffsetPoint {
  float speed_mm_min = 0.0f;
  float offset_mm = 0.0f;
  bool operator==(const ScanOffsetPoint&) const = default;
};

struct ScanOffsetTable {
  std::vector<ScanOffsetPoint> points;
  bool operator==(const ScanOffsetTable&) const = default;
};

struct LaserMachineProfile {
  std::string id;
  std::string name;
  std::string brand;
  std::string model;
  std::uint32_t max_s_value = 0;
  bool default_dynamic_power = true;
  bool default_air_assist_vector = true;
  std::optional<float> max_cut_feed_mm_min;
  std::optional<float> max_travel_feed_mm_min;
  std::optional<SavedMachineMotion> motion;
  std::optional<ScanOffsetTable> scan_offset;
  LaserControllerFamily controller_family = LaserControllerFamily::Grbl;
  std::optional<std::string> post_processor_name;
  std::optional<float> work_area_width_mm;
  std::optional<float> work_area_height_mm;
  LaserFeedRateDisplay feed_rate_display = LaserFeedRateDisplay::MmPerMin;
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;
  LaserMachineConnectionKind connection_kind = LaserMachineConnectionKind::Manual;
  std::optional<bool> auto_home_on_connect;
  bool limit_switches_fitted = false;
  bool operator==(const LaserMachineProfile&) const = default;
};

// --- machine control and motion -------------------------------------------------

enum class LaserWorkOriginMode : std::uint8_t { Absolute, Current };
enum class JobBBoxAnchor : std::uint8_t {
  TopLeft,
  TopCenter,
  TopRight,
  MiddleLeft,
  Center,
  MiddleRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};

struct LaserMachineBinding {
  std::string profile_id;
  std::string fingerprint;
  bool operator==(const LaserMachineBinding&) const = default;
};

struct MachineControlSettings {
  bool auto_connect = true;
  bool auto_apply_detected_machine = true;
  bool auto_home_on_connect = true;
  std::optional<std::string> last_port;
  std::vector<LaserMachineBinding> bindings;
  std::optional<std::string> last_applied_fingerprint;
  LaserWorkOriginMode laser_work_origin_mode = LaserWorkOriginMode::Absolute;
  JobBBoxAnchor laser_job_start_anchor = JobBBoxAnchor::Center;
  std::optional<float> laser_job_start_x;
  std::optional<float> laser_job_start_y;
  std::optional<float> laser_g92_mpos_baseline_x;
  std::optional<float> laser_g92_mpos_baseline_y;
  float laser_fire_power_percent = 1.0f;
  bool operator==(const MachineControlSettings&) const = default;
};

struct CncMotionSettings {
  float max_rate_xy_mm_min = 3000.0f;
  float max_rate_z_mm_min = 1000.0f;
  float accel_xy_mm_s2 = 200.0f;
  float accel_z_mm_s2 = 50.0f;
  bool operator==(const CncMotionSettings&) const = default;
};

// --- recent tools --------------------------------------------------------------

// A tool picked from the tool library: the tool's record and its unit system,
// stored as one object (the tool's keys, then "is_imperial").
struct RecentTool {
  core::project_store::ToolInfo tool;
  bool is_imperial = false;
  bool operator==(const RecentTool&) const = default;
};

// --- the whole file --------------------------------------------------------------

struct AppSettings {
  Theme theme = Theme::Dark;
  bool follow_system_theme = false;
  bool left_toolbar_vertical_icons = false;
  bool left_toolbar_vertical_two_column = false;
  LaserParamMetric laser_cut_defaults = LaserParamMetric::cut_defaults();
  LaserParamMetric laser_fill_defaults = LaserParamMetric::fill_defaults();
  std::vector<MaterialPresetGroup> material_preset_library;
  std::vector<LaserMachineProfile> installed_laser_machines;
  std::optional<std::string> default_laser_machine_id_for_new_projects;
  MachineControlSettings machine_control;
  CncMotionSettings cnc_motion;
  CameraSettings camera;
  std::optional<std::string> last_update_check_at;
  std::vector<RecentTool> recent_tools;
  bool smoothieware_max_s_upgraded = false;
  SimulateLayout simulate_layout;
  bool operator==(const AppSettings&) const = default;

  // A default-made record holds what a file without any key reads as; the
  // settings used when there is no usable file differ from it in the left
  // toolbar (vertical) and in the Smoothieware flag (already run).
  static AppSettings defaults();

  // Puts `tool` first in the recent tools, dropping older entries of the
  // same name and unit system and keeping at most five. False when the tool
  // was already first, unchanged; the caller saves only on true.
  bool record_recent_tool(const RecentTool& tool);

  // Setters of the values that the user enters as numbers. A value that is
  // not finite is refused and the record stays as it was.
  core_types::Status set_cnc_motion(const CncMotionSettings& motion);
  core_types::Status set_simulate_split(float split);
};

inline constexpr std::size_t kMaxRecentTools = 5;

// The settings as file text: 16 keys in declaration order, two-space
// indentation, no line break at the end. Fails, naming the key, on a float
// that is not finite.
core_types::Result<std::string> settings_text(const AppSettings& settings);

// Reads the record from file text by the record rules alone (no migrations):
// as a document first (a repeated key counts with its last occurrence), then
// straight from the text.
core_types::Result<AppSettings> read_settings_text(std::string_view text);

// The text form of a theme: the JSON string "dark" or "light", exactly.
// From text, blanks, tabs and line breaks before it are skipped. Any other
// string fails naming the two names, any other value as of the wrong type,
// text that ends before a value as ended early; messages from text end with
// the position.
core_types::Result<Theme> theme_from_json_text(std::string_view text);
core_types::Result<Theme> theme_from_json_value(const core_types::json::Value& value);

}  // namespace core::settings

// --- stored forms --------------------------------------------------------------

namespace core_types::json {

template <>
struct EnumNames<core::settings::SimulateArrangement> {
  static constexpr std::array<std::string_view, 5> names{"SideBySide", "Stacked", "Combined", "ToolpathOnly",
                                                         "MaterialOnly"};
};
template <>
struct EnumNames<core::settings::LaserControllerFamily> {
  static constexpr std::array<std::string_view, 8> names{"grbl",        "linux_cnc",  "smoothieware", "marlin_laser",
                                                         "marlin_cnc",  "fluid_nc",   "grbl_hal",     "custom"};
};
template <>
struct EnumNames<core::settings::LaserMachineConnectionKind> {
  static constexpr std::array<std::string_view, 2> names{"manual", "usb_serial"};
};
template <>
struct EnumNames<core::settings::LaserFeedRateDisplay> {
  static constexpr std::array<std::string_view, 4> names{"mm_per_min", "mm_per_sec", "inch_per_min", "inch_per_sec"};
};
template <>
struct EnumNames<core::settings::LaserWorkOriginMode> {
  static constexpr std::array<std::string_view, 2> names{"absolute", "current"};
};
template <>
struct EnumNames<core::settings::JobBBoxAnchor> {
  static constexpr std::array<std::string_view, 9> names{"top_left",     "top_center",  "top_right",
                                                         "middle_left",  "center",      "middle_right",
                                                         "bottom_left",  "bottom_center", "bottom_right"};
};

// A theme is stored as "dark" or "light"; as every unit variant it also
// reads from a one-key object holding null ({"light": null}).
template <>
struct EnumNames<core::settings::Theme> {
  static constexpr std::array<std::string_view, 2> names{"dark", "light"};
};

template <>
struct Codec<core::settings::RecentTool> {
  static core::settings::RecentTool read(const Value& v, const ReadContext& cx);
  static Value write(const core::settings::RecentTool& t);
};

template <>
struct Codec<core::settings::CameraSettings> {
  static core::settings::CameraSettings read(const Value& v, const ReadContext& cx);
  static Value write(const core::settings::CameraSettings&);
};

template <>
struct Record<core::settings::SimulateLayout> {
  static constexpr std::string_view name = "SimulateLayout";
  static auto fields() {
    using T = core::settings::SimulateLayout;
    return std::make_tuple(field("arrangement", &T::arrangement).or_default(), field("split", &T::split).or_default());
  }
};

template <>
struct Record<core::settings::LaserParamMetric> {
  static constexpr std::string_view name = "LaserParamMetric";
  static auto fields() {
    using T = core::settings::LaserParamMetric;
    return std::make_tuple(
        field("power_percent", &T::power_percent), field("max_power_value", &T::max_power_value),
        field("cut_speed_mm_min", &T::cut_speed_mm_min), field("travel_speed_mm_min", &T::travel_speed_mm_min),
        field("passes", &T::passes), field("kerf_mm", &T::kerf_mm), field("air_assist", &T::air_assist),
        field("dynamic_power", &T::dynamic_power), field("raster_line_spacing_mm", &T::raster_line_spacing_mm),
        field("raster_angle_deg", &T::raster_angle_deg), field("tabs_enabled", &T::tabs_enabled).or_default(),
        field("tab_size_mm", &T::tab_size_mm).or_default(), field("tab_power_pct", &T::tab_power_pct).or_default(),
        field("tab_count", &T::tab_count).or_default(), field("tab_max_count", &T::tab_max_count).or_default(),
        field("tab_max_count_enabled", &T::tab_max_count_enabled).or_default(),
        field("tab_auto_by_spacing", &T::tab_auto_by_spacing).or_default(),
        field("tab_spacing_mm", &T::tab_spacing_mm).or_default(),
        field("tab_skip_nested_shapes", &T::tab_skip_nested_shapes).or_default());
  }
};

template <>
struct Record<core::settings::MaterialThicknessPreset> {
  static constexpr std::string_view name = "MaterialThicknessPreset";
  static auto fields() {
    using T = core::settings::MaterialThicknessPreset;
    return std::make_tuple(field("thickness_mm", &T::thickness_mm), field("title", &T::title).or_default(),
                           field("cut", &T::cut).skip_if_none(), field("fill", &T::fill).skip_if_none());
  }
};

template <>
struct Record<core::settings::MaterialEntry> {
  static constexpr std::string_view name = "MaterialEntry";
  static auto fields() {
    using T = core::settings::MaterialEntry;
    return std::make_tuple(field("name", &T::name), field("description", &T::description).or_default(),
                           field("thicknesses", &T::thicknesses));
  }
};

template <>
struct Record<core::settings::MaterialPresetGroup> {
  static constexpr std::string_view name = "MaterialPresetGroup";
  static auto fields() {
    using T = core::settings::MaterialPresetGroup;
    return std::make_tuple(field("name", &T::name).or_default(), field("description", &T::description).or_default(),
                           field("materials", &T::materials).or_default());
  }
};

template <>
struct Record<core::settings::SavedMachineMotion> {
  static constexpr std::string_view name = "SavedMachineMotion";
  static auto fields() {
    using T = core::settings::SavedMachineMotion;
    return std::make_tuple(field("accel_x_mm_s2", &T::accel_x_mm_s2), field("accel_y_mm_s2", &T::accel_y_mm_s2),
                           field("junction_deviation_mm", &T::junction_deviation_mm));
  }
};

template <>
struct Record<core::settings::ScanOffsetPoint> {
  static constexpr std::string_view name = "ScanOffsetPoint";
  static auto fields() {
    using T = core::settings::ScanOffsetPoint;
    return std::make_tuple(field("speed_mm_min", &T::speed_mm_min), field("offset_mm", &T::offset_mm));
  }
};

template <>
struct Record<core::settings::ScanOffsetTable> {
  static constexpr std::string_view name = "ScanOffsetTable";
  static auto fields() {
    using T = core::settings::ScanOffsetTable;
    return std::make_tuple(field("points", &T::points));
  }
};

template <>
struct Record<core::settings::LaserMachineProfile> {
  static constexpr std::string_view name = "LaserMachineProfile";
  static auto fields() {
    using T = core::settings::LaserMachineProfile;
    return std::make_tuple(
        field("id", &T::id), field("name", &T::name), field("brand", &T::brand).or_default(),
        field("model", &T::model).or_default(), field("max_s_value", &T::max_s_value),
        field("default_dynamic_power", &T::default_dynamic_power).or_default(),
        field("default_air_assist_vector", &T::default_air_assist_vector).or_default(),
        field("max_cut_feed_mm_min", &T::max_cut_feed_mm_min),
        field("max_travel_feed_mm_min", &T::max_travel_feed_mm_min), field("motion", &T::motion).skip_if_none(),
        field("scan_offset", &T::scan_offset).skip_if_none(),
        field("controller_family", &T::controller_family).or_default(),
        field("post_processor_name", &T::post_processor_name).skip_if_none(),
        field("work_area_width_mm", &T::work_area_width_mm).skip_if_none(),
        field("work_area_height_mm", &T::work_area_height_mm).skip_if_none(),
        field("feed_rate_display", &T::feed_rate_display).or_default(),
        field("reference_point", &T::reference_point).or_default(),
        field("connection_kind", &T::connection_kind).or_default(),
        field("auto_home_on_connect", &T::auto_home_on_connect).skip_if_none(),
        field("limit_switches_fitted", &T::limit_switches_fitted).or_default());
  }
};

template <>
struct Record<core::settings::LaserMachineBinding> {
  static constexpr std::string_view name = "LaserMachineBinding";
  static auto fields() {
    using T = core::settings::LaserMachineBinding;
    return std::make_tuple(field("profile_id", &T::profile_id), field("fingerprint", &T::fingerprint));
  }
};

template <>
struct Record<core::settings::MachineControlSettings> {
  static constexpr std::string_view name = "MachineControlSettings";
  static auto fields() {
    using T = core::settings::MachineControlSettings;
    return std::make_tuple(
        field("auto_connect", &T::auto_connect).or_default(),
        field("auto_apply_detected_machine", &T::auto_apply_detected_machine).or_default(),
        field("auto_home_on_connect", &T::auto_home_on_connect).or_default(),
        field("last_port", &T::last_port).skip_if_none(), field("bindings", &T::bindings).or_default(),
        field("last_applied_fingerprint", &T::last_applied_fingerprint).skip_if_none(),
        field("laser_work_origin_mode", &T::laser_work_origin_mode).or_default(),
        field("laser_job_start_anchor", &T::laser_job_start_anchor).or_default(),
        field("laser_job_start_x", &T::laser_job_start_x).skip_if_none(),
        field("laser_job_start_y", &T::laser_job_start_y).skip_if_none(),
        field("laser_g92_mpos_baseline_x", &T::laser_g92_mpos_baseline_x).skip_if_none(),
        field("laser_g92_mpos_baseline_y", &T::laser_g92_mpos_baseline_y).skip_if_none(),
        field("laser_fire_power_percent", &T::laser_fire_power_percent).or_default());
  }
};

template <>
struct Record<core::settings::CncMotionSettings> {
  static constexpr std::string_view name = "CncMotionSettings";
  static auto fields() {
    using T = core::settings::CncMotionSettings;
    return std::make_tuple(field("max_rate_xy_mm_min", &T::max_rate_xy_mm_min),
                           field("max_rate_z_mm_min", &T::max_rate_z_mm_min),
                           field("accel_xy_mm_s2", &T::accel_xy_mm_s2), field("accel_z_mm_s2", &T::accel_z_mm_s2));
  }
};

template <>
struct Record<core::settings::AppSettings> {
  static constexpr std::string_view name = "AppSettings";
  static auto fields() {
    using T = core::settings::AppSettings;
    return std::make_tuple(
        field("theme", &T::theme).or_default(), field("follow_system_theme", &T::follow_system_theme).or_default(),
        field("left_toolbar_vertical_icons", &T::left_toolbar_vertical_icons).or_default(),
        field("left_toolbar_vertical_two_column", &T::left_toolbar_vertical_two_column).or_default(),
        field("laser_cut_defaults", &T::laser_cut_defaults).or_default(),
        field("laser_fill_defaults", &T::laser_fill_defaults).or_default(),
        field("material_preset_library", &T::material_preset_library).or_default(),
        field("installed_laser_machines", &T::installed_laser_machines).or_default(),
        field("default_laser_machine_id_for_new_projects", &T::default_laser_machine_id_for_new_projects),
        field("machine_control", &T::machine_control).or_default(), field("cnc_motion", &T::cnc_motion).or_default(),
        field("camera", &T::camera).or_default(), field("last_update_check_at", &T::last_update_check_at),
        field("recent_tools", &T::recent_tools).or_default(),
        field("smoothieware_max_s_upgraded", &T::smoothieware_max_s_upgraded).or_default(),
        field("simulate_layout", &T::simulate_layout).or_default());
  }
};

}  // namespace core_types::json
