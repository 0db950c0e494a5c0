#pragma once
// One toolpath as the project keeps it: the shapes it works on, its kind and
// cutting parameters, the last body of G-code made for it, and the laser
// image, holding-tab, pocket, inlay and vector-selection settings. A value
// whose copies share the two things that can be large, the G-code body and
// the grey images: both are immutable and held by reference count, so copying
// a toolpath, recording it in an undo step or comparing two copies never
// copies or reads them.
//
// 56 fields are stored, in the declared order, which is also the order of
// the keys in the file; three more (the raster placement at the end) live in
// memory only. Lengths are in project units.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/fill_tune_record.hpp"
#include "core/document/toolpath/image_adjust.hpp"
#include "core/document/toolpath/image_dither.hpp"
#include "core/document/toolpath/inlay.hpp"
#include "core/document/toolpath/persisted_luma_codec.hpp"
#include "core/document/toolpath/tool_info.hpp"
#include "core/document/toolpath/toolpath_params.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/json/shared_text_codec.hpp"
#include "core_types/result.hpp"

namespace core::project_store {

// "Regular": flat holding tabs.
std::string default_cnc_tab_style();
// "manual": the toolpath works on the shapes chosen one by one.
std::string default_vector_selection_mode();

// A point on the sheet, stored as the array [x, y].
using TabPoint = std::pair<float, float>;

struct Toolpath {
  // Identity, selection and body.
  std::string name;
  ToolpathParams params;
  std::vector<std::uint64_t> shape_indices;  // positions in the sheet's drawing, in cut order
  core_types::SharedText gcode;
  std::uint64_t creation_order = 0;

  // Laser image (raster).
  std::optional<std::array<float, 4>> laser_raster_world_bounds;  // min x, min y, max x, max y
  std::optional<PersistedLaserLuma> laser_raster_preview;
  std::optional<PersistedLaserLuma> laser_raster_image;
  float laser_image_gamma = 1.0f;
  bool laser_image_invert = false;
  image_dither::ImageDitherMode laser_image_dither = image_dither::ImageDitherMode::Greyscale;
  image_adjust::ImageAdjust laser_image_adjust;
  float laser_image_white_threshold = 0.12f;
  std::optional<std::string> laser_ui_operation;  // "Line", "Fill" or "Image" as the panel names it
  bool laser_raster_overscan_enabled = false;
  bool laser_raster_crosshatch = false;
  bool laser_image_fast_travel = false;
  float laser_raster_overscan_percent = 2.5f;

  // Laser holding tabs.
  bool laser_tabs_enabled = false;
  bool laser_tab_auto = true;
  float laser_tab_size = 0.5f;
  float laser_tab_power_pct = 0.0f;
  std::uint32_t laser_tab_count = 4;
  std::uint32_t laser_tab_max_count = 10;
  bool laser_tab_max_count_enabled = false;
  bool laser_tab_auto_by_spacing = false;
  float laser_tab_spacing = 50.0f;
  float laser_tab_auto_offset = 0.0f;  // fraction of the profile's length
  bool laser_tab_skip_nested_shapes = false;
  std::vector<TabPoint> laser_tabs_manual;

  // Pocket.
  bool pocket_manual_tune = false;
  bool pocket_zigzag_vertical = false;
  float pocket_zigzag_angle = 0.0f;
  bool pocket_keep_full_depth = false;
  float pocket_full_depth_overcut = 0.0f;
  std::optional<InlayToolpath> inlay;
  bool pocket_area_clear = true;
  bool pocket_emit_finishing_contour = true;
  bool pocket_emit_roughing_perimeter = false;
  float pocket_rest_from_tool_diameter = 0.0f;  // 0: no rest machining
  std::vector<geometry::fill_tune::FillManualIsland> pocket_manual_toggles;

  // CNC holding tabs.
  bool cnc_tabs_enabled = false;
  std::string cnc_tab_style = default_cnc_tab_style();
  float cnc_tab_length = 10.0f;
  float cnc_tab_thickness = 1.0f;
  bool cnc_tab_auto = true;
  std::uint32_t cnc_tab_count = 4;
  std::uint32_t cnc_tab_max_count = 10;
  bool cnc_tab_max_count_enabled = false;
  bool cnc_tab_auto_by_spacing = false;
  float cnc_tab_spacing = 50.0f;
  float cnc_tab_auto_offset = 0.0f;
  bool cnc_tab_skip_nested_shapes = false;
  std::vector<TabPoint> cnc_tabs_manual;

  // Vector selection.
  std::string vector_selection_mode = default_vector_selection_mode();  // "manual" or "layers"
  std::vector<std::uint64_t> vector_selected_layers;

  // In memory only: the placement of the raster image shape that an image
  // toolpath engraves, filled from the drawing before a body is made.
  float laser_raster_rotation = 0.0f;  // degrees
  std::uint8_t laser_raster_quarter_turns = 0;
  bool laser_raster_mirrored = false;

  bool operator==(const Toolpath&) const = default;

  // The tool of every kind but Laser (a V-carve's V-bit, not its clearance
  // tool). Asking a laser toolpath is a caller's mistake and gives the error
  // "tool() called on Laser toolpath".
  core_types::Result<ToolInfo> tool() const;
};

}  // namespace core::project_store

template <>
struct core_types::json::Record<core::project_store::Toolpath> {
  static constexpr std::string_view name = "Toolpath";
  static auto fields() {
    using namespace core::project_store;
    using T = Toolpath;
    return std::make_tuple(
        json::field("name", &T::name), json::field("params", &T::params),
        json::field("shape_indices", &T::shape_indices), json::field("gcode", &T::gcode),
        json::field("creation_order", &T::creation_order),
        json::field("laser_raster_world_bounds", &T::laser_raster_world_bounds),
        json::field("laser_raster_preview", &T::laser_raster_preview),
        json::field("laser_raster_image", &T::laser_raster_image),
        json::field("laser_image_gamma", &T::laser_image_gamma).or_default(),
        json::field("laser_image_invert", &T::laser_image_invert).or_default(),
        json::field("laser_image_dither", &T::laser_image_dither).or_default(),
        json::field("laser_image_adjust", &T::laser_image_adjust).or_default(),
        json::field("laser_image_white_threshold", &T::laser_image_white_threshold).or_default(),
        json::field("laser_ui_operation", &T::laser_ui_operation),
        json::field("laser_raster_overscan_enabled", &T::laser_raster_overscan_enabled).or_default(),
        json::field("laser_raster_crosshatch", &T::laser_raster_crosshatch).or_default(),
        json::field("laser_image_fast_travel", &T::laser_image_fast_travel).or_default(),
        json::field("laser_raster_overscan_percent", &T::laser_raster_overscan_percent).or_default(),
        json::field("laser_tabs_enabled", &T::laser_tabs_enabled).or_default(),
        json::field("laser_tab_auto", &T::laser_tab_auto).or_default(),
        json::field("laser_tab_size", &T::laser_tab_size).or_default(),
        json::field("laser_tab_power_pct", &T::laser_tab_power_pct).or_default(),
        json::field("laser_tab_count", &T::laser_tab_count).or_default(),
        json::field("laser_tab_max_count", &T::laser_tab_max_count).or_default(),
        json::field("laser_tab_max_count_enabled", &T::laser_tab_max_count_enabled).or_default(),
        json::field("laser_tab_auto_by_spacing", &T::laser_tab_auto_by_spacing).or_default(),
        json::field("laser_tab_spacing", &T::laser_tab_spacing).or_default(),
        json::field("laser_tab_auto_offset", &T::laser_tab_auto_offset).or_default(),
        json::field("laser_tab_skip_nested_shapes", &T::laser_tab_skip_nested_shapes).or_default(),
        json::field("laser_tabs_manual", &T::laser_tabs_manual).or_default(),
        json::field("pocket_manual_tune", &T::pocket_manual_tune).or_default(),
        json::field("pocket_zigzag_vertical", &T::pocket_zigzag_vertical).or_default(),
        json::field("pocket_zigzag_angle", &T::pocket_zigzag_angle).or_default(),
        json::field("pocket_keep_full_depth", &T::pocket_keep_full_depth).or_default(),
        json::field("pocket_full_depth_overcut", &T::pocket_full_depth_overcut).or_default(),
        json::field("inlay", &T::inlay).skip_if_none(),
        json::field("pocket_area_clear", &T::pocket_area_clear).or_default(),
        json::field("pocket_emit_finishing_contour", &T::pocket_emit_finishing_contour).or_default(),
        json::field("pocket_emit_roughing_perimeter", &T::pocket_emit_roughing_perimeter).or_default(),
        json::field("pocket_rest_from_tool_diameter", &T::pocket_rest_from_tool_diameter).or_default(),
        json::field("pocket_manual_toggles", &T::pocket_manual_toggles).or_default(),
        json::field("cnc_tabs_enabled", &T::cnc_tabs_enabled).or_default(),
        json::field("cnc_tab_style", &T::cnc_tab_style).or_default(),
        json::field("cnc_tab_length", &T::cnc_tab_length).or_default(),
        json::field("cnc_tab_thickness", &T::cnc_tab_thickness).or_default(),
        json::field("cnc_tab_auto", &T::cnc_tab_auto).or_default(),
        json::field("cnc_tab_count", &T::cnc_tab_count).or_default(),
        json::field("cnc_tab_max_count", &T::cnc_tab_max_count).or_default(),
        json::field("cnc_tab_max_count_enabled", &T::cnc_tab_max_count_enabled).or_default(),
        json::field("cnc_tab_auto_by_spacing", &T::cnc_tab_auto_by_spacing).or_default(),
        json::field("cnc_tab_spacing", &T::cnc_tab_spacing).or_default(),
        json::field("cnc_tab_auto_offset", &T::cnc_tab_auto_offset).or_default(),
        json::field("cnc_tab_skip_nested_shapes", &T::cnc_tab_skip_nested_shapes).or_default(),
        json::field("cnc_tabs_manual", &T::cnc_tabs_manual).or_default(),
        json::field("vector_selection_mode", &T::vector_selection_mode).or_default(),
        json::field("vector_selected_layers", &T::vector_selected_layers).or_default());
  }
};
