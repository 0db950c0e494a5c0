/*
 * Drives the panel's functions without an interface, on a drawing of three squares. The fixture
 * bundles project store, interface memory and panel state; a test sets the inputs, makes one call
 * and reads back slots, shape names and the undo stack. Refusals and successes are both checked
 * for their side effects, since a refused Apply must change nothing but the message.
 */
#include "app/model/drawing_ops/offset_panel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/edits/edit_test_support.hpp"

namespace app::drawing_ops {
namespace offset_panel_tests {

using core::drawing::Shape;
using testing::named_square;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

struct Panel {
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  state::OffsetPanel panel;

  // The squares are given by centre and side, so the one at 60 spans 55 to 65. Their names probe
  // the numbering: "+7" counts as 7 and "x" as no number, which makes 8 the next free one.
  explicit Panel(IndexList listed, std::string amount = "1") {
    testing::put_shapes(store, {named_square("Offset 3", 0, 10), named_square("Offset +7", 30, 10),
                                named_square("Offset x", 60, 10)});
    panel.amount_text = std::move(amount);
    // An engaged pick set means an open panel, so the tests can see whether a call closed it.
    panel.picks.emplace();
    memory.set<IndexList>(slots::offset_selected_indices, std::move(listed));
  }
  std::optional<std::string> message() const { return memory.get<std::string>(slots::offset_error_message); }
};

TEST(OffsetPanel, ListIsSortedWithoutRepeatsAndRefillsThePickSet) {
  // Out of order and with a repeat, so that both sorting and removal of duplicates show in the
  // result {0, 2}.
  Panel p({2, 0, 2});
  EXPECT_EQ(sync_offset_list(p.memory, p.panel), (IndexList{0, 2}));
  EXPECT_EQ(p.memory.get<IndexList>(slots::offset_selected_indices), (IndexList{0, 2}));
  EXPECT_EQ(p.panel.picks, (state::ShapeIndexSet{0, 2}));
}

TEST(OffsetPanel, PreviewCarriesTheAmountOnlyWhenItIsPositive) {
  struct Case {
    const char* text;
    double preview;
  };
  // Surrounding spaces are accepted. The limit itself, 100,000 mm or 100 m, still gives a preview,
  // and the smallest step beyond it tried here gives 0.
  for (const Case& c : {Case{" 2.5 ", 2.5}, Case{"0", 0.0}, Case{"-1", 0.0}, Case{"", 0.0}, Case{"abc", 0.0},
                        Case{"100000", 100000.0}, Case{"100000.01", 0.0}, Case{"1e300", 0.0}}) {
    Panel p({0}, c.text);
    p.panel.direction = 2;
    p.panel.sharp_corners = true;
    publish_offset_preview(p.memory, p.panel);
    EXPECT_EQ(p.memory.get<double>(slots::offset_preview_amount), c.preview) << c.text;
    EXPECT_EQ(p.memory.get<std::uint8_t>(slots::offset_preview_direction), std::uint8_t{2});
    EXPECT_EQ(p.memory.get<bool>(slots::offset_preview_sharp), true);
  }
}

constexpr const char* kBeyondReach = "This offset reaches more than 100 m from the origin, so check the offset amount.";

TEST(OffsetPanel, RefusalsKeepThePanelOpenAndTheDrawingUnchanged) {
  struct Case {
    const char* what;
    IndexList listed;
    const char* amount;
    std::uint8_t direction;
    const char* message;
  };
  // The inward case takes 6 from each side of a square that reaches only 5 from its centre. In the
  // last case 99,940 passes the check of the amount alone. The first square would end at 99,945,
  // within reach, but the third at 100,005, so one bad outline must refuse both shapes.
  const Case cases[] = {
      {"empty list is checked first", {}, "abc", 0, "Select at least one shape to offset."},
      {"zero", {0}, "0", 0, "Enter a positive offset amount."},
      {"negative", {0}, "-2", 0, "Enter a positive offset amount."},
      {"empty text", {0}, "", 0, "Enter a positive offset amount."},
      {"letters", {0}, "abc", 0, "Enter a positive offset amount."},
      {"inward beyond the shape", {0}, "6", 1, "Offset produced no region (the inward offset may exceed the shape size)."},
      {"past any machine", {0}, "1e12", 0, kBeyondReach},
      {"past any machine inward", {0}, "1e300", 1, kBeyondReach},
      // The square at 60 reaches 65; 99,940 more carry its outline past 100 m.
      {"an outline carried past the reach", {0, 2}, "99940", 2, kBeyondReach},
  };
  for (const Case& c : cases) {
    Panel p(c.listed, c.amount);
    p.panel.direction = c.direction;
    // An old message is planted so that the check below shows it replaced by the new one.
    p.memory.set<std::string>(slots::offset_error_message, "old");
    EXPECT_FALSE(apply_offset_panel(p.memory, p.panel, p.store, 0)) << c.what;
    EXPECT_EQ(p.message(), std::optional<std::string>(c.message)) << c.what;
    EXPECT_TRUE(p.panel.picks.has_value()) << c.what;
    EXPECT_EQ(testing::shape_names(p.store.project).size(), 3u) << c.what;
    // No step may be recorded for a refused offset, or the next undo would appear to do nothing.
    EXPECT_TRUE(p.store.project.undo_manager().undo_stack.empty()) << c.what;
    EXPECT_EQ(p.store.change_count, 0u) << c.what;
  }
}

TEST(OffsetPanel, ApplyNumbersEachResultSelectsThemAndClosesThePanel) {
  Panel p({0}, " 2.5 ");
  // Both directions at 2.5 give two regions from one square: outward, and inward because 2.5 is
  // less than its half-width of 5.
  p.panel.direction = 2;
  p.memory.set<std::string>(slots::offset_error_message, "old");
  ASSERT_TRUE(apply_offset_panel(p.memory, p.panel, p.store, 0));
  EXPECT_EQ(testing::shape_names(p.store.project),
            (std::vector<std::string>{"Offset 3", "Offset +7", "Offset x", "Offset 8", "Offset 9"}));
  const std::vector<Shape>& shapes = p.store.project.drawing().shapes();
  EXPECT_TRUE(std::holds_alternative<core::drawing::Region>(shapes[3].geometry));
  EXPECT_EQ(shapes[0].geometry, named_square("Offset 3", 0, 10).geometry) << "the original stays";
  // The three originals hold indices 0 to 2, so the results are 3 and 4.
  EXPECT_EQ(p.memory.get<IndexList>(slots::canvas_selected_indices), (IndexList{3, 4}));
  EXPECT_FALSE(p.panel.picks.has_value());
  EXPECT_FALSE(p.memory.contains(slots::offset_selected_indices));
  EXPECT_FALSE(p.message().has_value());
  EXPECT_EQ(p.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_EQ(p.store.change_count, 0u) << "the view stays where the user had it";

  ASSERT_EQ(p.store.project.undo_manager().undo_stack.size(), 1u) << "both results are one step";
  // A single undo has to take both results away; two separate steps would leave "Offset 8" behind.
  ASSERT_TRUE(core::edits::test::undo_step(p.store.project));
  EXPECT_EQ(testing::shape_names(p.store.project), (std::vector<std::string>{"Offset 3", "Offset +7", "Offset x"}));
}

TEST(OffsetPanel, ResultsGoToTheGivenLayer) {
  // These squares lie 20 apart, so outlines grown by 1 do not meet and each square keeps a result
  // of its own.
  Panel p({0, 1});
  ASSERT_TRUE(apply_offset_panel(p.memory, p.panel, p.store, 4));
  for (std::size_t i : {3u, 4u}) EXPECT_EQ(p.store.project.drawing().shapes()[i].layer_index, 4u);
}

TEST(OffsetPanel, CancelClosesAndForgetsTheListAndMessage) {
  Panel p({0});
  // Planted so that its removal can be seen; the fixture itself sets no message.
  p.memory.set<std::string>(slots::offset_error_message, "old");
  cancel_offset_panel(p.memory, p.panel);
  EXPECT_FALSE(p.panel.picks.has_value());
  EXPECT_FALSE(p.memory.contains(slots::offset_selected_indices));
  EXPECT_FALSE(p.message().has_value());
  EXPECT_EQ(testing::shape_names(p.store.project).size(), 3u);
}

}  // namespace offset_panel_tests
}  // namespace app::drawing_ops
