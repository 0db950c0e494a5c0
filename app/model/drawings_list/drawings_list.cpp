/*
 * Builds what the drawings tab lists for the vector shapes: rows, labels, group titles, section
 * heights and the new order after a drag. One pass over the shapes hands out label numbers, group
 * titles are then made from those labels, and VectorListCache keeps the result until a fingerprint
 * of its inputs changes. For a drag, the two row keys wait in a shared slot until they are taken,
 * become a new shape order, and that order becomes an index map which carries a selection over.
 * Labels and order both depend on the shapes' order in the drawing.
 */
#include "app/model/drawings_list/drawings_list.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "app/model/base/word_hasher.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/toolpath_model/toolpath_selection.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/shapes/qr_payload.hpp"

namespace app::drawings_list {

namespace d = core::drawing;

namespace {

// A text row shows this many characters of the text before "...".
constexpr std::size_t kTextLabelCharacters = 15;

// Length and cut are counted in characters and then turned into a byte offset, so a character of
// several bytes is not split. A text of 16 characters shows 15 and the dots.
std::string quoted_text_label(const std::string& text) {
  if (drawing_ops::character_count(text) <= kTextLabelCharacters) return fmt::format("Text \"{}\"", text);
  const std::size_t cut = drawing_ops::byte_offset_of_character(text, kTextLabelCharacters);
  return fmt::format("Text \"{}...\"", std::string_view(text).substr(0, cut));
}

// Holds one waiting drag as (dragged, target). The mutex guards pending, which is reached only
// through the queue and take functions.
struct ReorderSlot {
  std::mutex mutex;
  std::optional<std::pair<VectorRowKey, VectorRowKey>> pending;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive together.
ReorderSlot& vector_reorder_slot() {
  static ReorderSlot slot;
  return slot;
}

// The counter an unnamed shape of this kind takes its number from; none for
// a named shape or a kind without a number.
std::uint64_t* label_counter(const d::Shape& shape, ShapeLabelCounters& counters) {
  // A named shape uses up no number: with an unnamed, a named and another unnamed square, the
  // unnamed ones become Square 1 and Square 2.
  if (!shape.name.empty()) return nullptr;
  return std::visit(
      [&](const auto& g) -> std::uint64_t* {
        using G = std::decay_t<decltype(g)>;
        // Circles and ellipses share one counter, so a circle followed by an ellipse reads "Circle
        // 1", "Ellipse 2".
        if constexpr (std::is_same_v<G, d::Square>) return &counters.squares;
        else if constexpr (std::is_same_v<G, d::Circle> || std::is_same_v<G, d::Ellipse>) return &counters.round;
        else if constexpr (std::is_same_v<G, d::Polygon>) return &counters.polygons;
        else return nullptr;
      },
      shape.geometry);
}

// The label of a shape that took `number` from its counter.
std::string label_with_number(const d::Shape& shape, std::uint64_t number) {
  if (!shape.name.empty()) return shape.name;
  return std::visit(
      [&](const auto& g) -> std::string {
        using G = std::decay_t<decltype(g)>;
        // The number is ignored by kinds that have no counter. The last branch takes whatever kind
        // is left and reads its components, so a new geometry kind without that member stops the
        // build here until it gets its own label.
        if constexpr (std::is_same_v<G, d::Square>) return fmt::format("Square {}", number);
        else if constexpr (std::is_same_v<G, d::Circle>) return fmt::format("Circle {}", number);
        else if constexpr (std::is_same_v<G, d::Ellipse>) return fmt::format("Ellipse {}", number);
        else if constexpr (std::is_same_v<G, d::Polygon>) return fmt::format("Polygon ({}-sided) {}", g.sides, number);
        else if constexpr (std::is_same_v<G, d::Polyline>) return "Polyline";
        else if constexpr (std::is_same_v<G, d::Arc>) return "Arc";
        else if constexpr (std::is_same_v<G, d::JoinedPath>) return "Joined Path";
        else if constexpr (std::is_same_v<G, d::Text>) return quoted_text_label(g.text);
        else if constexpr (std::is_same_v<G, d::RasterImage>) return "Image (raster)";
        else if constexpr (std::is_same_v<G, d::Model3d>) return "3D model";
        else return fmt::format("Region ({} islands)", g.components.size());
      },
      shape.geometry);
}

// A text's label shows at most its first 15 characters, which lie within
// its first 60 bytes; past 64 bytes it is cut whatever follows.
constexpr std::size_t kTextBytesLabelled = 64;

// What the rows take from the shapes.
std::uint64_t shapes_fingerprint(const d::Drawing& drawing) {
  // Everything that the labels, rows and groups read from a shape has to be added here. A property
  // used in a label but missing from this hash would leave the cached list stale after it changes.
  WordHasher h;
  h.add(drawing.shapes().size());
  for (const d::Shape& shape : drawing.shapes()) {
    h.add(shape.geometry.index());
    // Adding 1 keeps group 0 apart from no group. The id is widened first, so the largest id does
    // not wrap round to 0.
    h.add(shape.vector_group_id ? std::uint64_t{*shape.vector_group_id} + 1 : 0);
    if (!shape.name.empty()) h.add_bytes(shape.name);
    if (const auto* polygon = std::get_if<d::Polygon>(&shape.geometry)) h.add(polygon->sides);
    if (const auto* region = std::get_if<d::Region>(&shape.geometry)) h.add(region->components.size());
    if (const auto* text = std::get_if<d::Text>(&shape.geometry)) {
      h.add_bytes(std::string_view(text->text).substr(0, kTextBytesLabelled));
      // Records whether bytes were left out. Edits beyond the first 64 bytes then keep the
      // fingerprint, which is right because the label does not show them.
      h.add(text->text.size() > kTextBytesLabelled ? 1 : 0);
    }
  }
  return h.state;
}

// What the rows take from the QR records: few, and not covered by the
// shapes' stamp, so looked at every frame.
std::uint64_t qr_titles_fingerprint(const d::Drawing& drawing) {
  // QR groups are titled by their codes; the entries are summed so that
  // their order in the map does not matter.
  std::uint64_t qr = 0;
  for (const auto& [id, code] : drawing.qr_code_groups) {
    WordHasher entry;
    entry.add(id);
    entry.add_bytes(core::qr_code::list_title(code));
    // The unsigned sum may wrap without harm. The id is part of each entry's hash, so two groups
    // swapping titles still changes the entries.
    qr += entry.state;
  }
  return qr;
}

}  // namespace

// Takes the next number from counters as a side effect. Labels match those of the sidebar only
// when the shapes are passed in drawing order, once each, with counters that start fresh.
std::string shape_list_label(const d::Shape& shape, ShapeLabelCounters& counters) {
  std::uint64_t* counter = label_counter(shape, counters);
  return label_with_number(shape, counter != nullptr ? ++*counter : 0);
}

VectorSidebarAux vector_sidebar_aux_from_drawing(const d::Drawing& drawing) {
  VectorSidebarAux aux;
  ShapeLabelCounters counters;
  aux.label_numbers.reserve(drawing.shapes().size());
  // The numbers must be complete before the group titles are made, because shape_row_label reads
  // them. Shapes without a number store 0, which keeps the list aligned with the shape indices.
  for (const d::Shape& shape : drawing.shapes()) {
    std::uint64_t* counter = label_counter(shape, counters);
    aux.label_numbers.push_back(counter != nullptr ? ++*counter : 0);
  }

  toolpath_model::VectorImportGroups groups = toolpath_model::vector_import_group_metadata(drawing.shapes());
  // Groups are put in order of position, with the id breaking ties, so that the first group with a
  // given title in the list stays without a suffix.
  std::vector<std::pair<std::size_t, std::uint32_t>> by_position;
  for (const auto& [id, position] : groups.positions) by_position.emplace_back(position, id);
  std::sort(by_position.begin(), by_position.end());

  std::map<std::string, std::size_t> seen;
  for (const auto& [position, id] : by_position) {
    const std::vector<std::size_t>& members = groups.members.at(id);
    std::string base = "Group";
    // A QR title goes before the label of the group's first member; plain "Group" remains when
    // neither can be had.
    if (const auto qr = drawing.qr_code_groups.find(id); qr != drawing.qr_code_groups.end()) {
      base = core::qr_code::list_title(qr->second);
    } else if (!members.empty() && members.front() < aux.label_numbers.size()) {
      base = shape_row_label(drawing, aux, members.front());
    }
    // Equal titles are counted as they appear: two groups that both start with an unnamed polyline
    // become "Polyline" and "Polyline (2)".
    const std::size_t count = ++seen[base];
    aux.group_labels[id] = count == 1 ? base : fmt::format("{} ({})", base, count);
  }
  // The member lists are moved only now, since the loop above still reads them.
  aux.group_members = std::move(groups.members);
  aux.rows = vector_rows(drawing.shapes());
  return aux;
}

std::string shape_row_label(const d::Drawing& drawing, const VectorSidebarAux& aux, std::size_t index) {
  // The second check covers an aux built when the drawing had fewer shapes. Such an index gets an
  // empty label.
  if (index >= drawing.shapes().size() || index >= aux.label_numbers.size()) return {};
  return label_with_number(drawing.shapes()[index], aux.label_numbers[index]);
}

// The shapes' hash is looked up by the drawing's stamp, while the QR titles are hashed on each
// call because the stamp does not cover them. The returned reference is to the cache's own data,
// which a later call with a changed drawing replaces.
const VectorSidebarAux& VectorListCache::of(const d::Drawing& drawing) {
  WordHasher h;
  h.add(shapes_.of(drawing.shapes_stamp(), [&] { return shapes_fingerprint(drawing); }));
  h.add(qr_titles_fingerprint(drawing));
  const std::uint64_t fingerprint = h.state;
  if (fingerprint_ != fingerprint) {
    aux_ = vector_sidebar_aux_from_drawing(drawing);
    fingerprint_ = fingerprint;
    ++builds_;
  }
  return aux_;
}

RowSpan visible_row_span(std::size_t count, float pitch, float scroll, float height) {
  // Written as a negation so that a NaN pitch is caught too. With unusable numbers all rows are
  // given, so none goes missing.
  if (!(pitch > 0.0f) || !std::isfinite(pitch) || !std::isfinite(scroll) || !std::isfinite(height)) {
    return {0, count};
  }
  const double top = std::max(0.0, static_cast<double>(scroll));
  const double bottom = top + std::max(0.0, static_cast<double>(height));
  const double rows = static_cast<double>(count);
  // A row partly in view is shown, and so is one more at each end.
  const double first = std::clamp(std::floor(top / pitch) - 1.0, 0.0, rows);
  // The end is exclusive. With 100 rows of pitch 20, scroll 50 and height 100, the view covers 50
  // to 150: first is 2 - 1 = 1 and end is 8 + 1 = 9. Clamping to first from below gives an empty
  // span, not a reversed one, when the view lies past the last row.
  const double end = std::clamp(std::ceil(bottom / pitch) + 1.0, first, rows);
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

std::vector<VectorRowKey> vector_rows(std::span<const d::Shape> shapes) {
  std::vector<VectorRowKey> rows;
  // A group gets one row, at the place of its first member. Shapes with groups none, 7, none, 7
  // give shape 0, group 7, shape 2: exchange returns the old flag, false for a new id, and sets it
  // in the same step.
  std::map<std::uint32_t, bool> listed;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (!shapes[i].vector_group_id) {
      rows.push_back(VectorRowKey::shape(i));
    } else if (!std::exchange(listed[*shapes[i].vector_group_id], true)) {
      rows.push_back(VectorRowKey::group(*shapes[i].vector_group_id));
    }
  }
  return rows;
}

std::string group_hover_text(std::size_t members) {
  return fmt::format("Group of {} shape{}", members, members == 1 ? "" : "s");
}

// --- the tab's layout ------------------------------------------------------------

float sheets_section_height(std::size_t sheet_count) {
  if (sheet_count == 0) return 71.0f;
  // At most five sheets add height: one gives 27 + 44 = 71, the same as the empty section, and
  // five or more give 179.
  return static_cast<float>(std::min<std::size_t>(sheet_count, 5)) * 27.0f + 44.0f;
}

float vectors_section_height(float m) {
  // Below 112, twice the 56 wanted for each part, the space is halved. From 112 the vectors take
  // 58 percent but leave at least 56 for the layers: 120 gives 64, and 300 gives 174.
  if (m < 112.0f) return std::max(m * 0.5f, 1.0f);
  return std::max(std::min(m * 0.58f, m - 56.0f), 56.0f);
}

DrawingsTabHeights drawings_tab_heights(float available, std::size_t sheet_count) {
  DrawingsTabHeights out;
  const float e = std::max(available, 1.0f);
  out.sheets = sheets_section_height(sheet_count);
  // The layers get what the vectors leave. With 600 available and 3 sheets, the sheets take 125, m
  // is 600 - 16 - 125 = 459, the vectors get about 266 and the layers about 193.
  const float m = std::max(e - 16.0f - out.sheets, 1.0f);
  out.vectors = vectors_section_height(m);
  out.layers = std::max(m - out.vectors, 1.0f);
  return out;
}

// --- reordering by drag and drop -----------------------------------------------

std::optional<std::vector<std::size_t>> reordered_shape_order(std::span<const d::Shape> shapes,
                                                              const VectorRowKey& dragged,
                                                              const VectorRowKey& target) {
  std::vector<VectorRowKey> rows = vector_rows(shapes);
  const auto from = std::find(rows.begin(), rows.end(), dragged);
  const auto to = std::find(rows.begin(), rows.end(), target);
  if (from == rows.end() || to == rows.end()) return std::nullopt;
  // The target's position is noted before the erase, which invalidates the iterators. Using the
  // old position places a row dragged down after its target and one dragged up before it: in A B C
  // D, A onto C gives B C A D, and D onto B gives A D B C.
  const auto to_position = to - rows.begin();
  const VectorRowKey moved = *from;
  rows.erase(from);
  rows.insert(rows.begin() + to_position, moved);

  std::vector<std::size_t> order;
  order.reserve(shapes.size());
  // Rows are turned back into shape indices, where order[k] is the old index of the shape that
  // comes to place k. A group brings all its members in their present order, so members that were
  // scattered end up side by side.
  for (const VectorRowKey& row : rows) {
    if (!row.is_group()) {
      if (row.value < shapes.size()) order.push_back(static_cast<std::size_t>(row.value));
      continue;
    }
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (shapes[i].vector_group_id && *shapes[i].vector_group_id == row.value) order.push_back(i);
    }
  }
  // An order that misses or repeats shapes so that the count is off is refused instead of being
  // returned.
  if (order.size() != shapes.size()) return std::nullopt;
  return order;
}

// Inverts the order: {2, 0, 1} means old shape 2 is now first, so the map is 0 to 1, 1 to 2 and 2
// to 0. Without an order no index has a new place, and remap_selection then returns an empty
// selection.
std::vector<std::optional<std::size_t>> old_to_new_indices(std::size_t count,
                                                           const std::optional<std::vector<std::size_t>>& order) {
  std::vector<std::optional<std::size_t>> map(count);
  if (!order) return map;
  for (std::size_t k = 0; k < order->size(); ++k) {
    if ((*order)[k] < count) map[(*order)[k]] = k;
  }
  return map;
}

std::vector<std::size_t> remap_selection(const std::vector<std::size_t>& selection,
                                         const std::vector<std::optional<std::size_t>>& map) {
  std::vector<std::size_t> out;
  out.reserve(selection.size());
  // Keeps the sequence of the selection and drops indices that are out of range or have no new
  // place.
  for (std::size_t index : selection) {
    if (index < map.size() && map[index]) out.push_back(*map[index]);
  }
  return out;
}

void queue_vector_dnd_reorder(VectorRowKey dragged, VectorRowKey target) {
  ReorderSlot& slot = vector_reorder_slot();
  std::lock_guard lock(slot.mutex);
  // A drag queued before the last one was taken replaces it; only the newest waits.
  slot.pending.emplace(dragged, target);
}

std::optional<std::pair<VectorRowKey, VectorRowKey>> take_vector_dnd_reorder() {
  ReorderSlot& slot = vector_reorder_slot();
  std::lock_guard lock(slot.mutex);
  // Reading and clearing happen under one lock, so a queued drag is handed out once.
  return std::exchange(slot.pending, std::nullopt);
}

}  // namespace app::drawings_list
