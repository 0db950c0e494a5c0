/*
 * Turns the toolpath store into list rows and decides for laser toolpaths whether their body is
 * drawn on the canvas. Both preview questions reduce the stored operation label to "Fill", "Image"
 * or "Line" first, and then look at stored images and at the shapes the toolpath refers to. The
 * list takes its suppressed flag from the same function the canvas question uses.
 */
#include "app/model/toolpath_model/toolpath_list.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/model/toolpath_model/toolpath_names.hpp"
#include "core/gcode/laser/qr_fill.hpp"

namespace app::toolpath_model {

namespace {

namespace d = core::drawing;

bool has_image(const Toolpath& t) { return t.laser_raster_preview.has_value() || t.laser_raster_image.has_value(); }

// A raster image, or a shape imported as part of a group.
bool engraved_apart(const Toolpath& t, const d::Drawing& drawing) {
  const auto& shapes = drawing.shapes();
  return std::any_of(t.shape_indices.begin(), t.shape_indices.end(), [&](std::uint64_t i) {
    // Shape indices can point past the end of the drawing; such an index counts as no match.
    if (i >= shapes.size()) return false;
    const d::Shape& shape = shapes[static_cast<std::size_t>(i)];
    return std::holds_alternative<d::RasterImage>(shape.geometry) || shape.vector_group_id.has_value();
  });
}

}  // namespace

bool is_laser_raster_preview_style(const Toolpath& t, const d::Drawing& drawing) {
  if (!t.is_laser()) return false;
  const std::string_view word = canonical_laser_operation_stored(t.laser_ui_operation);
  if (word == "Image" || has_image(t)) return true;
  // A fill without a stored image is a raster only when its shapes and angle qualify for the QR
  // bitmap.
  if (word == "Fill") return core::laser::qr_fill::qr_fill_uses_bitmap_raster(drawing, t.shape_indices, t.laser_raster_angle);
  return false;
}

bool suppresses_gfx_toolpath_preview(const Toolpath& t, const d::Drawing& drawing) {
  if (!t.is_laser()) return false;
  const std::string_view word = canonical_laser_operation_stored(t.laser_ui_operation);
  // Fill is settled before the shapes are looked at, so a plain fill over an imported group keeps
  // its body while a line there loses it.
  if (word == "Fill") return is_laser_raster_preview_style(t, drawing);
  if (word == "Image" || has_image(t)) return true;
  return engraved_apart(t, drawing);
}

std::vector<ToolpathListEntry> toolpath_list_entries(const ToolpathMap& store, const d::Drawing& drawing) {
  std::vector<ToolpathListEntry> entries;
  entries.reserve(store.size());
  for (const auto& [name, t] : store) {
    ToolpathListEntry entry;
    entry.name = name;
    // The machining test is needed because a fluting toolpath also carries a profile type but must
    // show no side.
    const bool profile = t.machining == Machining::mill && t.profile_type != ProfileType::Pocket;
    entry.label = profile ? fmt::format("{} ({})", t.name, core::gcode::tool_compensation::to_str(t.profile_type)) : t.name;
    entry.creation_order = t.creation_order;
    entry.is_laser = t.is_laser();
    entry.preview_suppressed = suppresses_gfx_toolpath_preview(t, drawing);
    entry.is_image = kind_of(t) == ToolpathKind::laser_image;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace app::toolpath_model
