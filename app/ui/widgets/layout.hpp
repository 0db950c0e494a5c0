#pragma once
// The layout layer of the program's widgets, over Dear ImGui.
//
// A widget function takes a `Region&` and draws into it for this frame; it
// keeps nothing between frames (state that must live on goes to ImGui's
// per-window storage or to UiMemory). In short:
//
//   Region    where the next item goes: a cursor, the maximum rectangle the
//             region may fill, the clip rectangle, a direction (top-down,
//             left-to-right, right-to-left, wrapping), item spacing, an
//             enabled flag and the style (so its dark flag) in force. Items
//             are placed by `allocate(size, sense)`, which returns a
//             Response; nested regions are opened with `scope`,
//             `horizontal`, `child` and Frame::show, and the parent then
//             takes the rectangle their items used.
//   Region::root()   the region of the current ImGui window, from its
//             cursor; when the root region is destroyed ImGui's cursor moves
//             past everything it placed.
//   Response  one item's result this frame: rectangle, hovered, clicked (by
//             the primary button or by the keyboard on a focused item),
//             pressed (button held on it), dragged, changed, its hover text
//             and cursor request. `show_hover_text` / `request_cursor` on the
//             region act on a response when it is hovered.
//   Frame     the framed box: stroke inside the edge (its width adds to the
//             inner margin), inner and outer margins as four saturating
//             signed bytes, fill, corner radii, shadow. `show` lays the body
//             out first and paints the background behind it afterwards.
//   Painter   every shape goes through `region.painter()` (painter.hpp); the
//             frame loop paints into ImGui's draw lists, tests install a
//             RecordingPainter through a ScopedFrameContext.
//   Text      `text_size(text, points)` measures one line of the interface
//             font at 8 to 28 points (11.5 and 12.5 included);
//             `region.painter().text(...)` paints it.
//
// Coordinates are ImGui screen points, y growing downwards.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "app/model/theme/theme_style.hpp"

namespace app::widgets {

using theme::Color32;
using theme::Stroke;

class Painter;
class FrameContext;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  bool operator==(const Vec2&) const = default;
};

struct Rect {
  Vec2 min;
  Vec2 max;

  static Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  static Rect from_center_size(Vec2 c, Vec2 size) { return {c - size * 0.5f, c + size * 0.5f}; }
  // An "everything" rectangle: the maximum rectangle of an unbounded region.
  static Rect everything() {
    const float inf = std::numeric_limits<float>::infinity();
    return {{-inf, -inf}, {inf, inf}};
  }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return {width(), height()}; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
  Rect shrink(float d) const { return expand(-d); }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Rect united(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)}, {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  bool operator==(const Rect&) const = default;
};

// Four signed bytes in points. Arithmetic saturates at -128 and 127.
struct Margin {
  std::int8_t left = 0;
  std::int8_t right = 0;
  std::int8_t top = 0;
  std::int8_t bottom = 0;

  static std::int8_t saturate(long v) { return static_cast<std::int8_t>(std::clamp(v, -128L, 127L)); }
  // The nearest whole number of a float, clamped to a signed byte (NaN: 0).
  static std::int8_t from_float(float v) {
    if (std::isnan(v)) return 0;
    return saturate(static_cast<long>(std::clamp(std::round(v), -128.0f, 127.0f)));
  }
  static Margin same(int v) { return {saturate(v), saturate(v), saturate(v), saturate(v)}; }
  static Margin symmetric(int x, int y) { return {saturate(x), saturate(x), saturate(y), saturate(y)}; }
  // Every side minus d, saturating.
  Margin minus(int d) const {
    return {saturate(long(left) - d), saturate(long(right) - d), saturate(long(top) - d), saturate(long(bottom) - d)};
  }
  float sum_x() const { return float(left) + float(right); }
  float sum_y() const { return float(top) + float(bottom); }
  bool operator==(const Margin&) const = default;
};

// Corner radii, four unsigned bytes: north-west, north-east, south-west,
// south-east.
struct Rounding {
  std::uint8_t nw = 0, ne = 0, sw = 0, se = 0;
  // The radius truncated to a whole number and limited to 0..255 (NaN: 0).
  static std::uint8_t clamp_radius(float r) {
    if (!(r > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(r, 255.0f));
  }
  static Rounding same(float r) {
    const std::uint8_t v = clamp_radius(r);
    return {v, v, v, v};
  }
  bool operator==(const Rounding&) const = default;
};

enum class Direction : std::uint8_t { top_down, left_to_right, right_to_left, wrapping };

// What an item listens to.
enum class Sense : std::uint8_t { none, hover, click, drag, click_and_drag, focusable };

enum class CursorShape : std::uint8_t {
  none,
  arrow,
  pointing_hand,
  text,
  grab,
  resize_horizontal,
  resize_vertical,
  crosshair,
};

struct Response {
  Rect rect;
  std::uint32_t id = 0;
  bool enabled = true;
  bool hovered = false;
  bool clicked = false;  // primary button released on it, or the keyboard activated it
  bool pressed = false;  // the primary button is held down on it
  bool dragged = false;
  bool changed = false;
  bool focused = false;   // keyboard focus
  bool truncated = false;  // its text was shortened to fit
  std::string hover_text{};  // the tooltip attached this frame, if any
  CursorShape cursor = CursorShape::none;

  // Either part counts for the whole: the rectangle of both, any flag of either.
  Response united(const Response& other) const;
};

// Text of the interface font on one line, at a size of kFontSizes (others
// measure with the nearest built size, scaled). Without a built font the
// size comes from a fixed advance, so logic stays testable.
Vec2 text_size(std::string_view text, float points);
inline float text_width(std::string_view text, float points) { return text_size(text, points).x; }

// The text's first `count` characters (UTF-8 code points), never splitting
// one.
std::string_view first_characters(std::string_view text, std::size_t count);
std::size_t character_count(std::string_view text);

class Region {
 public:
  // The region of the current ImGui window from its cursor to the window's
  // content edge, top-down; on destruction ImGui's cursor moves below what
  // the region used.
  static Region root();
  // A region with explicit geometry and style, for tests and for code that
  // places regions itself.
  Region(Rect max_rect, Direction dir, const theme::Style& style, std::uint32_t id_seed = 0x51a7u);
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  Region(Region&&) noexcept;
  ~Region();

  // --- geometry ---------------------------------------------------------
  Vec2 cursor() const { return cursor_; }
  void set_cursor(Vec2 c) { cursor_ = c; }
  const Rect& max_rect() const { return max_rect_; }
  const Rect& clip_rect() const { return clip_rect_; }
  void set_clip_rect(Rect r) { clip_rect_ = r; }
  // The rectangle used so far (at least the minimum size).
  Rect min_rect() const { return min_rect_; }
  Direction direction() const { return dir_; }
  // Width (height) left from the cursor to the maximum rectangle's edge in
  // the running direction; the whole maximum width across it.
  float available_width() const;
  float available_height() const;
  Vec2 available_size() const { return {available_width(), available_height()}; }
  // The rectangle a child region would get.
  Rect available_rect() const;

  void set_max_width(float w);
  void set_min_width(float w);
  void set_width(float w) {
    set_min_width(w);
    set_max_width(w);
  }
  void set_min_height(float h);
  void set_min_size(Vec2 s) {
    set_min_width(s.x);
    set_min_height(s.y);
  }
  // Rows: items are centred vertically on a row at least this high.
  void set_row_height(float h) { row_height_ = std::max(row_height_, h); }

  Vec2 spacing() const { return spacing_; }
  void set_item_spacing(Vec2 s) { spacing_ = s; }
  void set_item_spacing_x(float x) { spacing_.x = x; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool e) { enabled_ = enabled_ && e; }
  const theme::Style& style() const { return style_; }
  theme::Style& style_mut() { return style_; }
  bool dark() const { return style_.visuals.dark_mode; }
  // Tests and clipped content: whether a rectangle can be seen.
  bool is_visible(const Rect& r) const;

  Painter& painter() const;
  FrameContext& context() const;

  // --- ids ------------------------------------------------------------
  std::uint32_t id() const { return id_; }
  // An id from text under this region (stable across frames).
  std::uint32_t make_id(std::string_view text) const;
  // The next automatic id: from this region's id and the items placed.
  std::uint32_t next_auto_id();

  // --- items ----------------------------------------------------------
  // The rectangle for an item of `size` at the cursor, placed by the
  // direction (rows centre it vertically); the cursor moves past it.
  Rect allocate_space(Vec2 size);
  // Places the item and senses it through ImGui with the given id (0: an
  // automatic id).
  Response allocate(Vec2 size, Sense sense, std::uint32_t id = 0);
  // Senses an already placed rectangle (as allocate, without moving).
  Response interact(const Rect& rect, Sense sense, std::uint32_t id = 0);
  // Takes `rect` as used: the region grows to hold it and the cursor
  // moves past it.
  void advance_past(const Rect& rect);
  void add_space(float amount);

  // Attaches a tooltip (shown when hovered) and a cursor request (applied
  // when hovered).
  void show_hover_text(Response& r, std::string text) const;
  void request_cursor(Response& r, CursorShape shape) const;

  // --- nested regions -----------------------------------------------
  // A child at the cursor, in `dir`, over the available rectangle; the
  // parent takes what it used.
  Region child(Direction dir) ;
  // As child, with an explicit maximum rectangle.
  Region child_in(Rect max_rect, Direction dir);
  // Ends a child: the parent takes its used rectangle. Destroying a child
  // without ending it does the same.
  void end_child(Region& child);

  template <class F>
  auto scope(F&& body) {
    Region c = child(dir_);
    return run_in(c, std::forward<F>(body));
  }
  // A row: left to right (right to left inside a right-to-left region),
  // the available width, at least the interact height, items centred
  // vertically.
  template <class F>
  auto horizontal(F&& body) {
    Region c = child(dir_ == Direction::right_to_left ? Direction::right_to_left : Direction::left_to_right);
    c.set_row_height(style_.spacing.interact_height);
    c.set_min_height(style_.spacing.interact_height);
    return run_in(c, std::forward<F>(body));
  }
  template <class F>
  auto horizontal_wrapped(F&& body) {
    Region c = child(Direction::wrapping);
    c.set_row_height(style_.spacing.interact_height);
    return run_in(c, std::forward<F>(body));
  }
  // A fixed-size cell at the cursor in `dir`, its items centred vertically
  // when it runs left to right.
  template <class F>
  auto cell(Vec2 size, Direction dir, F&& body) {
    const Rect r = allocate_space(size);
    Region c(r, dir, style_, make_child_id());
    c.parent_ = nullptr;
    c.enabled_ = enabled_;
    c.spacing_ = spacing_;
    c.clip_rect_ = clip_rect_;
    c.set_row_height(size.y);
    c.set_min_size(size);
    return body(c);
  }

 private:
  template <class F>
  auto run_in(Region& c, F&& body) {
    if constexpr (std::is_void_v<decltype(body(c))>) {
      body(c);
      end_child(c);
    } else {
      auto result = body(c);
      end_child(c);
      return result;
    }
  }
  std::uint32_t make_child_id();
  void grow_min_rect(const Rect& r);

  Rect max_rect_;
  Rect clip_rect_;
  Rect min_rect_;
  Vec2 cursor_;
  Vec2 start_;
  float row_height_ = 0.0f;   // rows: current line height (centring)
  float line_top_ = 0.0f;     // wrapping rows: the current line's top
  bool line_empty_ = true;    // wrapping rows: nothing yet on this line
  Direction dir_ = Direction::top_down;
  Vec2 spacing_;
  bool enabled_ = true;
  bool is_root_ = false;
  theme::Style style_;
  std::uint32_t id_ = 0;
  std::uint32_t item_counter_ = 0;
  std::uint32_t child_counter_ = 0;
  Region* parent_ = nullptr;  // a child not yet ended
  friend struct Frame;
};

// The framed box.
struct Frame {
  Margin inner_margin;
  Margin outer_margin;
  Rounding rounding;
  Stroke stroke;
  Color32 fill = theme::kTransparent;
  theme::Shadow shadow;

  // Content inset from the frame's edge: the inner margin plus the
  // stroke's width.
  float inset_left() const { return float(inner_margin.left) + stroke.width; }
  float inset_right() const { return float(inner_margin.right) + stroke.width; }
  float inset_top() const { return float(inner_margin.top) + stroke.width; }
  float inset_bottom() const { return float(inner_margin.bottom) + stroke.width; }

  // Opens the content region (same direction as the parent), runs the body,
  // then paints shadow, fill and stroke behind what the body drew and
  // places the frame in the parent. Returns the body's result and the
  // frame's rectangle (without the outer margin).
  template <class F>
  auto show(Region& parent, F&& body) const {
    Opened o = open(parent);
    if constexpr (std::is_void_v<decltype(body(o.content))>) {
      body(o.content);
      return close(parent, o);
    } else {
      auto result = body(o.content);
      const Rect r = close(parent, o);
      return std::pair{std::move(result), r};
    }
  }

  // The frame rectangle that a content rectangle gets.
  Rect outer_rect_for(const Rect& content) const;
  // Paints shadow, fill and stroke for the frame rectangle.
  void paint(Painter& painter, const Rect& frame_rect) const;

 private:
  struct Opened {
    Region content;
    std::size_t split;
  };
  Opened open(Region& parent) const;
  Rect close(Region& parent, Opened& o) const;
};

// The visuals of a widget in the state its response reports: inactive,
// hovered, active (pressed or focused); noninteractive when it senses
// nothing or is disabled. A selected selectable widget takes the active
// look with the selection colours.
theme::WidgetVisuals widget_visuals(const theme::Style& style, const Response& r, Sense sense = Sense::click);
theme::WidgetVisuals selectable_visuals(const theme::Style& style, const Response& r, bool selected);

// Every channel, alpha included, times `factor`, rounded half up and capped
// at 255.
Color32 scale_color(Color32 c, float factor);

}  // namespace app::widgets
