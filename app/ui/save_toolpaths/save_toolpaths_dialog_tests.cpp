/*
 * Draws the save dialog's content without a window, frame by frame, and checks the texts, boxes
 * and positions that the painter recorded. A `Dialog` owns what must outlive a frame: the UI
 * memory, the project, the store and the values the dialog edits. A test arranges those fields,
 * draws, then reads the returned texts, the recorded shapes or `values`. Tests that click, or that
 * need an input `draw` does not pass, call the content function themselves. The last test draws
 * the page glyph alone.
 */
#include "app/ui/save_toolpaths/save_toolpaths_dialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/save_toolpaths/save_dialog_state.hpp"
#include "app/model/toolpath_model/testing/carve_with_clearance.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace save_toolpaths_dialog_tests {

namespace st = app::save_toolpaths;
namespace view = app::save_toolpaths_view;
namespace ps = core::project_store;
using app::toolpath_model::Toolpath;
using app::toolpath_model::ToolpathMap;
using app::widgets::HeadlessUi;
using app::widgets::Region;
using core_types::units::Unit;

// Each toolpath refers to shape index 0, whether or not the test adds a shape to its project. The
// name is also the map key, so a repeated name would replace the earlier toolpath.
ToolpathMap named(std::vector<std::string> names, bool laser = false) {
  ToolpathMap store;
  for (const std::string& name : names) {
    Toolpath t = laser ? Toolpath::new_laser(name, "Line") : Toolpath::new_for_unit(name, Unit::Millimeter);
    t.shape_indices = {0};
    store.insert_or_assign(name, t);
  }
  return store;
}

// The inputs point into `store` and `project`, and `memory` carries over from one draw to the
// next, so one `Dialog` stands for one open dialog and a new case starts with a new one.
struct Dialog {
  HeadlessUi ui;
  app::ui_memory::UiMemory memory;
  app::input::InputSnapshot input;
  ps::Project project;
  ToolpathMap store;
  st::SaveDialogValues values;
  bool laser = false;
  // Infinity means no height limit, the same as the default in `SaveDialogInputs`.
  float max_height = std::numeric_limits<float>::infinity();

  // Builds the inputs anew for each frame, so changes a test makes to the fields between two draws
  // take effect on the next one. Ticks and options changed by the dialog land in `values`.
  std::vector<std::string> draw() {
    view::SaveDialogInputs inputs;
    inputs.store = &store;
    inputs.project = &project;
    inputs.laser = laser;
    inputs.max_height = max_height;
    ui.frame([&](Region& r) { view::show_save_toolpaths_dialog_content(r, {memory, input}, inputs, values); });
    return ui.painter().texts();
  }
};

// Matches a whole painted text; tests that know only a part of a sentence search with `find` or
// `starts_with` instead.
bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The test leaves `combine` at its default, and the footer's "1 file" for five toolpaths depends
// on that default being on.
TEST(SaveToolpathsDialog, ListsEveryToolpathWithTheSelectedCount) {
  Dialog d;
  d.store = named({"A", "B", "C", "D", "E"});
  d.values.selected = {"A", "B", "C", "D", "E"};
  const auto texts = d.draw();
  for (const char* name : {"A (Outside)", "B (Outside)", "E (Outside)", "Toolpaths", "· 5 of 5 selected",
                           "5 toolpaths → 1 file", "Choose toolpaths to save"}) {
    EXPECT_TRUE(has(texts, name)) << name;
  }
}

// Combined, the selection counts as one file; otherwise there is one file per ticked toolpath, so
// three ticks give "3 files". One tick uses the singular, and no tick replaces the count with a
// prompt.
TEST(SaveToolpathsDialog, FooterFollowsTheSelectionAndSingleFile) {
  struct Case {
    std::set<std::string> selected;
    bool combine;
    std::string footer;
  };
  const std::vector<Case> cases = {
      {{}, true, "Select at least one toolpath"},
      {{"A"}, true, "1 toolpath → 1 file"},
      {{"A", "B", "C"}, true, "3 toolpaths → 1 file"},
      {{"A", "B", "C"}, false, "3 toolpaths → 3 files"},
  };
  for (const Case& c : cases) {
    Dialog d;
    d.store = named({"A", "B", "C"});
    d.values.selected = c.selected;
    d.values.combine = c.combine;
    const auto texts = d.draw();
    EXPECT_TRUE(has(texts, c.footer)) << c.footer;
    // "Single file" is offered only with more than one toolpath ticked.
    EXPECT_EQ(has(texts, "Single file"), c.selected.size() > 1) << c.footer;
  }
}

// Both the list's placeholder and the footer's prompt take their wording from the `laser` input,
// not from the toolpaths, as the store is empty here.
TEST(SaveToolpathsDialog, EmptyStoreSpeaksOfTheMachineKind) {
  for (const bool laser : {false, true}) {
    Dialog d;
    d.laser = laser;
    const auto texts = d.draw();
    EXPECT_TRUE(has(texts, laser ? "No laser operations yet" : "No toolpaths yet"));
    EXPECT_TRUE(has(texts, laser ? "Select at least one laser operation" : "Select at least one toolpath"));
  }
}

TEST(SaveToolpathsDialog, SheetsRowOnlyWithTwoSheets) {
  Dialog one;
  one.store = named({"A"});
  EXPECT_FALSE(has(one.draw(), "Sheets"));

  Dialog two;
  two.store = named({"A"});
  // A new project already has a sheet, so one call makes the two that the row needs.
  two.project.add_sheet();
  EXPECT_TRUE(has(two.draw(), "Sheets"));
}

TEST(SaveToolpathsDialog, BreakthroughWarningForCncOnly) {
  Dialog d;
  d.store = named({"A"});
  // The cut goes 30 deep in material 12 thick, 18 past the bottom, so the warning is due.
  d.store.at("A").finish_depth = -30.0f;
  d.project.thickness() = 12.0f;
  d.values.selected = {"A"};
  const auto texts = d.draw();
  // Looks for a part of the warning only, so the words around it may change without failing the
  // test.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("break through the bottom of the material") != std::string::npos;
  }));
}

TEST(SaveToolpathsDialog, ClickingATickUnticksIt) {
  Dialog d;
  d.store = named({"A", "B"});
  d.values.selected = {"A", "B"};
  // This frame only serves to find where the tick is painted; the click below needs its position.
  d.draw();
  // The first 16 × 16 filled box is A's tick.
  const auto boxes = d.ui.painter().of_kind(app::widgets::Shape::Kind::rect_filled);
  auto tick = std::find_if(boxes.begin(), boxes.end(), [](const app::widgets::Shape& s) {
    return s.rect.width() == 16.0f && s.rect.height() == 16.0f;
  });
  // Stops the test here if there is no such box, because the iterator is dereferenced below.
  ASSERT_NE(tick, boxes.end());
  view::SaveDialogInputs inputs;
  inputs.store = &d.store;
  inputs.project = &d.project;
  // The click runs the same content with the same memory and values, so the box lies where the
  // first frame painted it. The dialog removes A from `selected` itself and leaves B.
  d.ui.click(tick->rect.center(), [&](Region& r) {
    view::show_save_toolpaths_dialog_content(r, {d.memory, d.input}, inputs, d.values);
  });
  EXPECT_EQ(d.values.selected, (std::set<std::string>{"B"}));
}

TEST(SaveToolpathsDialog, InlayNoteFollowsSingleFileAndPlugsAreChecked) {
  Dialog d;
  // A width of 100 puts the right edge at x = 50, as the origin lies in the middle of the
  // material.
  d.project.width() = 100.0f;
  d.project.height() = 100.0f;
  // The order of adding sets the indices used below: the pocket cuts shape 0 and the plug shape 1.
  d.project.drawing().add_shape(core::drawing::testing::square(0.0f, 0.0f, 10.0f), d.project.undo_manager());
  d.project.drawing().add_shape(core::drawing::testing::square(45.0f, 0.0f, 10.0f), d.project.undo_manager());
  for (const auto& [name, role, shape] :
       std::vector<std::tuple<std::string, ps::InlayRole, std::uint64_t>>{{"Star (pocket)", ps::InlayRole::Pocket, 0},
                                                                          {"Star (plug)", ps::InlayRole::Plug, 1}}) {
    Toolpath t = Toolpath::new_for_unit(name, Unit::Millimeter);
    t.shape_indices = {shape};
    t.tool.diameter = 2.0f;
    ps::InlayToolpath inlay;
    inlay.role = role;
    t.inlay = inlay;
    d.store.insert_or_assign(name, t);
  }
  d.values.selected = {"Star (pocket)", "Star (plug)"};
  const auto contains = [](const std::vector<std::string>& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  d.values.combine = false;
  auto texts = d.draw();
  EXPECT_TRUE(contains(texts, "Inlay: each toolpath saves to its own file"));
  // The plug at x = 45 with its boundary reaches past the material's right edge (50).
  EXPECT_TRUE(contains(texts, "The boundary of Star (plug) runs past the edge of the material"));
  // Only this flag changes between the two draws, so the different note comes from it alone.
  d.values.combine = true;
  texts = d.draw();
  EXPECT_TRUE(contains(texts, "Inlay: the pocket and the plug save to one file"));
}

TEST(SaveToolpathsDialog, SeveralCuttersInOneFileAreExplained) {
  struct Case {
    std::string second_tool;
    bool combine;
    bool tool_change;
    std::string note;  // empty: no note
  };
  // The note needs both one shared file and two different cutters. Separate files hold one cutter
  // each, and two toolpaths with "Mill 6" share one, so those cases expect none. The tool change
  // flag only picks the wording.
  const std::vector<Case> cases = {
      {"Mill 3", true, false, "More than one cutter: the job stops (spindle off, M0)"},
      {"Mill 3", true, true, "More than one cutter: a tool change is inserted at each change"},
      {"Mill 3", false, false, ""},
      {"Mill 6", true, false, ""},
  };
  for (const Case& c : cases) {
    Dialog d;
    d.store = named({"A", "B"});
    d.store.at("A").tool.name = "Mill 6";
    d.store.at("A").tool.diameter = 6.0f;
    d.store.at("B").tool.name = c.second_tool;
    // The diameter follows the name, so in the "Mill 6" case both toolpaths agree on name and
    // size.
    d.store.at("B").tool.diameter = c.second_tool == "Mill 6" ? 6.0f : 3.0f;
    d.values.selected = {"A", "B"};
    d.values.combine = c.combine;
    // Filled in by hand because `draw` does not pass `post_has_tool_change`.
    view::SaveDialogInputs inputs;
    inputs.store = &d.store;
    inputs.project = &d.project;
    inputs.post_has_tool_change = c.tool_change;
    d.ui.frame([&](Region& r) { view::show_save_toolpaths_dialog_content(r, {d.memory, d.input}, inputs, d.values); });
    const auto texts = d.ui.painter().texts();
    // Tests the opening words that both wordings share, so a note of either kind fails the cases
    // that expect none.
    const bool noted = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      return t.starts_with("More than one cutter");
    });
    EXPECT_EQ(noted, !c.note.empty()) << c.second_tool << " " << c.combine;
    if (!c.note.empty()) {
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                              [&](const std::string& t) { return t.starts_with(c.note); }))
          << c.note;
    }
  }
}

// Where the text `text` was painted in the last frame.
std::optional<app::widgets::Rect> painted_at(Dialog& d, std::string_view text) {
  // The first shape whose whole text matches wins; a text that was not painted gives an empty
  // result.
  for (const app::widgets::Shape& s : d.ui.painter().shapes()) {
    if (s.kind == app::widgets::Shape::Kind::text && s.text == text) return s.rect;
  }
  return std::nullopt;
}

TEST(SaveToolpathsDialog, ManyToolpathsScrollAndTheButtonsStayInView) {
  std::vector<std::string> names;
  // The names run from "Profile 10" to "Profile 39". With two digits each, their order as text is
  // their order as numbers, so "Profile 10" comes first.
  for (int i = 0; i < 30; ++i) names.push_back("Profile " + std::to_string(i + 10));
  for (const float max_height : {480.0f, 560.0f}) {
    Dialog d;
    d.store = named(names);
    d.values.selected = {"Profile 10", "Profile 11"};
    d.max_height = max_height;
    // The list learns its own height and the rest's in the first frames.
    for (int frame = 0; frame < 3; ++frame) {
      // Clearing before each draw leaves only the last frame's shapes, so the positions checked
      // below are the settled ones.
      d.ui.painter().clear();
      d.draw();
    }
    const auto save = painted_at(d, "Save…");
    const auto cancel = painted_at(d, "Cancel");
    // Both results are dereferenced next, so a missing button must end the test.
    ASSERT_TRUE(save && cancel) << max_height;
    EXPECT_LE(save->max.y, max_height) << max_height;
    EXPECT_LE(cancel->max.y, max_height) << max_height;
    // The first row must still be painted: the buttons may not gain their room by dropping the
    // list.
    EXPECT_TRUE(painted_at(d, "Profile 10 (Outside)")) << max_height;
  }
  // Without a limit the same list runs the buttons out of the 600-high
  // window.
  Dialog tall;
  tall.store = named(names);
  for (int frame = 0; frame < 3; ++frame) {
    tall.ui.painter().clear();
    tall.draw();
  }
  const auto save = painted_at(tall, "Save…");
  // Holds when the button is painted below 600 and also when it is not painted at all; both count
  // as out of view.
  EXPECT_FALSE(save && save->max.y <= 600.0f);
}

// Two V-carves that clear with an end mill before the V-bit: the note
// counts the cutters the save loads, so strokes narrower than the mill,
// where it cuts nothing, make a program of one cutter and no note. The
// bodies come from the generation service: made on the first frame, fetched
// from its cache on the next.
TEST(SaveToolpathsDialog, AnEndMillThatClearsNothingIsNotCountedAsACutter) {
  struct Case {
    const char* name;
    core::drawing::Shape shape;
    bool noted;
  };
  // The shapes differ in one size only, 1.5 against 20, which decides whether the end mill finds
  // anything to cut.
  const std::vector<Case> cases = {
      {"strokes narrower than the end mill", core::drawing::testing::rectangle(20, 20, 1.5f, 20), false},
      {"a field the end mill clears", core::drawing::testing::rectangle(20, 20, 20, 20), true},
  };
  for (const Case& c : cases) {
    // The caches live outside `Dialog`, so without this a body from an earlier case or test could
    // serve the first draw.
    app::generation_service::clear_caches();
    Dialog d;
    d.project.drawing().add_shape(c.shape, d.project.undo_manager());
    for (const char* name : {"Carve word", "Carve line"}) {
      d.store.insert_or_assign(name, app::toolpath_model::testing::carve_with_clearance_mill(name));
    }
    d.values.selected = {"Carve word", "Carve line"};
    d.values.combine = true;
    const auto noted = [](const std::vector<std::string>& texts) {
      return std::any_of(texts.begin(), texts.end(),
                         [](const std::string& t) { return t.starts_with("More than one cutter"); });
    };
    EXPECT_EQ(noted(d.draw()), c.noted) << c.name;
    // Read after the first draw, which may run the generator. The second draw must give the same
    // answer and leave this count as it is, which shows that it took the bodies from the cache.
    const std::uint64_t runs = app::generation_service::generator_runs();
    EXPECT_EQ(noted(d.draw()), c.noted) << c.name;
    EXPECT_EQ(app::generation_service::generator_runs(), runs) << c.name << ": the next frame made a body";
  }
  // Leaves no bodies behind for tests that run later in the same process.
  app::generation_service::clear_caches();
}

TEST(DocumentGlyph, OutlineFoldAndLines) {
  // A fully transparent colour still records both polylines, the outline and the fold, but the
  // outline's width is 0 instead of 1.4. The text lines keep alpha 170 in both cases.
  for (const bool transparent : {false, true}) {
    HeadlessUi ui;
    const app::widgets::Rect rect{{0, 0}, {40, 40}};
    const app::theme::Color32 color = transparent ? app::theme::Color32{0, 0, 0, 0} : app::theme::Color32{59, 130, 246, 255};
    ui.frame([&](Region& r) { view::paint_document_glyph(r.painter(), rect, color); });
    const auto outlines = ui.painter().of_kind(app::widgets::Shape::Kind::polyline);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].width, transparent ? 0.0f : 1.4f);
    const auto lines = ui.painter().of_kind(app::widgets::Shape::Kind::line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].color.a, 170);
  }
}

}  // namespace save_toolpaths_dialog_tests
