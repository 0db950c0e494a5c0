#pragma once
// Layout jobs the panels share: content that must not widen its column
// (`contain_width`), a collapsing section whose title wraps
// (`collapsing_wrapped`), a tooltip at the pointer, and the project
// screen's right column.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/model/base/ui_memory.hpp"
#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/panel_scroll.hpp"

namespace app::widgets {

// --- contain_width ---------------------------------------------------------------

namespace detail {
// A region over the parent's available rectangle, in its direction, its
// width capped at that rectangle's when it is positive and finite.
Region contained_child(Region& parent);
// Moves the parent past what the child used, clamped to the available
// columns.
void finish_contained(Region& parent, const Rect& available, const Region& child);
}  // namespace detail

// Runs `body` in a child that cannot make the parent's column wider: the
// parent reserves the child's used height but at most the available width.
template <class F>
auto contain_width(Region& ui, F&& body) {
  const Rect available = ui.available_rect();
  Region child = detail::contained_child(ui);
  if constexpr (std::is_void_v<decltype(body(child))>) {
    body(child);
    detail::finish_contained(ui, available, child);
  } else {
    auto result = body(child);
    detail::finish_contained(ui, available, child);
    return result;
  }
}

// --- collapsing_wrapped -----------------------------------------------------------

// The indent of a collapsing section's body (and its title's left edge).
inline constexpr float kCollapsingIndent = 18.0f;

template <class R>
struct CollapsingResponse {
  Response header;
  bool open = false;
  std::optional<R> body;
};
template <>
struct CollapsingResponse<void> {
  Response header;
  bool open = false;
};

namespace detail {
// Draws the header (title wrapped at the available width less the indent
// and button padding; initially closed; its open state kept under the
// title's id) and returns it with the state after this frame's click.
std::pair<Response, bool> collapsing_header(Region& ui, std::string_view title);
Region collapsing_body(Region& ui);
}  // namespace detail

// A collapsing section whose title wraps onto as many rows as it needs.
// Sections with equal titles in one region share their open state.
template <class F>
auto collapsing_wrapped(Region& ui, std::string_view title, F&& body) {
  using R = decltype(body(std::declval<Region&>()));
  CollapsingResponse<R> out;
  std::tie(out.header, out.open) = detail::collapsing_header(ui, title);
  if (out.open) {
    Region inner = detail::collapsing_body(ui);
    if constexpr (std::is_void_v<R>) body(inner);
    else out.body = body(inner);
    ui.end_child(inner);
  }
  return out;
}

// --- tooltip at the pointer -------------------------------------------------------

namespace detail {
class TooltipBody {
 public:
  virtual void run(Region& inner) = 0;

 protected:
  ~TooltipBody() = default;
};
bool show_tooltip_window(std::string_view id, TooltipBody& body);
template <class F>
class TooltipBodyOf final : public TooltipBody {
 public:
  explicit TooltipBodyOf(F& f) : f_(f) {}
  void run(Region& inner) override { f_(inner); }

 private:
  F& f_;
};
}  // namespace detail

// Shows a tooltip beside the pointer, above everything, at most the
// style's tooltip width wide, and draws `content` in it. True when it was
// shown (always, inside a frame). When to call it is the caller's choice.
template <class F>
bool show_tooltip_at_pointer(std::string_view id, F&& content) {
  detail::TooltipBodyOf<F> wrapped(content);
  return detail::show_tooltip_window(id, wrapped);
}

// --- the right column ---------------------------------------------------------------

// The project screen's right column: inside contain_width, 5 points of
// space, a row of the full width and the interaction height holding the
// tab bar, then the contents in the right panel's scroll area, which starts
// at the top again whenever `view_key` changes.
template <class TabBar, class Contents>
void show_right_column(Region& ui, ui_memory::UiMemory& memory, std::uint32_t view_key, TabBar&& tab_bar,
                       Contents&& contents) {
  contain_width(ui, [&](Region& column) {
    column.add_space(5.0f);
    column.horizontal([&](Region& row) {
      row.set_min_width(row.available_width());
      tab_bar(row);
    });
    sync_right_sidebar_main_scroll_on_view_change(memory, scroll_area_id(kRightPanelMainScroll), view_key);
    with_pinned_floating_scrollbar_thumb_width(column, memory, kRightPanelMainScroll, contents);
  });
}

}  // namespace app::widgets
