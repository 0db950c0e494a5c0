#pragma once
// What the toolpath list shows of each toolpath, and whether the canvas
// draws a laser toolpath's body or a raster backdrop in its place.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/drawing/drawing.hpp"

namespace app::toolpath_model {

// Whether a laser toolpath shows as a raster: an image operation, one with
// a stored grey image, or a fill made as a QR-code bitmap. False for other
// kinds.
bool is_laser_raster_preview_style(const Toolpath& toolpath, const core::drawing::Drawing& drawing);

// Whether the canvas draws no body preview for the toolpath: raster laser
// operations, and line cuts over a raster image or over shapes imported as
// a group.
bool suppresses_gfx_toolpath_preview(const Toolpath& toolpath, const core::drawing::Drawing& drawing);

struct ToolpathListEntry {
  std::string name;   // the store key
  std::string label;  // shown; a profile adds its side: "Name (Outside)"
  std::uint64_t creation_order = 0;
  bool is_laser = false;
  bool preview_suppressed = false;
  bool is_image = false;

  bool operator==(const ToolpathListEntry&) const = default;
};

// One entry for each toolpath of the store, in its order.
std::vector<ToolpathListEntry> toolpath_list_entries(const ToolpathMap& store, const core::drawing::Drawing& drawing);

}  // namespace app::toolpath_model
