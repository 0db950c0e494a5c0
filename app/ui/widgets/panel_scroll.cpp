/*
 * Draws a scrolling child window inside a region and carries two things from frame to frame: the
 * contents' height, in ImGui's state storage, and a pending return to the top, in UiMemory. The
 * area's id is the key to both. A caller of the sync function therefore has to pass the id that
 * the area itself will compute, under the same window and id stack.
 */
#include "app/ui/widgets/panel_scroll.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/model/slots/app_slots.hpp"
#include "app/model/widgets/container_rules.hpp"

namespace app::widgets {

std::uint32_t scroll_area_id(std::string_view salt) {
  // The end pointer is passed because a string_view need not be null-terminated.
  return ImGui::GetID(salt.data(), salt.data() + salt.size());
}

void sync_right_sidebar_main_scroll_on_view_change(ui_memory::UiMemory& memory, std::uint32_t scroll_id,
                                                   std::uint32_t view_key) {
  if (container_rules::right_sidebar_view_changed(memory, view_key)) {
    memory.set(slots::scroll_area_reset.at(scroll_id), true);
  }
}

namespace detail {

Rect show_scroll_area(Region& ui, ui_memory::UiMemory& memory, const ScrollAreaOptions& options, ScrollBody& body) {
  const ImGuiID id = scroll_area_id(options.salt);
  // Fetched before BeginChild, while the outer window is current; the child has a storage of its
  // own.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID height_key = ImHashStr("##content_height", 0, id);

  const float width = std::max(ui.available_width(), options.min_size);
  float height = ui.available_height();
  // Height follows the contents one frame late. With a limit of 300 and contents 500 high, the
  // first frame shows 64 (nothing stored, raised to the minimum), the next 300.
  if (std::isfinite(options.max_height)) height = std::min(storage->GetFloat(height_key, 0.0f), options.max_height);
  if (!std::isfinite(height)) height = options.min_size;
  height = std::max(height, options.min_size);
  if (std::isfinite(options.max_height)) height = std::min(height, std::max(options.max_height, options.min_size));

  const Rect area = ui.allocate_space({width, height});
  const bool thin_bar = options.scrollbar_width > 0.0f;
  if (thin_bar) ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, options.scrollbar_width);
  // Applies to the next window begun, so it has to precede BeginChild.
  if (memory.take(slots::scroll_area_reset.at(id))) ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));

  ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y));
  ImGui::BeginChild(id, ImVec2(area.width(), area.height()), false, ImGuiWindowFlags_NoBackground);
  float content_height = 0.0f;
  {
    Region inner = Region::root();
    inner.set_enabled(ui.enabled());
    body.run(inner);
    content_height = inner.min_rect().height();
  }
  // ImGui requires EndChild whatever BeginChild returned.
  ImGui::EndChild();
  if (thin_bar) ImGui::PopStyleVar();
  storage->SetFloat(height_key, content_height);
  return area;
}

}  // namespace detail
}  // namespace app::widgets
