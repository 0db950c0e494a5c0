/*
 * Exercises the row model with small drawings built in memory. Helper functions make shapes with
 * fixed geometry and put them into a drawing, and the tests compare the rows, labels, heights and
 * orders computed from it with values worked out by hand. Many tests walk a table of cases under
 * SCOPED_TRACE, so a failure names the case it came from. The label and cache tests also compute
 * the same result by a second path and expect both to agree. The drop slot is shared by the whole
 * process, so its test empties it again before it ends.
 */
#include "app/model/drawings_list/drawings_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawings_list {
namespace drawings_list_tests {

namespace d = core::drawing;
using Labels = std::vector<std::string>;
using Indices = std::vector<std::size_t>;

// The default empty name matters: an unnamed shape gets its label from its kind and takes a
// number, a named one does neither.
d::Shape square(std::string name = {}) { return d::Shape(std::move(name), 0, d::Square{0, 0, 10, 10}); }
d::Shape circle(std::string name = {}) { return d::Shape(std::move(name), 0, d::Circle{0, 0, 5}); }
d::Shape ellipse(std::string name = {}) { return d::Shape(std::move(name), 0, d::Ellipse{0, 0, 5, 3}); }
d::Shape text(std::string content) {
  d::Text t;
  t.text = std::move(content);
  return d::Shape("", 0, t);
}
// Works on its own copy, so a shape passed in by name stays ungrouped in the caller.
d::Shape grouped(d::Shape shape, std::uint32_t group) {
  shape.vector_group_id = group;
  return shape;
}

// Adds the shapes in the order given, because the tests address shape i of the list as shape i of
// the drawing. The undo manager lives only inside this function, so a test that undoes something
// brings its own.
d::Drawing drawing_of(const std::vector<d::Shape>& shapes) {
  d::Drawing drawing;
  core::undo_manager::UndoManager undo;
  for (const d::Shape& shape : shapes) drawing.add_shape(shape, undo);
  return drawing;
}

// Covers numbering and cutting together. The limit is fifteen characters: "abcdefghijklmnop" has
// sixteen and loses its "p" to the dots. The row of fifteen é takes thirty bytes in UTF-8 and must
// still come out whole, so a limit counted in bytes would fail here.
TEST(ShapeListLabel, UnnamedShapesAreNumberedByTheirCounters) {
  const struct {
    const char* name;
    std::vector<d::Shape> shapes;
    Labels labels;
  } cases[] = {
      {"a named square takes no number",
       {square(), square(), square("Lid"), square()},
       {"Square 1", "Square 2", "Lid", "Square 3"}},
      {"circles and ellipses share one counter", {circle(), ellipse()}, {"Circle 1", "Ellipse 2"}},
      {"squares count apart from circles", {circle(), square(), ellipse()}, {"Circle 1", "Square 1", "Ellipse 2"}},
      {"polygons give their sides",
       {d::Shape("", 0, d::Polygon{0, 0, 5, 6}), d::Shape("", 0, d::Polygon{0, 0, 5, 3})},
       {"Polygon (6-sided) 1", "Polygon (3-sided) 2"}},
      {"sixteen characters are cut after fifteen", {text("abcdefghijklmnop")}, {"Text \"abcdefghijklmno...\""}},
      {"fifteen characters stay whole", {text("abcdefghijklmno")}, {"Text \"abcdefghijklmno\""}},
      {"characters, not bytes, are counted", {text("ééééééééééééééé")}, {"Text \"ééééééééééééééé\""}},
      {"kinds without a number", {d::Shape("", 0, d::Polyline{}), d::Shape("", 0, d::RasterImage{})},
       {"Polyline", "Image (raster)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const d::Drawing drawing = drawing_of(c.shapes);
    const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(drawing);
    Labels labels;
    // First path: each label is made on its own from the number kept in the aux, as when a single
    // row is drawn.
    for (std::size_t i = 0; i < drawing.shapes().size(); ++i) labels.push_back(shape_row_label(drawing, aux, i));
    EXPECT_EQ(labels, c.labels);
    // Second path: one set of counters runs through the shapes in order. Both paths must agree, or
    // a row drawn alone would show another number than the full listing gives it.
    ShapeLabelCounters counters;
    Labels one_by_one;
    for (const d::Shape& shape : drawing.shapes()) one_by_one.push_back(shape_list_label(shape, counters));
    EXPECT_EQ(one_by_one, c.labels);
  }
}

// Eight shapes give seven rows: the group stands at index 2, and shape 7 gets no row because its
// group is already listed.
TEST(VectorSidebarAux, GroupsAreListedOnceAtTheirFirstMember) {
  // Shape 2 and shape 7 form group 4; the rest stand alone.
  std::vector<d::Shape> shapes(8, square());
  shapes[2] = grouped(square("Two"), 4);
  shapes[7] = grouped(square("Seven"), 4);
  const d::Drawing drawing = drawing_of(shapes);
  const std::vector<VectorRowKey> rows = vector_rows(drawing.shapes());
  const std::vector<VectorRowKey> expected{VectorRowKey::shape(0), VectorRowKey::shape(1), VectorRowKey::group(4),
                                           VectorRowKey::shape(3), VectorRowKey::shape(4), VectorRowKey::shape(5),
                                           VectorRowKey::shape(6)};
  EXPECT_EQ(rows, expected);
  const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(drawing);
  EXPECT_EQ(aux.group_members.at(4), (Indices{2, 7}));
  // The group is called after its lowest member, so "Seven" plays no part.
  EXPECT_EQ(aux.group_labels.at(4), "Two");
}

// The rows run group 9 (shape 0), group 3 (shape 1), group 5 (shape 4). The first "Star" stays
// bare and later ones count from 2, so numbering by id would wrongly give the bare name to group
// 3.
TEST(VectorSidebarAux, RepeatedGroupLabelsAreNumberedInListOrder) {
  // Group 9 comes first in the list although its id is higher.
  const d::Drawing drawing = drawing_of({grouped(square("Star"), 9), grouped(square("Star"), 3), grouped(circle(), 9),
                                         grouped(square("Star"), 3), grouped(square("Star"), 5)});
  const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(drawing);
  EXPECT_EQ(aux.group_labels.at(9), "Star");
  EXPECT_EQ(aux.group_labels.at(3), "Star (2)");
  EXPECT_EQ(aux.group_labels.at(5), "Star (3)");
}

TEST(VectorSidebarAux, EmptyDrawingHasNoRows) {
  const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(d::Drawing{});
  EXPECT_TRUE(aux.label_numbers.empty());
  EXPECT_TRUE(aux.rows.empty());
  // Index 0 already lies beyond the shapes here, so this also checks that an index out of range
  // gives an empty label.
  EXPECT_EQ(shape_row_label(d::Drawing{}, aux, 0), "");
  EXPECT_TRUE(aux.group_labels.empty());
  EXPECT_TRUE(vector_rows({}).empty());
}

// Every change a row can show makes the list again; a change no row shows
// does not. After each, the kept list is what a fresh one would be.
TEST(VectorListCache, IsMadeAgainExactlyWhenARowWouldShowOtherwise) {
  // Edits a copy and hands it back through modify_shape, so the change reaches the drawing by its
  // own editing call and not by a write into its shape list.
  const auto modified = [](d::Drawing& drawing, std::size_t index, auto&& change) {
    core::undo_manager::UndoManager undo;
    d::Shape shape = drawing.shapes()[index];
    change(shape);
    drawing.modify_shape(index, std::move(shape), undo);
  };
  const struct {
    const char* name;
    std::function<void(d::Drawing&)> change;
    bool rebuilt;
  } cases[] = {
      {"a square moved", [&](d::Drawing& g) { modified(g, 0, [](d::Shape& s) { s.geometry = d::Square{5, 5, 10, 10}; }); }, false},
      {"a layer changed", [&](d::Drawing& g) { modified(g, 0, [](d::Shape& s) { s.layer_index = 3; }); }, false},
      {"a shape renamed", [&](d::Drawing& g) { modified(g, 1, [](d::Shape& s) { s.name = "Lid"; }); }, true},
      {"a square became a circle", [&](d::Drawing& g) { modified(g, 0, [](d::Shape& s) { s.geometry = d::Circle{0, 0, 5}; }); }, true},
      {"a polygon's sides", [&](d::Drawing& g) { modified(g, 2, [](d::Shape& s) { s.geometry = d::Polygon{0, 0, 5, 8}; }); }, true},
      {"a text's start", [&](d::Drawing& g) { modified(g, 3, [](d::Shape& s) { std::get<d::Text>(s.geometry).text = "bye"; }); }, true},
      {"a long text's end", [&](d::Drawing& g) {
         modified(g, 3, [](d::Shape& s) { std::get<d::Text>(s.geometry).text = std::string(70, 'a'); });
         // The cache is asked only after both edits, so going from "hello" to the final text
         // counts as one rebuild.
         modified(g, 3, [](d::Shape& s) { std::get<d::Text>(s.geometry).text = std::string(70, 'a') + "b"; });
       }, true},
      {"a shape grouped", [&](d::Drawing& g) { modified(g, 1, [](d::Shape& s) { s.vector_group_id = 7; }); }, true},
      {"a shape added", [&](d::Drawing& g) { core::undo_manager::UndoManager undo; g.add_shape(circle(), undo); }, true},
      {"a QR code's title", [](d::Drawing& g) { g.qr_code_groups[40].payload = "second"; }, true},
      {"a shape removed", [](d::Drawing& g) { core::undo_manager::UndoManager undo; g.remove_shape(0, undo); }, true},
      {"a removal undone and redone", [](d::Drawing& g) {
         // One undo manager must serve all three steps, since undo and redo take their actions
         // from it. The net effect is one shape fewer, hence a rebuild.
         core::undo_manager::UndoManager undo;
         g.remove_shape(1, undo);
         g.undo_last_action(undo);
         g.redo_last_action(undo);
       }, true},
      {"an addition undone", [](d::Drawing& g) {
         core::undo_manager::UndoManager undo;
         g.add_shape(circle(), undo);
         // The shapes are back to what the cache last saw, so the kept list must be reused
         // although the drawing was edited in between.
         g.undo_last_action(undo);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d::Drawing drawing =
        drawing_of({square(), square(), d::Shape("", 0, d::Polygon{0, 0, 5, 6}), text("hello"), grouped(square(), 40)});
    // Set before the first call so that the later "second" is a real change. Group 40 is the one
    // the fifth shape belongs to, and its payload is written without touching a shape, so the
    // cache must notice it apart from the shapes.
    drawing.qr_code_groups[40].payload = "first";
    // A new cache for each case starts its count at zero, so 1 means the first list was kept and 2
    // that it was made once more.
    VectorListCache cache;
    (void)cache.of(drawing);
    ASSERT_EQ(cache.builds(), 1u);
    c.change(drawing);
    const VectorSidebarAux& kept = cache.of(drawing);
    EXPECT_EQ(cache.builds(), c.rebuilt ? 2u : 1u);
    // Also checked where no rebuild is expected: a kept list that no longer matched the drawing
    // would fail here even with the right count.
    EXPECT_EQ(kept, vector_sidebar_aux_from_drawing(drawing));
  }
}

// With a pitch of 25 and a height of 200, scroll 1000 puts rows 40 to 47 in view, and one more on
// each side gives 39 up to 49. At 1010 row 40 is cut at the top and row 48 shows in part, so the
// end moves to 50. Past the end both bounds stop at the count, which gives an empty span.
TEST(VisibleRowSpan, RowsInViewAndOneMoreEachSide) {
  const struct {
    const char* name;
    std::size_t count;
    float pitch, scroll, height;
    RowSpan expected;
  } cases[] = {
      {"the top of a long list", 100000, 25.0f, 0.0f, 200.0f, {0, 9}},
      {"scrolled into the middle", 100000, 25.0f, 1000.0f, 200.0f, {39, 49}},
      {"a row cut at the top counts", 100000, 25.0f, 1010.0f, 200.0f, {39, 50}},
      {"at the end", 100, 25.0f, 2300.0f, 200.0f, {91, 100}},
      {"scrolled past the end", 100, 25.0f, 9000.0f, 200.0f, {100, 100}},
      {"a short list", 3, 25.0f, 0.0f, 200.0f, {0, 3}},
      {"no pitch yet: every row", 50, 0.0f, 0.0f, 200.0f, {0, 50}},
      {"a pitch that is no number", 50, std::nanf(""), 0.0f, 200.0f, {0, 50}},
      {"a negative scroll reads as the top", 100, 25.0f, -40.0f, 200.0f, {0, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible_row_span(c.count, c.pitch, c.scroll, c.height), c.expected);
  }
}

TEST(GroupHoverText, OneShapeIsSingular) {
  EXPECT_EQ(group_hover_text(1), "Group of 1 shape");
  EXPECT_EQ(group_hover_text(3), "Group of 3 shapes");
}

// For 400 the upper section gets 58%, which is 232 and less than 400 - 56 = 344. For 120 the
// second bound wins, as 64 is below 69.6. For 100 the result is 50, neither 58 nor 44, and a space
// of 1 still gives 1.
TEST(DrawingsTabHeights, SheetsThenTheSharedSpace) {
  EXPECT_FLOAT_EQ(sheets_section_height(0), 71.0f);
  EXPECT_FLOAT_EQ(sheets_section_height(2), 2 * 27.0f + 44.0f);
  EXPECT_FLOAT_EQ(sheets_section_height(7), 179.0f) << "five sheets at most are counted";
  EXPECT_FLOAT_EQ(vectors_section_height(100.0f), 50.0f);
  EXPECT_FLOAT_EQ(vectors_section_height(400.0f), 232.0f);
  EXPECT_FLOAT_EQ(vectors_section_height(120.0f), 64.0f) << "m - 56 when it is below 58%";
  EXPECT_FLOAT_EQ(vectors_section_height(1.0f), 1.0f);

  // 487 less the 16 of gaps and the 71 of the empty sheets section leaves 400 for the upper two:
  // 232 for the vectors and the remaining 168 for the layers.
  const DrawingsTabHeights heights = drawings_tab_heights(400.0f + 16.0f + 71.0f, 0);
  EXPECT_FLOAT_EQ(heights.vectors, 232.0f);
  EXPECT_FLOAT_EQ(heights.layers, 168.0f);
  EXPECT_FLOAT_EQ(heights.sheets, 71.0f);
  // Three sheets alone ask for more than the nothing available, yet neither upper section may fall
  // below 1.
  const DrawingsTabHeights tiny = drawings_tab_heights(0.0f, 3);
  EXPECT_FLOAT_EQ(tiny.vectors, 1.0f);
  EXPECT_FLOAT_EQ(tiny.layers, 1.0f);
}

// Turns an order into names, so that expectations read as letters. No order gives an empty list,
// which matches none of the expected ones.
std::vector<std::string> names_after(const std::vector<d::Shape>& shapes, const std::optional<Indices>& order) {
  std::vector<std::string> out;
  if (!order) return out;
  for (std::size_t old : *order) out.push_back(shapes[old].name);
  return out;
}

TEST(ReorderedShapeOrder, RowsLandAfterOrBeforeTheTarget) {
  const std::vector<d::Shape> abcd{square("A"), square("B"), square("C"), square("D")};
  const struct {
    const char* name;
    VectorRowKey dragged;
    VectorRowKey target;
    std::vector<std::string> expected;
  } cases[] = {
      {"down: after the target", VectorRowKey::shape(0), VectorRowKey::shape(2), {"B", "C", "A", "D"}},
      {"up: before the target", VectorRowKey::shape(3), VectorRowKey::shape(1), {"A", "D", "B", "C"}},
      {"to the end", VectorRowKey::shape(0), VectorRowKey::shape(3), {"B", "C", "D", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names_after(abcd, reordered_shape_order(abcd, c.dragged, c.target)), c.expected);
  }
}

// The rows are shape 0, group 6 and shape 2. Dragging the group up gives 1, 3, 0, 2. Dragging
// shape 0 below shape 2 leaves the group where it is, but shape 3 still moves up beside shape 1,
// because an order is written row by row.
TEST(ReorderedShapeOrder, GroupMembersMoveTogetherInTheirOrder) {
  const std::vector<d::Shape> shapes{square("0"), grouped(square("1"), 6), square("2"), grouped(square("3"), 6)};
  EXPECT_EQ(reordered_shape_order(shapes, VectorRowKey::group(6), VectorRowKey::shape(0)), (Indices{1, 3, 0, 2}));
  EXPECT_EQ(reordered_shape_order(shapes, VectorRowKey::shape(0), VectorRowKey::shape(2)), (Indices{1, 3, 2, 0}));
}

TEST(ReorderedShapeOrder, UnknownKeysGiveNoOrder) {
  const std::vector<d::Shape> shapes{square("0"), grouped(square("1"), 6), grouped(square("2"), 6)};
  EXPECT_FALSE(reordered_shape_order(shapes, VectorRowKey::shape(1), VectorRowKey::shape(0)))
      << "a grouped shape has no row of its own";
  EXPECT_FALSE(reordered_shape_order(shapes, VectorRowKey::group(7), VectorRowKey::shape(0)));
  // The target is checked as well as the dragged key: index 9 is no row.
  EXPECT_FALSE(reordered_shape_order(shapes, VectorRowKey::shape(0), VectorRowKey::shape(9)));
}

// Order {1, 2, 0} puts old 1 first, old 2 second and old 0 last, so the map reads 0 to 2, 1 to 0,
// 2 to 1. Selection {0, 2} becomes {2, 1}: it keeps its own sequence and is not sorted.
TEST(OldToNewIndices, SelectionFollowsTheMap) {
  const std::optional<Indices> order = Indices{1, 2, 0};
  const std::vector<std::optional<std::size_t>> map = old_to_new_indices(3, order);
  EXPECT_EQ(remap_selection({0, 2}, map), (Indices{2, 1}));
  EXPECT_EQ(remap_selection({5}, map), Indices{}) << "an index beyond the drawing is dropped";
  EXPECT_EQ(remap_selection({0, 1}, old_to_new_indices(3, std::nullopt)), Indices{})
      << "without an order nothing keeps an index";
}

TEST(VectorReorderSlot, NewerDropReplacesTheOlder) {
  queue_vector_dnd_reorder(VectorRowKey::shape(0), VectorRowKey::shape(1));
  queue_vector_dnd_reorder(VectorRowKey::group(2), VectorRowKey::shape(3));
  const auto taken = take_vector_dnd_reorder();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->first, VectorRowKey::group(2));
  EXPECT_EQ(taken->second, VectorRowKey::shape(3));
  // This second take also leaves the process-wide slot empty for whatever runs next.
  EXPECT_FALSE(take_vector_dnd_reorder()) << "taking empties the slot";
}

}  // namespace drawings_list_tests
}  // namespace app::drawings_list
