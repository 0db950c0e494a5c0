#include "app/model/toolpath_panel/panel_body_layout.hpp"

#include <algorithm>
#include <cmath>

namespace app::toolpath_panel {

namespace {
constexpr std::string_view kViewportBottom = "right_panel_scroll_viewport_bottom_y_v1";
}  // namespace

float footer_height(const UiMemory& memory, Id panel) {
  return read_temp<float>(memory, panel, Temp::footer_height, kFirstFooterHeight);
}

void keep_footer_height(UiMemory& memory, Id panel, float measured) {
  if (std::isfinite(measured) && measured > 0.0f) set_temp<float>(memory, panel, Temp::footer_height, measured);
}

float column_bottom(const UiMemory& memory, float panel_bottom, float screen_bottom) {
  if (const auto kept = memory.get<float>(Id(kViewportBottom)); kept && std::isfinite(*kept)) return *kept;
  const float nearer = std::min(panel_bottom, screen_bottom);
  return std::isfinite(nearer) ? nearer : panel_bottom;
}

float scroll_body_height(float bottom, float top, float footer) {
  return std::max(std::max(bottom - top, 1.0f) - footer - kFooterGap, kMinBodyHeight);
}

std::vector<std::string_view> settings_group_order(const KindFlags& kind, bool laser_toolpath) {
  if (laser_toolpath || kind.laser) return {"Selection", "Laser", "Vector Selection"};
  const bool end_mill_inlay = kind.inlay && kind.pocket;
  const bool vbit_inlay = kind.inlay && !kind.pocket;
  const bool vcarve = kind.vcarve && !kind.inlay;
  const bool drill = kind.drill;
  const bool fluting = kind.fluting;
  const bool pocket = kind.pocket && !kind.inlay && !drill && !fluting;
  const bool profile = !kind.inlay && !vcarve && !drill && !fluting && !pocket;
  std::vector<std::string_view> order{"Selection"};
  if (profile) order.push_back("Profile Type");
  if (pocket || end_mill_inlay) order.push_back("Pocket Strategy");
  if (profile || pocket || end_mill_inlay || vcarve || vbit_inlay) order.push_back("Milling Direction");
  order.push_back("Tool Settings");
  if (vbit_inlay) order.push_back("Raster Angle");
  if (vcarve) order.push_back("Carve depth");
  if (kind.inlay) order.push_back("Inlay");
  if (profile || pocket || drill || fluting) order.push_back("Depth Settings");
  if (profile || pocket || end_mill_inlay || vcarve || vbit_inlay) order.push_back("Entry");
  if (fluting) order.push_back("Fluting");
  if (profile) order.push_back("Bridges / Tabs");
  if (drill) order.push_back("Peck Drilling");
  order.push_back("Home & Safe Position (Project Settings)");
  if (pocket) order.push_back("Manual selection");
  order.push_back("Vector Selection");
  return order;
}

}  // namespace app::toolpath_panel
