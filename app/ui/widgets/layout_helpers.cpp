/*
 * Builds the pieces the layout templates call around a caller's body: a child region whose used
 * size is cut to the column, a collapsing header with its indented body region, and an auto-sized
 * ImGui window at the pointer. A contained child is opened, filled by the body, then handed to the
 * finishing step, which moves the parent. A section's header is laid out first, and its body
 * region is opened below it only when the header reports open. Open flags live in the current
 * ImGui window's storage, so outside a running frame sections start closed.
 */
#include "app/ui/widgets/layout_helpers.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::widgets {

namespace rules = container_rules;

namespace {

bool imgui_frame_running() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->WithinFrameScope;
}

// The open states of collapsing sections live in the window's storage,
// as the toolkit keeps its own.
bool stored_open(std::uint32_t id) {
  // The frame test comes first because GetCurrentWindowRead dereferences the ImGui context.
  if (!imgui_frame_running() || ImGui::GetCurrentWindowRead() == nullptr) return false;
  return ImGui::GetStateStorage()->GetBool(id, false);
}

// Outside a frame the write is dropped, so a toggle then lasts only for the call that made it.
void store_open(std::uint32_t id, bool open) {
  if (!imgui_frame_running() || ImGui::GetCurrentWindowRead() == nullptr) return;
  ImGui::GetStateStorage()->SetBool(id, open);
}

}  // namespace

namespace detail {

// --- contain_width ---------------------------------------------------------------

Region contained_child(Region& parent) {
  const Rect available = parent.available_rect();
  // Built directly instead of through `child`, so it has no link to the parent and its full used
  // rectangle is not taken over; only finish_contained passes a size back.
  Region child(available, parent.direction() == Direction::wrapping ? Direction::left_to_right : parent.direction(),
               parent.style(), parent.make_id("contain_width"));
  child.set_clip_rect(parent.clip_rect());
  child.set_enabled(parent.enabled());
  child.set_item_spacing(parent.spacing());
  const float w = available.width();
  // An unbounded parent gives an infinite width, which must not become a cap.
  if (std::isfinite(w) && w > 0.0f) child.set_max_width(w);
  return child;
}

void finish_contained(Region& parent, const Rect& available, const Region& child) {
  const Rect used = child.min_rect();
  const rules::Box box = rules::contained_box({available.min.x, available.min.y, available.max.x, available.max.y},
                                              {used.min.x, used.min.y, used.max.x, used.max.y});
  parent.advance_past({{box.min_x, box.min_y}, {box.max_x, box.max_y}});
}

// --- collapsing_wrapped -----------------------------------------------------------

std::pair<Response, bool> collapsing_header(Region& ui, std::string_view title) {
  const theme::Style& style = ui.style();
  const float points = style.text.button;
  const float padding_x = style.spacing.button_padding_x;
  const float padding_y = style.spacing.button_padding_y;
  const float wrap = rules::wrapped_title_width(ui.available_width(), kCollapsingIndent, padding_x);
  const std::vector<std::string_view> lines = wrap_lines(title, points, wrap);
  const float row_height = text_size("", points).y;
  // Counts at least one row, so an empty title keeps its height. With rows of 16 and padding of 4,
  // two lines need 32 + 8 = 40 points.
  const float text_height = row_height * float(std::max<std::size_t>(lines.size(), 1));
  const float height = std::max(style.spacing.interact_height, text_height + 2.0f * padding_y);
  float width = ui.available_width();
  if (!std::isfinite(width) || width < 1.0f) width = kCollapsingIndent + wrap + padding_x;

  const std::uint32_t id = ui.make_id(title);
  Response r = ui.allocate({width, height}, Sense::click, id);
  // Read before the click is applied, so the flipped value is returned and the body appears or
  // goes in the same frame.
  bool open = stored_open(id);
  if (r.clicked) {
    open = !open;
    store_open(id, open);
  }
  // Only painting depends on visibility; space and the open state are already settled above.
  if (ui.is_visible(r.rect)) {
    Painter& painter = ui.painter();
    const theme::WidgetVisuals visuals = widget_visuals(style, r);
    if (r.hovered || r.pressed) painter.rect_filled(r.rect, visuals.weak_bg_fill, Rounding::same(visuals.corner_radius));
    // The arrow: right when closed, down when open, centred on the first row.
    const float cx = r.rect.min.x + kCollapsingIndent * 0.5f;
    const float cy = r.rect.min.y + padding_y + row_height * 0.5f;
    const float s = 4.0f;
    // Both triangles run clockwise on screen, the winding ImGui's convex fill expects.
    const Vec2 closed[] = {{cx - s * 0.5f, cy - s}, {cx + s, cy}, {cx - s * 0.5f, cy + s}};
    const Vec2 opened[] = {{cx - s, cy - s * 0.5f}, {cx + s, cy - s * 0.5f}, {cx, cy + s}};
    painter.convex_filled(open ? std::span<const Vec2>(opened) : std::span<const Vec2>(closed), visuals.fg_stroke.color);
    Vec2 at{r.rect.min.x + kCollapsingIndent, r.rect.min.y + padding_y};
    for (std::string_view line : lines) {
      painter.text(at, points, style.visuals.text, line);
      at.y += row_height;
    }
  }
  ui.request_cursor(r, CursorShape::pointing_hand);
  return {r, open};
}

// Call after the header, whose allocation has moved the cursor. Only the left edge moves: columns
// 10 to 210 become 28 to 210.
Region collapsing_body(Region& ui) {
  const Rect available = ui.available_rect();
  return ui.child_in({{available.min.x + kCollapsingIndent, available.min.y}, available.max}, Direction::top_down);
}

// --- tooltip at the pointer -------------------------------------------------------

bool show_tooltip_window(std::string_view id, TooltipBody& body) {
  if (!imgui_frame_running()) return false;
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  ImGui::SetNextWindowPos(ImVec2(pointer.x + 16.0f, pointer.y + 16.0f));
  const std::string name = "##tooltip_at_pointer_" + std::string(id);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  // End must follow whatever Begin returns, so the result is not tested.
  ImGui::Begin(name.c_str(), nullptr, kFlags);
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const theme::Style& style = theme::current_style();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float inf = std::numeric_limits<float>::infinity();
  Region inner(Rect{{at.x, at.y}, {at.x + style.spacing.tooltip_width, inf}}, Direction::top_down, style,
               ImGui::GetID("##tooltip_region"));
  body.run(inner);
  const Rect used = inner.min_rect();
  // Reports the region's used size to ImGui as one item, from which the auto-resizing window takes
  // its size.
  ImGui::Dummy(ImVec2(std::max(used.width(), 0.0f), std::max(used.height(), 0.0f)));
  ImGui::End();
  return true;
}

}  // namespace detail

}  // namespace app::widgets
