/*
 * Places items in a region by moving a cursor, turns their rectangles into ImGui items and reports
 * the user's input back as a Response. allocate reserves space and then interacts with it.
 * advance_past moves the cursor and grows the used rectangle, and items, child regions and frames
 * all report their size through it. A child goes back to its parent through end_child, called by
 * hand or by its destructor, while a Frame measures its content first and paints itself behind it
 * afterwards.
 */
#include "app/ui/widgets/layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace {

// Checked before item calls, which need both a running frame and a current window to go to.
bool imgui_window_active() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->CurrentWindow != nullptr && g->WithinFrameScope;
}

ImRect im_rect(const Rect& r) { return ImRect(r.min.x, r.min.y, r.max.x, r.max.y); }

bool finite(float v) { return std::isfinite(v); }

}  // namespace

// The flags are joined by "or" and the rectangles merged. The id stays this response's own, and
// its hover text and cursor win over the other's unless they are unset.
Response Response::united(const Response& o) const {
  Response out = *this;
  out.rect = rect.united(o.rect);
  out.enabled = enabled || o.enabled;
  out.hovered = hovered || o.hovered;
  out.clicked = clicked || o.clicked;
  out.pressed = pressed || o.pressed;
  out.dragged = dragged || o.dragged;
  out.changed = changed || o.changed;
  out.focused = focused || o.focused;
  out.truncated = truncated || o.truncated;
  if (out.hover_text.empty()) out.hover_text = o.hover_text;
  if (out.cursor == CursorShape::none) out.cursor = o.cursor;
  return out;
}

// Measures without wrapping. With no font, four characters at 13 points come out 26 wide and 13
// high.
Vec2 text_size(std::string_view text, float points) {
  ImFont* font = ImGui::GetCurrentContext() != nullptr ? theme::interface_font(points) : nullptr;
  if (font == nullptr) {
    // No font built: a fixed advance, half the size per character.
    return {0.5f * points * float(character_count(text)), points};
  }
  const ImVec2 s = font->CalcTextSizeA(points, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "é" takes two
// bytes and counts once.
std::size_t character_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Cuts just before the lead byte of the first character that is too many, so no character is
// split: two characters of "añb" are its first 3 bytes. A shorter text comes back whole, and the
// result is a view into the caller's text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

// Alpha is scaled along with the colour channels. Adding 0.5 before the floor rounds to nearest:
// 101 at a factor of 0.5 gives 51, while 200 at a factor of 2 is held at 255.
Color32 scale_color(Color32 c, float factor) {
  auto ch = [factor](std::uint8_t v) {
    const float s = std::floor(float(v) * factor + 0.5f);
    return static_cast<std::uint8_t>(std::clamp(s, 0.0f, 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// The order of the tests decides: a disabled item never looks pressed, and a pressed one does not
// fall back to the hovered look although the pointer is on it.
theme::WidgetVisuals widget_visuals(const theme::Style& style, const Response& r, Sense sense) {
  const theme::Visuals& v = style.visuals;
  if (sense == Sense::none || sense == Sense::hover || !r.enabled) return v.noninteractive;
  if (r.pressed || r.focused) return v.active;
  if (r.hovered) return v.hovered;
  return v.inactive;
}

theme::WidgetVisuals selectable_visuals(const theme::Style& style, const Response& r, bool selected) {
  theme::WidgetVisuals w = widget_visuals(style, r);
  // Selection replaces whatever look the input gave, even that of a disabled item.
  if (selected) {
    w = style.visuals.active;
    w.weak_bg_fill = style.visuals.selection_fill;
    w.bg_fill = style.visuals.selection_fill;
    w.fg_stroke = style.visuals.selection_stroke;
  }
  return w;
}

// --- Region ------------------------------------------------------------------------

Region::Region(Rect max_rect, Direction dir, const theme::Style& style, std::uint32_t id_seed)
    : max_rect_(max_rect),
      clip_rect_(Rect::everything()),
      dir_(dir),
      spacing_{style.spacing.item_x, style.spacing.item_y},
      style_(style),
      id_(id_seed) {
  // Rows running leftwards start at the top right corner, the other directions at the top left.
  // The used rectangle begins empty at that point, so a region without items reports no size.
  start_ = dir == Direction::right_to_left ? Vec2{max_rect.max.x, max_rect.min.y} : max_rect.min;
  cursor_ = start_;
  line_top_ = start_.y;
  min_rect_ = {start_, start_};
}

// Open children point to their parent by address, so a region must not be moved while one of them
// is still attached.
Region::Region(Region&& o) noexcept
    : max_rect_(o.max_rect_),
      clip_rect_(o.clip_rect_),
      min_rect_(o.min_rect_),
      cursor_(o.cursor_),
      start_(o.start_),
      row_height_(o.row_height_),
      line_top_(o.line_top_),
      line_empty_(o.line_empty_),
      dir_(o.dir_),
      spacing_(o.spacing_),
      enabled_(o.enabled_),
      is_root_(o.is_root_),
      style_(o.style_),
      id_(o.id_),
      item_counter_(o.item_counter_),
      child_counter_(o.child_counter_),
      parent_(o.parent_) {
  // The emptied region is destroyed as well; still attached, it would advance the parent or the
  // ImGui window a second time.
  o.parent_ = nullptr;
  o.is_root_ = false;
}

// A child that was not ended by hand is ended here, so its parent must still be alive. A root
// instead hands its used size to ImGui as a Dummy, so that plain ImGui items after it start below.
Region::~Region() {
  if (parent_ != nullptr) parent_->end_child(*this);
  if (is_root_ && imgui_window_active()) {
    const Rect used = min_rect_;
    if (used.width() > 0.0f || used.height() > 0.0f) {
      ImGui::SetCursorScreenPos(ImVec2(used.min.x, used.min.y));
      ImGui::Dummy(ImVec2(std::max(used.width(), 0.0f), std::max(used.height(), 0.0f)));
    }
  }
}

Region Region::root() {
  const ImVec2 c = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Several roots in one window get distinct ids by their order in the frame.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID frame_key = ImGui::GetID("##widgets_root_frame");
  const ImGuiID count_key = ImGui::GetID("##widgets_root_count");
  // The count restarts when the stored frame number is an old one. The first root of every frame
  // thus hashes 0 again, and roots keep their ids from frame to frame as long as their order
  // holds.
  if (storage->GetInt(frame_key, -1) != ImGui::GetFrameCount()) {
    storage->SetInt(frame_key, ImGui::GetFrameCount());
    storage->SetInt(count_key, 0);
  }
  const int n = storage->GetInt(count_key, 0);
  storage->SetInt(count_key, n + 1);
  const ImGuiID seed = ImHashData(&n, sizeof n, ImGui::GetID("##widgets_root"));

  Region r(Rect{{c.x, c.y}, {c.x + std::max(avail.x, 0.0f), c.y + std::max(avail.y, 0.0f)}}, Direction::top_down,
           theme::current_style(), seed);
  r.clip_rect_ = {{window->ClipRect.Min.x, window->ClipRect.Min.y}, {window->ClipRect.Max.x, window->ClipRect.Max.y}};
  r.is_root_ = true;
  return r;
}

// A column offers its full width wherever the cursor stands, a row only what is left of it. The
// result turns negative once a row has run past its bounds.
float Region::available_width() const {
  if (dir_ == Direction::right_to_left) return cursor_.x - max_rect_.min.x;
  if (dir_ == Direction::top_down) return max_rect_.max.x - max_rect_.min.x;
  return max_rect_.max.x - cursor_.x;
}

float Region::available_height() const { return max_rect_.max.y - cursor_.y; }

Rect Region::available_rect() const {
  switch (dir_) {
    case Direction::top_down: return {{max_rect_.min.x, cursor_.y}, max_rect_.max};
    case Direction::right_to_left: return {{max_rect_.min.x, cursor_.y}, {cursor_.x, max_rect_.max.y}};
    default: return {cursor_, max_rect_.max};
  }
}

void Region::set_max_width(float w) {
  // A NaN would spread from the bounds into every width computed later.
  if (std::isnan(w)) return;
  if (dir_ == Direction::right_to_left) max_rect_.min.x = max_rect_.max.x - w;
  else max_rect_.max.x = max_rect_.min.x + w;
}

// Widens the used rectangle and leaves the cursor alone; rows running leftwards grow to the left,
// away from their fixed right edge. The negated comparison turns NaN away too.
void Region::set_min_width(float w) {
  if (!(w > 0.0f) || !finite(w)) return;
  if (dir_ == Direction::right_to_left) min_rect_.min.x = std::min(min_rect_.min.x, min_rect_.max.x - w);
  else min_rect_.max.x = std::max(min_rect_.max.x, min_rect_.min.x + w);
}

void Region::set_min_height(float h) {
  if (!(h > 0.0f) || !finite(h)) return;
  min_rect_.max.y = std::max(min_rect_.max.y, min_rect_.min.y + h);
}

// Rectangles that merely touch the clip edge count as visible.
bool Region::is_visible(const Rect& r) const {
  return r.max.x >= clip_rect_.min.x && r.min.x <= clip_rect_.max.x && r.max.y >= clip_rect_.min.y &&
         r.min.y <= clip_rect_.max.y;
}

Painter& Region::painter() const { return frame_context().painter(); }
FrameContext& Region::context() const { return frame_context(); }

std::uint32_t Region::make_id(std::string_view text) const { return ImHashStr(text.data(), text.size(), id_); }

// The id depends on how many were drawn before it, so an item keeps its own across frames only
// while the same items come before it.
std::uint32_t Region::next_auto_id() {
  const std::uint32_t n = item_counter_++;
  return ImHashData(&n, sizeof n, id_ ^ 0x9e3779b9u);
}

// Counted apart from the items and mixed with another constant, so the first child and the first
// item do not hash the same input.
std::uint32_t Region::make_child_id() {
  const std::uint32_t n = child_counter_++;
  return ImHashData(&n, sizeof n, id_ ^ 0x7f4a7c15u);
}

void Region::grow_min_rect(const Rect& r) { min_rect_ = min_rect_.united(r); }

Rect Region::allocate_space(Vec2 size) {
  size.x = std::max(size.x, 0.0f);
  size.y = std::max(size.y, 0.0f);
  Rect r;
  switch (dir_) {
    case Direction::top_down:
      r = Rect::from_min_size(cursor_, size);
      break;
    case Direction::left_to_right:
      // The row grows to its tallest item and each item is centred in the height reached so far:
      // an item 10 high in a row of 18 lies 4 points down. Items placed earlier do not move when a
      // later one makes the row taller.
      row_height_ = std::max(row_height_, size.y);
      r = Rect::from_min_size({cursor_.x, cursor_.y + (row_height_ - size.y) * 0.5f}, size);
      break;
    case Direction::right_to_left:
      row_height_ = std::max(row_height_, size.y);
      r = Rect::from_min_size({cursor_.x - size.x, cursor_.y + (row_height_ - size.y) * 0.5f}, size);
      break;
    case Direction::wrapping:
      // An item too wide for the line wraps only when something already stands there, so it leaves
      // no blank line above itself. The new line starts below the whole used rectangle and so
      // clears the tallest item of the last one.
      if (!line_empty_ && cursor_.x + size.x > max_rect_.max.x) {
        cursor_ = {max_rect_.min.x, min_rect_.max.y + spacing_.y};
        row_height_ = style_.spacing.interact_height;
      }
      row_height_ = std::max(row_height_, size.y);
      r = Rect::from_min_size({cursor_.x, cursor_.y + (row_height_ - size.y) * 0.5f}, size);
      line_empty_ = false;
      break;
  }
  advance_past(r);
  return r;
}

// The rectangle may have been placed by other means, such as a child, a frame or an ImGui widget.
// The max and min below keep the cursor from moving back when it lies behind.
void Region::advance_past(const Rect& r) {
  grow_min_rect(r);
  switch (dir_) {
    case Direction::top_down:
      cursor_.y = std::max(cursor_.y, r.max.y + spacing_.y);
      break;
    case Direction::left_to_right:
    case Direction::wrapping:
      cursor_.x = std::max(cursor_.x, r.max.x + spacing_.x);
      row_height_ = std::max(row_height_, r.max.y - cursor_.y);
      line_empty_ = false;
      // The used rectangle takes in the full height of the row, not just that of a small centred
      // item, so whatever follows the row starts below it.
      min_rect_.max.y = std::max(min_rect_.max.y, cursor_.y + row_height_);
      break;
    case Direction::right_to_left:
      cursor_.x = std::min(cursor_.x, r.min.x - spacing_.x);
      row_height_ = std::max(row_height_, r.max.y - cursor_.y);
      min_rect_.max.y = std::max(min_rect_.max.y, cursor_.y + row_height_);
      break;
  }
}

void Region::add_space(float amount) {
  if (!(amount > 0.0f)) return;
  switch (dir_) {
    case Direction::top_down:
      cursor_.y += amount;
      // The cursor already stands one gap past the last item, so the gap is taken off again. With
      // the used bottom at 20, a gap of 3 and the cursor at 23, adding 10 moves the cursor to 33
      // and the bottom to 30. In rows the space counts as used only once an item follows it.
      grow_min_rect({min_rect_.min, {min_rect_.max.x, std::max(min_rect_.max.y, cursor_.y - spacing_.y)}});
      break;
    case Direction::right_to_left:
      cursor_.x -= amount;
      break;
    default:
      cursor_.x += amount;
      break;
  }
}

Response Region::interact(const Rect& rect, Sense sense, std::uint32_t id) {
  // The id is drawn ahead of the early returns, so later items keep theirs whether or not this one
  // is clipped or takes no input.
  if (id == 0) id = next_auto_id();
  Response r;
  r.rect = rect;
  r.id = id;
  r.enabled = enabled_;
  if (!imgui_window_active() || sense == Sense::none) return r;
  const ImRect bb = im_rect(rect);
  // ImGui 1.86 drops an active id that no call keeps alive, which would end
  // a drag in its second frame.
  if (ImGui::GetActiveID() == id) ImGui::KeepAliveID(id);
  // ItemAdd refuses a clipped item; its response then carries the rectangle and id but no input.
  if (!ImGui::ItemAdd(bb, id)) return r;
  // A disabled item still reports hovering, so it can show its hover text, but never a click,
  // press or focus.
  if (!enabled_ || sense == Sense::hover) {
    r.hovered = ImGui::ItemHoverable(bb, id);
    return r;
  }
  bool hovered = false;
  bool held = false;
  r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, 0);
  r.hovered = hovered;
  r.pressed = held;
  // ImGui counts a drag only once the pointer has moved past its threshold, so a still press sets
  // pressed and not dragged.
  r.dragged = held && (sense == Sense::drag || sense == Sense::click_and_drag) && ImGui::IsMouseDragging(0);
  if (sense == Sense::drag) r.clicked = false;
  // Keyboard focus: ImGui also puts its navigation on a window's first
  // item without showing it; that does not count until the keyboard is used.
  r.focused = ImGui::IsItemFocused() && !GImGui->NavDisableHighlight;
  return r;
}

Response Region::allocate(Vec2 size, Sense sense, std::uint32_t id) { return interact(allocate_space(size), sense, id); }

// The text is shown before it is moved away, and it stays in the response even without hovering,
// where united can pick it up.
void Region::show_hover_text(Response& r, std::string text) const {
  if (r.hovered && !text.empty()) context().show_tooltip(text);
  r.hover_text = std::move(text);
}

void Region::request_cursor(Response& r, CursorShape shape) const {
  r.cursor = shape;
  if (r.hovered) context().request_cursor(shape);
}

// The child takes over clipping, enabled state and spacing as they are now; later changes to the
// parent do not reach it. The parent's cursor stays put until the child ends.
Region Region::child_in(Rect max_rect, Direction dir) {
  Region c(max_rect, dir, style_, make_child_id());
  c.clip_rect_ = clip_rect_;
  c.enabled_ = enabled_;
  c.spacing_ = spacing_;
  c.parent_ = this;
  return c;
}

Region Region::child(Direction dir) { return child_in(available_rect(), dir); }

void Region::end_child(Region& c) {
  // Ending a child twice, by hand and then in its destructor, advances the parent once, because
  // the first call clears the link.
  if (c.parent_ != this) return;
  c.parent_ = nullptr;
  advance_past(c.min_rect_);
}

// --- Frame -------------------------------------------------------------------------

Rect Frame::outer_rect_for(const Rect& content) const {
  return {{content.min.x - inset_left(), content.min.y - inset_top()},
          {content.max.x + inset_right(), content.max.y + inset_bottom()}};
}

void Frame::paint(Painter& painter, const Rect& r) const {
  if (shadow.color.a > 0) {
    // No blurred shadows in the toolkit: a few translucent rounded
    // rectangles, each larger and fainter than the one before.
    constexpr int kSteps = 4;
    const Rect base = Rect{{r.min.x + shadow.offset_x, r.min.y + shadow.offset_y},
                           {r.max.x + shadow.offset_x, r.max.y + shadow.offset_y}}
                          .expand(shadow.spread);
    // The largest rectangle is painted first, and the overlaps add up towards the middle. A blur
    // of 16 grows them by 8, 6, 4 and 2 points, each with a quarter of the shadow's alpha.
    for (int i = kSteps; i >= 1; --i) {
      const float grow = shadow.blur * 0.5f * float(i) / kSteps;
      Color32 c = shadow.color;
      c.a = static_cast<std::uint8_t>(std::lround(float(shadow.color.a) / kSteps));
      const Rounding round = Rounding::same(float(rounding.nw) + grow);
      painter.rect_filled(base.expand(grow), c, round);
    }
  }
  painter.rect_filled(r, fill, rounding);
  // A stroke is centred on its path, so shrinking by half its width keeps it inside the frame.
  if (stroke.width > 0.0f) painter.rect_stroke(r.shrink(stroke.width * 0.5f), stroke.color, rounding, stroke.width);
}

// The split begins before any content is painted, because the background's size is known only in
// close, which must be called with the same parent. The content's bounds are the parent's free
// space less margins and insets.
Frame::Opened Frame::open(Region& parent) const {
  const std::size_t split = parent.painter().begin_split();
  const Rect avail = parent.available_rect();
  const Rect content_max{{avail.min.x + float(outer_margin.left) + inset_left(), avail.min.y + float(outer_margin.top) + inset_top()},
                         {avail.max.x - float(outer_margin.right) - inset_right(),
                          avail.max.y - float(outer_margin.bottom) - inset_bottom()}};
  // Inside a wrapping row the frame holds one row that does not wrap.
  const Direction dir = parent.direction() == Direction::wrapping ? Direction::left_to_right : parent.direction();
  Region content = parent.child_in(content_max, dir);
  content.parent_ = nullptr;  // the frame places itself in the parent
  if (dir != Direction::top_down) content.set_row_height(parent.style().spacing.interact_height);
  return {std::move(content), split};
}

Rect Frame::close(Region& parent, Opened& o) const {
  const Rect frame_rect = outer_rect_for(o.content.min_rect());
  Painter& painter = parent.painter();
  painter.begin_behind(o.split);
  paint(painter, frame_rect);
  painter.end_split(o.split);
  // The outer margin counts in the parent's layout only; the returned rectangle is the painted one
  // without it.
  parent.advance_past({{frame_rect.min.x - float(outer_margin.left), frame_rect.min.y - float(outer_margin.top)},
                       {frame_rect.max.x + float(outer_margin.right), frame_rect.max.y + float(outer_margin.bottom)}});
  return frame_rect;
}

}  // namespace app::widgets
