/*
 * Exercises moving and deleting layers, reassigning shapes and the keep-out operations of
 * `Project`, together with the index arithmetic they rest on. The helpers build shapes and
 * toolpaths that refer to layers and shapes by position; a test then runs an operation and
 * compares the parallel lists and those references with hand-worked values. Shapes are added
 * through the sheet's undo manager, so the history holds layer positions too and must stay in step
 * with the layer list. Tests with two sheets read the active one through the project's accessors
 * and the other through `sheets()`, which shows that the inactive sheet was rewritten as well.
 */
#include "core/document/project/layers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/document/project/project.hpp"

namespace core::project_store {
namespace layers_tests {

using core::drawing::Circle;
using core::drawing::Shape;
using core::undo_manager::Batch;
using core::undo_manager::ShapeModified;
using core::undo_manager::ToolpathUpdated;

// The position is stored without being checked against a project, so a test can also place a shape
// on a layer that does not exist.
Shape on_layer(std::uint64_t layer) {
  Circle c;
  c.radius = 1.0f;
  return Shape("on " + std::to_string(layer), layer, c);
}

// The positions in `vector_selected_layers` are what a layer move or deletion has to rewrite;
// `shape_indices` is left at its default.
Toolpath selecting_layers(std::string name, std::vector<std::uint64_t> layers) {
  Toolpath t;
  t.name = std::move(name);
  t.vector_selection_mode = "layers";
  t.vector_selected_layers = std::move(layers);
  return t;
}

// The G-code is a marker: a test sees from it whether an operation kept the toolpath's program or
// cleared it.
Toolpath on_shapes(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t;
  t.name = std::move(name);
  t.shape_indices = std::move(shapes);
  t.gcode = "G1 X1";
  return t;
}

// Gives one entry per shape in drawing order, so an expected list reads shape by shape.
std::vector<std::uint64_t> layers_of(const core::drawing::Drawing& d) {
  std::vector<std::uint64_t> out;
  for (const auto& s : d.shapes()) out.push_back(s.layer_index);
  return out;
}

// The layers of the shapes that the recorded add steps would bring back.
std::vector<std::uint64_t> recorded_layers(const UndoManager& undo) {
  std::vector<std::uint64_t> out;
  for (const auto& step : undo.undo_stack) {
    // Steps of other kinds are passed over, so the result lines up with the order in which the
    // shapes were added.
    if (step.is<core::undo_manager::ShapeAdded>()) out.push_back(step.as<core::undo_manager::ShapeAdded>().shape.layer_index);
  }
  return out;
}

// Works on its own copy, so the drawing keeps the old size until the result is handed to
// `modify_shape`. `std::get` throws for any geometry other than a circle.
Shape resized(Shape shape, float radius) {
  std::get<Circle>(shape.geometry).radius = radius;
  return shape;
}

float radius_of(const Shape& shape) { return std::get<Circle>(shape.geometry).radius; }

// Layers A, B, C, D and two sheets; on each a shape on every layer (and one
// on the layer position 9, which names no layer) and a toolpath selecting
// layers 0 and 3. The first sheet is active.
Project four_layers() {
  Project p;
  p.layers = {"A", "B", "C", "D"};
  // Each layer has its own colour, only B is hidden and only C is locked, so an entry that ends up
  // at the wrong position shows in the comparison. The keep-out list is not filled here.
  p.layer_colors = {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}};
  p.layer_visibility = {true, false, true, true};
  p.layer_locked = {false, false, true, false};
  p.add_sheet();
  (void)p.for_each_sheet([&](std::size_t) {
    for (std::uint64_t layer : {0, 1, 2, 3, 9}) p.drawing().add_shape(on_layer(layer), p.undo_manager());
    p.toolpaths().insert({"by layer", selecting_layers("by layer", {0, 3})});
    p.toolpaths().insert({"third", selecting_layers("third", {2, 3, 9})});
  });
  // Cleared last, so that a flag found set later comes from the operation under test and not from
  // the setup.
  p.has_unsaved_changes = false;
  return p;
}

// Entry i of the result is the new position of old layer i, not the old layer now found at i.
// Moving 0 to 2 turns A, B, C, D into B, C, A, D, so A reads 2, B 0, C 1 and D 3. Moving 3 to 1
// gives A, D, B, C, hence 0, 2, 3, 1. A target of 4 is not below the count of 4, so each position
// maps to itself.
TEST(Layers, NewPositionsOfAMove) {
  EXPECT_EQ(layer_move_new_indices(4, 0, 2), (std::vector<std::size_t>{2, 0, 1, 3}));
  EXPECT_EQ(layer_move_new_indices(4, 3, 1), (std::vector<std::size_t>{0, 2, 3, 1}));
  EXPECT_EQ(layer_move_new_indices(4, 0, 4), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_TRUE(layer_move_new_indices(0, 0, 0).empty());
}

TEST(Layers, MovingALayerRewritesEveryReferenceOnEverySheet) {
  Project p = four_layers();
  EXPECT_TRUE(p.move_layer(0, 2));

  EXPECT_EQ(p.layers, (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(p.layer_colors, (std::vector<LayerColor>{{2, 2, 2, 255}, {3, 3, 3, 255}, {1, 1, 1, 255}, {4, 4, 4, 255}}));
  EXPECT_EQ(p.layer_visibility, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(p.layer_locked, (std::vector<bool>{false, true, false, false}));
  // A keep-out list without entries stays empty through a move; it is not padded to the layer
  // count.
  EXPECT_TRUE(p.layer_keep_out.empty());
  // The current layer ends at 2, where the moved layer A now sits.
  EXPECT_EQ(p.current_layer, 2u);
  EXPECT_TRUE(p.has_unsaved_changes);
  // The rewrite reaches both sheets, yet the sheet that was active before must still be active
  // afterwards.
  EXPECT_EQ(p.active_sheet(), 0u);
  // `std::as_const` gives both pointers the same const type, which the braced list needs to deduce
  // its element type. Position 9 names no layer and so stays 9, while 0, 1, 2 become 2, 0, 1.
  for (const auto* d : {&std::as_const(p.drawing()), &p.sheets()[1].drawing}) {
    EXPECT_EQ(layers_of(*d), (std::vector<std::uint64_t>{2, 0, 1, 3, 9}));
  }
  for (const auto* undo : {&std::as_const(p.undo_manager()), &p.sheets()[1].undo_manager}) {
    EXPECT_EQ(recorded_layers(*undo), (std::vector<std::uint64_t>{2, 0, 1, 3, 9}));
  }
  for (const auto* toolpaths : {&std::as_const(p.toolpaths()), &p.sheets()[1].toolpaths}) {
    EXPECT_EQ(toolpaths->at("by layer").vector_selected_layers, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(toolpaths->at("third").vector_selected_layers, (std::vector<std::uint64_t>{1, 3, 9}));
  }
}

TEST(Layers, AMoveOutOfRangeChangesNothing) {
  // The first pair is in range but moves a layer onto itself, which also counts as no change. The
  // other two have the target and then the source one past the last layer.
  for (auto [from, to] : {std::pair<std::size_t, std::size_t>{1, 1}, {0, 4}, {4, 0}}) {
    SCOPED_TRACE(testing::Message() << from << " -> " << to);
    Project p = four_layers();
    EXPECT_FALSE(p.move_layer(from, to));
    // Comparing with a freshly built project also catches a list that was padded, or a flag that
    // was set, before the move was refused.
    EXPECT_EQ(p, four_layers());
  }
}

// The padding has to come before the move, since position 3 has no entry in the short lists. The
// two colours grow to 1, 2, default, default, and taking the last to the front gives default, 1,
// 2, default. The keep-out list grows from true to true, false, false, false and becomes false,
// true, false, false.
TEST(Layers, AMovePadsShortListsFirst) {
  Project p = four_layers();
  p.layer_colors.resize(2);
  p.layer_keep_out = {true};
  EXPECT_TRUE(p.move_layer(3, 0));
  EXPECT_EQ(p.layer_colors, (std::vector<LayerColor>{kDefaultLayerColor, {1, 1, 1, 255}, {2, 2, 2, 255},
                                                    kDefaultLayerColor}));
  EXPECT_EQ(p.layer_keep_out, (std::vector<bool>{false, true, false, false}));
}

TEST(Layers, DeletingALayerMovesItsShapesToTheDefaultLayer) {
  Project p = four_layers();
  // The current layer is D, above the one deleted; it has to read 2 afterwards to still mean D.
  p.current_layer = 3;
  p.switch_sheet(1);
  EXPECT_TRUE(p.delete_layer(2));

  EXPECT_EQ(p.layers, (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(p.layer_colors, (std::vector<LayerColor>{{1, 1, 1, 255}, {2, 2, 2, 255}, {4, 4, 4, 255}}));
  // Visibility and lock flags follow the layer list.
  EXPECT_EQ(p.layer_visibility, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(p.layer_locked, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(p.current_layer, 2u);
  EXPECT_EQ(p.active_sheet(), 1u);
  EXPECT_TRUE(p.has_unsaved_changes);
  // Shapes on deleted layer 2 go to 0 and higher positions drop by one. That includes 9, which
  // becomes 8 although it names no layer; a move leaves such a position alone. The second sheet is
  // active here, so the roles of accessors and `sheets()` are swapped.
  for (const auto* d : {&p.sheets()[0].drawing, &std::as_const(p.drawing())}) {
    EXPECT_EQ(layers_of(*d), (std::vector<std::uint64_t>{0, 1, 0, 2, 8}));
  }
  for (const auto* undo : {&p.sheets()[0].undo_manager, &std::as_const(p.undo_manager())}) {
    EXPECT_EQ(recorded_layers(*undo), (std::vector<std::uint64_t>{0, 1, 0, 2, 8}));
  }
  // A toolpath that cuts by layer keeps cutting the same layers; the deleted
  // one drops out of its choice.
  for (const auto* toolpaths : {&p.sheets()[0].toolpaths, &std::as_const(p.toolpaths())}) {
    EXPECT_EQ(toolpaths->at("by layer").vector_selected_layers, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(toolpaths->at("third").vector_selected_layers, (std::vector<std::uint64_t>{2, 8}));
  }

  // When the current layer is itself the one deleted, the layer before it becomes current, here 1.
  Project current = four_layers();
  current.current_layer = 2;
  EXPECT_TRUE(current.delete_layer(2));
  EXPECT_EQ(current.current_layer, 1u);
}

// A recorded step holds whole shapes with their layer positions. After the move A is at 2 and B at
// 0, so an unrewritten step that says 0 for A would put the shape on B when undone.
TEST(Layers, UndoAndRedoAfterMovingALayerKeepShapesOnTheirLayer) {
  Project p;
  p.layers = {"A", "B", "C"};
  p.add_sheet();
  (void)p.for_each_sheet([&](std::size_t) {
    p.drawing().add_shape(on_layer(0), p.undo_manager());
    p.drawing().modify_shape(0, resized(p.drawing().shapes()[0], 2.0f), p.undo_manager());
  });
  EXPECT_EQ(p.set_shapes_layer({0}, 1), 1u);  // from A to B on the active sheet

  ASSERT_TRUE(p.move_layer(0, 2));  // B, C, A
  ASSERT_EQ(p.drawing().shapes()[0].layer_index, 0u);

  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));  // back onto A
  EXPECT_EQ(p.drawing().shapes()[0].layer_index, 2u);
  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));  // the older size, still on A
  EXPECT_EQ(p.drawing().shapes()[0].layer_index, 2u);
  EXPECT_EQ(radius_of(p.drawing().shapes()[0]), 1.0f);
  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));
  EXPECT_TRUE(p.drawing().shapes().empty());
  EXPECT_TRUE(p.drawing().redo_last_action(p.undo_manager()));
  EXPECT_EQ(p.drawing().shapes()[0].layer_index, 2u);

  // The second sheet was inactive during the move; undoing its resize shows that its history was
  // rewritten too.
  p.switch_sheet(1);
  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));
  EXPECT_EQ(p.drawing().shapes()[0].layer_index, 2u);
  EXPECT_EQ(radius_of(p.drawing().shapes()[0]), 1.0f);
}

TEST(Layers, UndoAfterDeletingALayerFollowsTheShapesAndDropsStepsOnlyAboutIt) {
  Project p;
  p.layers = {"A", "B", "C", "D"};
  p.drawing().add_shape(on_layer(3), p.undo_manager());                                // X on D
  p.drawing().add_shape(on_layer(2), p.undo_manager());                                // Y on C
  p.drawing().modify_shape(1, resized(p.drawing().shapes()[1], 2.0f), p.undo_manager());  // Y grows, on C
  EXPECT_EQ(p.set_shapes_layer({1}, 0), 1u);                                        // Y from C to A
  EXPECT_EQ(p.set_shapes_layer({0}, 2), 1u);                                        // X from D to C
  const std::string toolpath_name = "by layer";
  p.toolpaths().insert({toolpath_name, selecting_layers(toolpath_name, {1, 2})});
  // The recorded change only adds layer 2 to the choice. Once that layer is gone both sides read
  // {1}, so the step has nothing left to undo.
  p.undo_manager().add_toolpath_updated_action(toolpath_name, toolpath_name, selecting_layers(toolpath_name, {1}),
                                             p.toolpaths().at(toolpath_name), true, true, false, false, 0);

  // Six steps are recorded by now. Deleting C turns Y's move from 2 to 0 into 0 to 0, and it goes
  // along with the toolpath step. X's move from 3 to 2 becomes 2 to 0 and stays, as do the two
  // additions and the resize, which leaves four.
  ASSERT_TRUE(p.delete_layer(2));  // A, B, D
  EXPECT_EQ(layers_of(p.drawing()), (std::vector<std::uint64_t>{0, 0}));
  // Moving Y from C to A and adding C to the toolpath's choice now change
  // nothing; those two steps are gone.
  ASSERT_EQ(p.undo_manager().undo_stack.size(), 4u);

  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));  // X back from C to D
  EXPECT_EQ(layers_of(p.drawing()), (std::vector<std::uint64_t>{2, 0}));
  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));  // Y's size
  EXPECT_EQ(radius_of(p.drawing().shapes()[1]), 1.0f);
  EXPECT_EQ(layers_of(p.drawing()), (std::vector<std::uint64_t>{2, 0}));
  // These two undo the additions; the redos then bring X back on D, now at 2, and Y on layer 0,
  // where deleting C has put it.
  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));
  EXPECT_TRUE(p.drawing().undo_last_action(p.undo_manager()));
  EXPECT_TRUE(p.drawing().shapes().empty());
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(p.drawing().redo_last_action(p.undo_manager()));
  EXPECT_EQ(layers_of(p.drawing()), (std::vector<std::uint64_t>{2, 0}));
}

TEST(Layers, TheDefaultLayerAndTheLastLayerStay) {
  Project p = four_layers();
  // Layer 0 is refused even while others remain, as it takes in the shapes of deleted layers; 4 is
  // one past the end.
  EXPECT_FALSE(p.delete_layer(0));
  EXPECT_FALSE(p.delete_layer(4));
  EXPECT_EQ(p, four_layers());

  Project single;
  EXPECT_FALSE(single.delete_layer(0));
  EXPECT_FALSE(single.delete_layer(1));
  EXPECT_FALSE(single.has_unsaved_changes);
}

TEST(Layers, SettingTheLayerOfShapesIsOneUndoStep) {
  Project p;
  p.layers = {"A", "B"};
  for (int i = 0; i < 10; ++i) p.drawing().add_shape(on_layer(0), p.undo_manager());
  // A new undo manager drops the ten recorded additions, so the stack size below counts only what
  // the reassignment records.
  p.undo_manager() = UndoManager();

  // The repeated 4 counts once and 99, beyond the ten shapes, is skipped. A single changed shape
  // is recorded as a plain step, not wrapped in a batch.
  EXPECT_EQ(p.set_shapes_layer({4, 4, 99}, 1), 1u);
  EXPECT_EQ(p.drawing().shapes()[4].layer_index, 1u);
  ASSERT_EQ(p.undo_manager().undo_stack.size(), 1u);
  EXPECT_TRUE(p.undo_manager().undo_stack[0].is<ShapeModified>());
  EXPECT_TRUE(p.has_unsaved_changes);

  p.has_unsaved_changes = false;
  EXPECT_EQ(p.set_shapes_layer({4}, 1), 0u);  // already there
  EXPECT_EQ(p.set_shapes_layer({0}, 2), 0u);  // no such layer
  EXPECT_EQ(p.undo_manager().undo_stack.size(), 1u);
  EXPECT_FALSE(p.has_unsaved_changes);
}

TEST(Layers, MovingShapesOntoTheKeepOutLayerTakesThemOutOfToolpaths) {
  Project p;
  for (int i = 0; i < 4; ++i) p.drawing().add_shape(on_layer(0), p.undo_manager());
  p.undo_manager() = UndoManager();
  p.toolpaths().insert({"untouched", on_shapes("untouched", {0})});
  p.toolpaths().insert({"uses 2", on_shapes("uses 2", {1, 2})});
  p.toolpath_visibility()["uses 2"] = false;
  // The dereference relies on switching on giving a position. Making the layer records no undo
  // step, which is why one step is expected further down.
  const std::size_t keep_out = *p.set_keep_out_enabled(true);

  EXPECT_EQ(p.set_shapes_layer({2, 3}, keep_out), 2u);
  EXPECT_EQ(p.toolpaths().at("uses 2").shape_indices, std::vector<std::uint64_t>{1});
  EXPECT_EQ(p.toolpaths().at("uses 2").gcode, "G1 X1");
  ASSERT_EQ(p.undo_manager().undo_stack.size(), 1u);
  const auto& batch = p.undo_manager().undo_stack[0].as<Batch>();
  // The two shape changes come first, then one toolpath update. "untouched" uses only shape 0, so
  // nothing is recorded for it. Keeping all three in one batch lets a single undo restore both the
  // layers and the toolpath's shape list.
  ASSERT_EQ(batch.actions.size(), 3u);
  EXPECT_TRUE(batch.actions[0].is<ShapeModified>());
  EXPECT_TRUE(batch.actions[1].is<ShapeModified>());
  const auto& update = batch.actions[2].as<ToolpathUpdated>();
  EXPECT_EQ(update.old_name, "uses 2");
  EXPECT_EQ(update.old_toolpath.shape_indices, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(update.new_toolpath.shape_indices, std::vector<std::uint64_t>{1});
  // The step carries the toolpath's flags and its place in the order as well: hidden as set above,
  // no imperial entry read as false, and index 1 because it was inserted second.
  EXPECT_FALSE(update.old_visible);
  EXPECT_FALSE(update.new_tool_is_imperial);
  EXPECT_EQ(update.index, 1u);
}

TEST(Layers, SwitchingKeepOutOnAndOff) {
  Project p;
  p.layers = {"A", "B"};
  p.has_unsaved_changes = false;

  EXPECT_EQ(p.set_keep_out_enabled(true), 2u);
  EXPECT_EQ(p.layers, (std::vector<std::string>{"A", "B", "Keep-out"}));
  EXPECT_EQ(p.layer_colors.back(), (LayerColor{214, 69, 65, 255}));
  EXPECT_EQ(p.layer_colors[1], kDefaultLayerColor);  // padded
  EXPECT_EQ(p.layer_keep_out, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(p.layer_visibility, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(p.layer_locked, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(p.current_layer, 2u);
  EXPECT_TRUE(p.keep_out_enabled);
  EXPECT_TRUE(p.keep_out_active());
  EXPECT_TRUE(p.has_unsaved_changes);

  // Switching on again finds the flagged layer and reuses it instead of adding a fourth.
  EXPECT_EQ(p.set_keep_out_enabled(true), 2u);
  EXPECT_EQ(p.layers.size(), 3u);

  // Switching off keeps the layer and its keep-out flag, so its position is still found, but hides
  // and locks it. Since it was the current layer, layer 0 takes over.
  EXPECT_EQ(p.set_keep_out_enabled(false), 2u);
  EXPECT_FALSE(p.keep_out_enabled);
  EXPECT_FALSE(p.keep_out_active());
  EXPECT_EQ(p.keep_out_layer(), 2u);
  EXPECT_FALSE(p.layer_visibility[2]);
  EXPECT_TRUE(p.layer_locked[2]);
  EXPECT_EQ(p.current_layer, 0u);

  // With no keep-out layer to switch off there is no position to return, yet the short lists are
  // still padded to two entries and the project counts as changed.
  Project without;
  without.layers = {"A", "B"};
  EXPECT_FALSE(without.set_keep_out_enabled(false).has_value());
  EXPECT_EQ(without.layer_keep_out, (std::vector<bool>{false, false}));
  EXPECT_EQ(without.layer_colors.size(), 2u);
  EXPECT_TRUE(without.has_unsaved_changes);
}

// The two queries treat a flag past the last layer differently. `keep_out_layer` looks only at
// positions that name a layer and finds none, while `keep_out_shape_indices` goes by the flag at
// the shape's position, so shape 0 on position 1 is still reported.
TEST(Layers, KeepOutFlagsBeyondTheLayerList) {
  Project p;  // one layer
  p.layer_keep_out = {false, true};
  p.drawing().add_shape(on_layer(1), p.undo_manager());
  p.drawing().add_shape(on_layer(0), p.undo_manager());
  EXPECT_FALSE(p.keep_out_layer().has_value());
  EXPECT_EQ(p.keep_out_shape_indices(), std::vector<std::size_t>{0});
}

TEST(Layers, StrippingKeepOutShapesOnEverySheet) {
  Project p;
  p.layers = {"A", "Zone"};
  p.layer_keep_out = {false, true};
  p.add_sheet();
  (void)p.for_each_sheet([&](std::size_t) {
    for (std::uint64_t layer : {0, 1, 0, 1}) p.drawing().add_shape(on_layer(layer), p.undo_manager());
    p.toolpaths().insert({"all", on_shapes("all", {3, 2, 1, 0})});
    p.toolpaths().insert({"clean", on_shapes("clean", {0, 2})});
  });
  p.switch_sheet(1);
  p.has_unsaved_changes = false;
  const auto undo_before = p.undo_manager().undo_stack.size();

  // Shapes 1 and 3 lie on the keep-out layer. The count is of removed references, not of
  // toolpaths: two from "all" on each of two sheets make 4. The remaining shapes keep their order,
  // so {3, 2, 1, 0} becomes {2, 0}.
  EXPECT_EQ(p.strip_keep_out_from_toolpaths(), 4u);
  EXPECT_EQ(p.active_sheet(), 1u);
  for (const auto* toolpaths : {&std::as_const(p.toolpaths()), &p.sheets()[0].toolpaths}) {
    EXPECT_EQ(toolpaths->at("all").shape_indices, (std::vector<std::uint64_t>{2, 0}));
    EXPECT_EQ(toolpaths->at("clean").shape_indices, (std::vector<std::uint64_t>{0, 2}));
  }
  // Stripping is neither an undo step nor an unsaved change, unlike moving shapes onto the
  // keep-out layer.
  EXPECT_EQ(p.undo_manager().undo_stack.size(), undo_before);
  EXPECT_FALSE(p.has_unsaved_changes);
  EXPECT_EQ(p.strip_keep_out_from_toolpaths(), 0u);
}

TEST(Layers, ToolpathsFollowADeletedShape) {
  Project p;
  p.toolpaths().insert({"around", on_shapes("around", {1, 3, 5})});
  p.toolpaths().insert({"only", on_shapes("only", {3})});
  p.toolpaths().insert({"none", on_shapes("none", {})});
  // Only the given position matters, as the drawing holds no shapes. In {1, 3, 5} the 3 is dropped
  // and 5 becomes 4, and the program stays because shapes remain. A toolpath left with no shapes
  // loses its program, and so does "none", which had none to begin with.
  p.update_toolpath_indices_after_shape_deletion(3);

  EXPECT_EQ(p.toolpaths().at("around").shape_indices, (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(p.toolpaths().at("around").gcode, "G1 X1");
  EXPECT_TRUE(p.toolpaths().at("only").shape_indices.empty());
  EXPECT_EQ(p.toolpaths().at("only").gcode, "");
  EXPECT_EQ(p.toolpaths().at("none").gcode, "");
  EXPECT_TRUE(p.has_unsaved_changes);
}

}  // namespace layers_tests
}  // namespace core::project_store
