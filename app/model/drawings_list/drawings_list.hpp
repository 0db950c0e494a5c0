#pragma once
// The list model of the design tab's Drawings view: which rows the vector
// list shows (one per vector group, at its lowest member, and one per
// ungrouped shape), what each row is called, how the tab's height is shared
// between the vector list, the layers and the sheets, and how a dragged row
// rearranges the drawing's shape order. Rebuilt from the drawing every
// frame from a cache that follows the drawing; nothing here draws.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/stamped_digest.hpp"
#include "core/shapes/shape.hpp"

namespace core::drawing {
class Drawing;
}

namespace app::drawings_list {

// One row of the vector list: an ungrouped shape by its index, or a vector
// group by its id. Also what a dragged row carries.
struct VectorRowKey {
  enum class Kind : std::uint8_t { Shape, Group };
  Kind kind = Kind::Shape;
  std::uint64_t value = 0;

  static VectorRowKey shape(std::size_t index) { return {Kind::Shape, static_cast<std::uint64_t>(index)}; }
  static VectorRowKey group(std::uint32_t id) { return {Kind::Group, id}; }
  bool is_group() const { return kind == Kind::Group; }
  auto operator<=>(const VectorRowKey&) const = default;
};

// The running numbers of unnamed shapes in one listing: squares; circles
// and ellipses together; polygons.
struct ShapeLabelCounters {
  std::uint64_t squares = 0;
  std::uint64_t round = 0;
  std::uint64_t polygons = 0;
};

// The label of a shape's row: its name, else a label by kind; an unnamed
// square, circle, ellipse or polygon takes the next number of its counter.
std::string shape_list_label(const core::drawing::Shape& shape, ShapeLabelCounters& counters);

// What the vector list is drawn from this frame. Shape labels are not
// kept: a row's label is made when the row is drawn (`shape_row_label`),
// from the number its shape takes.
struct VectorSidebarAux {
  std::vector<std::uint64_t> label_numbers;                         // one per shape; 0 takes none
  std::map<std::uint32_t, std::vector<std::size_t>> group_members;  // ascending member indices
  std::map<std::uint32_t, std::string> group_labels;
  std::vector<VectorRowKey> rows;  // as vector_rows gives them
  bool operator==(const VectorSidebarAux&) const = default;
};

VectorSidebarAux vector_sidebar_aux_from_drawing(const core::drawing::Drawing& drawing);

// The label of shape `index`'s row, as shape_list_label gives it in a
// listing of the whole drawing; empty for an index beyond the shapes.
std::string shape_row_label(const core::drawing::Drawing& drawing, const VectorSidebarAux& aux, std::size_t index);

// The list's rows and groups kept between frames: made again only when
// something a row shows or is made of changed (a shape's kind, name,
// polygon sides, the start of its text, its group, the shape count, or the
// title of a QR code's group). The shapes are looked at only when the
// drawing's shapes stamp moved, and then without building any text.
class VectorListCache {
 public:
  const VectorSidebarAux& of(const core::drawing::Drawing& drawing);
  // How many times the list was made, for tests.
  std::uint64_t builds() const { return builds_; }

 private:
  std::optional<std::uint64_t> fingerprint_;
  StampedDigest shapes_;
  VectorSidebarAux aux_;
  std::uint64_t builds_ = 0;
};

// The rows a list shows when its rows stand `pitch` apart, its view is
// `height` high and scrolled down by `scroll`: from `first` up to, not
// including, `end`. Without a usable pitch every row is shown.
struct RowSpan {
  std::size_t first = 0;
  std::size_t end = 0;
  bool operator==(const RowSpan&) const = default;
};
RowSpan visible_row_span(std::size_t count, float pitch, float scroll, float height);

// The rows in list order: a shape's group at its lowest member, an
// ungrouped shape at its index.
std::vector<VectorRowKey> vector_rows(std::span<const core::drawing::Shape> shapes);

// "Group of 3 shapes", "Group of 1 shape".
std::string group_hover_text(std::size_t members);

// --- the tab's layout ------------------------------------------------------------

struct DrawingsTabHeights {
  float vectors = 1.0f;
  float layers = 1.0f;
  float sheets = 71.0f;
};
// Shares `available` (the tab's height) between the three sections, with 16
// points of gaps between them.
DrawingsTabHeights drawings_tab_heights(float available, std::size_t sheet_count);
// The sheets section alone: 71 without stored sheets, else 27 a sheet (five
// at most) and 44.
float sheets_section_height(std::size_t sheet_count);
// The Vectors section's share of the space `m` left for the upper two.
float vectors_section_height(float m);

// --- reordering by drag and drop -----------------------------------------------

// The drawing's new shape order when the `dragged` row is taken out and put
// where `target` stood (a row dragged down lands after the target, one
// dragged up before it): entry k is the old index of the shape that goes
// to position k; a group keeps its members together in their old order.
// None when either key is not a row of the list or the order would not
// hold every shape.
std::optional<std::vector<std::size_t>> reordered_shape_order(std::span<const core::drawing::Shape> shapes,
                                                              const VectorRowKey& dragged,
                                                              const VectorRowKey& target);

// For each old index, its new one; an index not placed has none.
std::vector<std::optional<std::size_t>> old_to_new_indices(std::size_t count,
                                                           const std::optional<std::vector<std::size_t>>& order);

// The list selection carried through a reorder: each entry's new index,
// entries without one dropped.
std::vector<std::size_t> remap_selection(const std::vector<std::size_t>& selection,
                                         const std::vector<std::optional<std::size_t>>& map);

// The one pending drop of the vector list, kept for the whole process and
// guarded by a lock; a newer drop replaces one not yet applied.
void queue_vector_dnd_reorder(VectorRowKey dragged, VectorRowKey target);
std::optional<std::pair<VectorRowKey, VectorRowKey>> take_vector_dnd_reorder();

}  // namespace app::drawings_list
