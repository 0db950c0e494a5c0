/*
 * Turns the corners of the item ImGui drew last into a position and size, but only while test
 * state is recorded.
 */
#include "app/ui/widgets/item_notes.hpp"

#include <imgui.h>

#include "app/model/shell/test_state.hpp"

namespace app::widgets {

void note_last_item(const char* name) {
  if (!test_state::recording()) return;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  test_state::note_control(name, {min.x, min.y, max.x - min.x, max.y - min.y});
}

}  // namespace app::widgets
