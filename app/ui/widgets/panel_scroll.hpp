#pragma once
// Scroll areas of the side panels: a vertical area whose thin scroll bar
// keeps its width, the right panel's return to the top when the view it
// shows changes, and an area that grows with its contents up to a height
// and scrolls beyond it.

#include <cstdint>
#include <limits>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// The scroll bar width inside the side panels' areas.
inline constexpr float kFloatingScrollbarWidth = 6.0f;

// Identity salts of the two panels' main areas.
inline constexpr std::string_view kRightPanelMainScroll = "right_panel_main_scroll";
inline constexpr std::string_view kLeftPanelMainScroll = "left_panel_main_scroll";

struct ScrollAreaOptions {
  std::string_view salt;  // the area's identity under the current window
  // The area's height: the available height when infinite; otherwise the
  // contents' height (as last measured) up to this.
  float max_height = std::numeric_limits<float>::infinity();
  float min_size = 64.0f;  // each side
  // The scroll bar's width for the area's duration (0: the style's own).
  float scrollbar_width = 0.0f;
};

namespace detail {
class ScrollBody {
 public:
  virtual void run(Region& inner) = 0;

 protected:
  ~ScrollBody() = default;
};
// Shows the area (an ImGui child window) at the region's cursor and runs
// the body in it. Returns the area's rectangle in the region.
Rect show_scroll_area(Region& ui, ui_memory::UiMemory& memory, const ScrollAreaOptions& options, ScrollBody& body);

template <class F>
class ScrollBodyOf final : public ScrollBody {
 public:
  explicit ScrollBodyOf(F& f) : f_(f) {}
  void run(Region& inner) override { f_(inner); }

 private:
  F& f_;
};
}  // namespace detail

// The identity of an area with `salt` in the current window.
std::uint32_t scroll_area_id(std::string_view salt);

template <class F>
Rect scroll_area(Region& ui, ui_memory::UiMemory& memory, const ScrollAreaOptions& options, F&& body) {
  detail::ScrollBodyOf<F> wrapped(body);
  return detail::show_scroll_area(ui, memory, options, wrapped);
}

// A side panel's main area (salt kRightPanelMainScroll or
// kLeftPanelMainScroll): vertical only, filling the available height, the
// scroll bar held at the floating width while the area is drawn and put
// back afterwards.
template <class F>
Rect with_pinned_floating_scrollbar_thumb_width(Region& ui, ui_memory::UiMemory& memory, std::string_view salt,
                                                F&& body) {
  ScrollAreaOptions options;
  options.salt = salt;
  options.scrollbar_width = kFloatingScrollbarWidth;
  return scroll_area(ui, memory, options, body);
}

// Every frame, before the right panel's area: when `view_key` differs from
// the key last seen, the area under `scroll_id` starts at the top again.
void sync_right_sidebar_main_scroll_on_view_change(ui_memory::UiMemory& memory, std::uint32_t scroll_id,
                                                   std::uint32_t view_key);

}  // namespace app::widgets
