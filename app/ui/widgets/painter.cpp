/*
 * Provides two painters with the same calls: one draws into the current ImGui window, the other
 * records shapes in paint order and can pass each call on to a next painter. A split allows a
 * background to be painted after its contents and still lie beneath them: begin_split, paint the
 * contents, begin_behind, paint the background, end_split. The frame context collects the cursor
 * request and tooltips of a frame. Widgets reach it through one program-wide pointer, which
 * ScopedFrameContext swaps for the length of a scope.
 */
#include "app/ui/widgets/painter.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/theme/theme.hpp"

namespace app::widgets {
namespace {

ImU32 u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }
ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }

// ImGui rounds with one radius and a corner mask: the largest radius on the
// corners that have one.
float radius_and_flags(Rounding r, ImDrawFlags& flags) {
  flags = 0;
  if (r.nw) flags |= ImDrawFlags_RoundCornersTopLeft;
  if (r.ne) flags |= ImDrawFlags_RoundCornersTopRight;
  if (r.sw) flags |= ImDrawFlags_RoundCornersBottomLeft;
  if (r.se) flags |= ImDrawFlags_RoundCornersBottomRight;
  // ImGui takes zero corner flags to mean all corners, so square corners have to be asked for
  // explicitly.
  if (flags == 0) flags = ImDrawFlags_RoundCornersNone;
  // With 8 at the top left and 4 at the bottom right, both of those corners are drawn with 8 and
  // the other two stay square.
  return float(std::max({r.nw, r.ne, r.sw, r.se}));
}

// Returns a reference to the pointer itself so that a scope can replace it. The default painter
// and context are built on the first call and last until the program ends. There is one pointer
// for the whole program, not one per thread.
FrameContext*& installed_context() {
  static ImGuiPainter painter;
  static FrameContext program_context(painter);
  static FrameContext* current = &program_context;
  return current;
}

}  // namespace

// --- ImGuiPainter ---------------------------------------------------------------

struct ImGuiPainter::Split {
  ImDrawListSplitter splitter;
  ImDrawList* list = nullptr;
};

// Constructor and destructor are defined here, after Split is complete, because destroying the
// stored unique_ptrs needs the full type.
ImGuiPainter::ImGuiPainter() = default;
ImGuiPainter::~ImGuiPainter() = default;

void ImGuiPainter::rect_filled(const Rect& r, Color32 fill, Rounding rounding) {
  if (fill.a == 0) return;
  ImDrawFlags flags;
  const float radius = radius_and_flags(rounding, flags);
  ImGui::GetWindowDrawList()->AddRectFilled(im(r.min), im(r.max), u32(fill), radius, flags);
}

void ImGuiPainter::rect_stroke(const Rect& r, Color32 color, Rounding rounding, float width) {
  // Written as a negated comparison so that a NaN width is skipped as well.
  if (color.a == 0 || !(width > 0.0f)) return;
  ImDrawFlags flags;
  const float radius = radius_and_flags(rounding, flags);
  ImGui::GetWindowDrawList()->AddRect(im(r.min), im(r.max), u32(color), radius, flags, width);
}

void ImGuiPainter::circle_filled(Vec2 center, float radius, Color32 fill) {
  ImGui::GetWindowDrawList()->AddCircleFilled(im(center), radius, u32(fill));
}

void ImGuiPainter::circle_stroke(Vec2 center, float radius, Color32 color, float width) {
  // Zero segments lets ImGui choose the number from the radius.
  ImGui::GetWindowDrawList()->AddCircle(im(center), radius, u32(color), 0, width);
}

void ImGuiPainter::line(Vec2 a, Vec2 b, Color32 color, float width) {
  ImGui::GetWindowDrawList()->AddLine(im(a), im(b), u32(color), width);
}

void ImGuiPainter::polyline(std::span<const Vec2> points, Color32 color, float width, bool closed) {
  std::vector<ImVec2> pts(points.size());
  std::transform(points.begin(), points.end(), pts.begin(), im);
  ImGui::GetWindowDrawList()->AddPolyline(pts.data(), int(pts.size()), u32(color), closed ? ImDrawFlags_Closed : 0,
                                          width);
}

// ImGui fills the outline as a fan of triangles, so the points must go round a convex shape in
// order.
void ImGuiPainter::convex_filled(std::span<const Vec2> points, Color32 fill) {
  std::vector<ImVec2> pts(points.size());
  std::transform(points.begin(), points.end(), pts.begin(), im);
  ImGui::GetWindowDrawList()->AddConvexPolyFilled(pts.data(), int(pts.size()), u32(fill));
}

void ImGuiPainter::mesh(std::span<const ColoredVertex> vertices, std::span<const std::uint32_t> indices) {
  if (vertices.empty() || indices.empty()) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The white texel of the font texture leaves the vertex colours unchanged, so the mesh shows
  // them as they are.
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  // The reserved counts must match the writes below exactly, as the write calls do not make room
  // themselves.
  list->PrimReserve(int(indices.size()), int(vertices.size()));
  // PrimReserve may have started a new vertex offset for a large mesh.
  const auto first = static_cast<std::uint32_t>(list->_VtxCurrentIdx);
  for (const ColoredVertex& v : vertices) list->PrimWriteVtx(im(v.pos), uv, u32(v.color));
  // The caller's indices count from the mesh's own first vertex: with first at 100, index 2
  // becomes 102. The base is taken before the vertices are written because writing them advances
  // ImGui's counter.
  for (std::uint32_t i : indices) list->PrimWriteIdx(static_cast<ImDrawIdx>(first + i));
}

void ImGuiPainter::text(Vec2 pos, float points, Color32 color, std::string_view text) {
  if (text.empty()) return;
  ImFont* font = theme::interface_font(points);
  // Falls back to ImGui's current font when the theme has none for this size.
  if (font == nullptr) font = ImGui::GetFont();
  // Both ends are passed because a string_view need not end in a null character.
  ImGui::GetWindowDrawList()->AddText(font, points, im(pos), u32(color), text.data(), text.data() + text.size());
}

// Channel 0 lies behind and channel 1 in front. Painting starts in front, so contents can come
// first. The returned index names the split until it is ended.
std::size_t ImGuiPainter::begin_split() {
  auto split = std::make_unique<Split>();
  split->list = ImGui::GetWindowDrawList();
  split->splitter.Split(split->list, 2);
  split->splitter.SetCurrentChannel(split->list, 1);
  splits_.push_back(std::move(split));
  return splits_.size() - 1;
}

void ImGuiPainter::begin_behind(std::size_t split) {
  if (split >= splits_.size()) return;
  splits_[split]->splitter.SetCurrentChannel(splits_[split]->list, 0);
}

void ImGuiPainter::end_split(std::size_t split) {
  // Splits end innermost first; any left open inside are joined too.
  while (splits_.size() > split) {
    Split& s = *splits_.back();
    s.splitter.Merge(s.list);
    splits_.pop_back();
  }
}

// --- RecordingPainter -----------------------------------------------------------

void RecordingPainter::add(Shape s) {
  if (!splits_.empty() && splits_.back().behind) {
    Split& split = splits_.back();
    shapes_.insert(shapes_.begin() + static_cast<std::ptrdiff_t>(split.insert_at), std::move(s));
    ++split.insert_at;
  } else {
    shapes_.push_back(std::move(s));
  }
}

namespace {
Shape shape(Shape::Kind kind, Rect rect, Color32 color) {
  Shape s;
  s.kind = kind;
  s.rect = rect;
  s.color = color;
  return s;
}
}  // namespace

void RecordingPainter::rect_filled(const Rect& r, Color32 fill, Rounding rounding) {
  Shape s = shape(Shape::Kind::rect_filled, r, fill);
  s.rounding = rounding;
  add(std::move(s));
  if (next_) next_->rect_filled(r, fill, rounding);
}

void RecordingPainter::rect_stroke(const Rect& r, Color32 color, Rounding rounding, float width) {
  Shape s = shape(Shape::Kind::rect_stroke, r, color);
  s.rounding = rounding;
  s.width = width;
  add(std::move(s));
  if (next_) next_->rect_stroke(r, color, rounding, width);
}

void RecordingPainter::circle_filled(Vec2 center, float radius, Color32 fill) {
  // Circles are recorded by their bounding square, so radius 5 gives a rectangle of 10 by 10.
  add(shape(Shape::Kind::circle_filled, Rect::from_center_size(center, {2 * radius, 2 * radius}), fill));
  if (next_) next_->circle_filled(center, radius, fill);
}

void RecordingPainter::circle_stroke(Vec2 center, float radius, Color32 color, float width) {
  Shape s = shape(Shape::Kind::circle_stroke, Rect::from_center_size(center, {2 * radius, 2 * radius}), color);
  s.width = width;
  add(std::move(s));
  if (next_) next_->circle_stroke(center, radius, color, width);
}

void RecordingPainter::line(Vec2 a, Vec2 b, Color32 color, float width) {
  // The two end points are stored as the rectangle's corners; they are not sorted into a smallest
  // and largest corner here.
  Shape s = shape(Shape::Kind::line, {a, b}, color);
  s.width = width;
  add(std::move(s));
  if (next_) next_->line(a, b, color, width);
}

void RecordingPainter::polyline(std::span<const Vec2> points, Color32 color, float width, bool closed) {
  Shape s = shape(Shape::Kind::polyline, {}, color);
  s.width = width;
  s.closed = closed;
  s.path.assign(points.begin(), points.end());
  add(std::move(s));
  if (next_) next_->polyline(points, color, width, closed);
}

void RecordingPainter::convex_filled(std::span<const Vec2> points, Color32 fill) {
  Shape s = shape(Shape::Kind::convex, {}, fill);
  s.path.assign(points.begin(), points.end());
  add(std::move(s));
  if (next_) next_->convex_filled(points, fill);
}

void RecordingPainter::mesh(std::span<const ColoredVertex> vertices, std::span<const std::uint32_t> indices) {
  // The colours are kept per vertex, so the shape's own colour stays at its default.
  Shape s = shape(Shape::Kind::mesh, {}, {});
  for (const ColoredVertex& v : vertices) {
    s.path.push_back(v.pos);
    s.colors.push_back(v.color);
  }
  s.indices.assign(indices.begin(), indices.end());
  add(std::move(s));
  if (next_) next_->mesh(vertices, indices);
}

void RecordingPainter::text(Vec2 pos, float points, Color32 color, std::string_view text) {
  // The rectangle is the measured extent of the text. Empty text is recorded too, although
  // ImGuiPainter draws nothing for it.
  Shape s = shape(Shape::Kind::text, Rect::from_min_size(pos, text_size(text, points)), color);
  s.points = points;
  s.text = std::string(text);
  add(std::move(s));
  if (next_) next_->text(pos, points, color, text);
}

std::size_t RecordingPainter::begin_split() {
  // Remembers how many shapes exist now; a background painted later is inserted at that position.
  splits_.push_back({shapes_.size(), false});
  // The next painter's index is not kept. Later calls pass this painter's index on, so both must
  // have the same splits open.
  if (next_) next_->begin_split();
  return splits_.size() - 1;
}

void RecordingPainter::begin_behind(std::size_t split) {
  if (split < splits_.size()) splits_[split].behind = true;
  if (next_) next_->begin_behind(split);
}

void RecordingPainter::end_split(std::size_t split) {
  // Also drops splits still open inside this one. Shapes were put in their final place as they
  // were added, so nothing is left to merge.
  if (split < splits_.size()) splits_.resize(split);
  if (next_) next_->end_split(split);
}

std::vector<Shape> RecordingPainter::of_kind(Shape::Kind kind) const {
  std::vector<Shape> out;
  for (const Shape& s : shapes_) {
    if (s.kind == kind) out.push_back(s);
  }
  return out;
}

std::vector<std::string> RecordingPainter::texts() const {
  std::vector<std::string> out;
  for (const Shape& s : shapes_) {
    if (s.kind == Shape::Kind::text) out.push_back(s.text);
  }
  return out;
}

// --- FrameContext ------------------------------------------------------------------

void FrameContext::show_tooltip(std::string_view text) {
  // The text is noted even without an ImGui context, so it can be read back when nothing is drawn.
  tooltips_.emplace_back(text);
  if (ImGui::GetCurrentContext() != nullptr) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(theme::current_style().spacing.tooltip_width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

// Clears what a frame has collected, so that old requests and tooltips do not carry over into the
// next.
void FrameContext::reset() {
  cursor_ = CursorShape::none;
  tooltips_.clear();
}

FrameContext& frame_context() { return *installed_context(); }

// Saves the installed context before replacing it, so scopes can nest but must end in reverse
// order. Just a pointer is installed, so the context has to outlive the scope.
ScopedFrameContext::ScopedFrameContext(FrameContext& context) : previous_(installed_context()) {
  installed_context() = &context;
}

ScopedFrameContext::~ScopedFrameContext() { installed_context() = previous_; }

}  // namespace app::widgets
