/*
 * Works out the heights in the panel's column from numbers kept in UiMemory: a footer measured in
 * one frame is read back in the next and taken off the space between the column's top and bottom.
 */
#include "app/model/toolpath_panel/panel_body_layout.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/slots/app_slots.hpp"
#include "app/model/toolpath_panel/cnc_section.hpp"

namespace app::toolpath_panel {

float footer_height(const UiMemory& memory, Id panel) {
  return read_temp<float>(memory, panel, Temp::footer_height, kFirstFooterHeight);
}

void keep_footer_height(UiMemory& memory, Id panel, float measured) {
  if (std::isfinite(measured) && measured > 0.0f) set_temp<float>(memory, panel, Temp::footer_height, measured);
}

float column_bottom(const UiMemory& memory, float panel_bottom, float screen_bottom) {
  if (const auto kept = memory.get(slots::right_panel_viewport_bottom); kept && std::isfinite(*kept)) return *kept;
  const float nearer = std::min(panel_bottom, screen_bottom);
  return std::isfinite(nearer) ? nearer : panel_bottom;
}

// With bottom 700, top 100 and footer 64 the body gets 600 - 64 - 8 = 528.
float scroll_body_height(float bottom, float top, float footer) {
  return std::max(std::max(bottom - top, 1.0f) - footer - kFooterGap, kMinBodyHeight);
}

}  // namespace app::toolpath_panel
