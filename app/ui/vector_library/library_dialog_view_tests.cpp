/*
 * Tests the library dialog at two levels, and with it the heart glyph and the new-category dialog.
 * `Dialog` draws only the content function over a catalogue made in memory and checks painted
 * texts, control names and the returned outcome. `WholeDialog` runs the window inside a windowless
 * app over a temporary data folder, so that placing, deferred questions and file deletion take
 * effect. Both find controls by the names the view records, which is a global switch that each
 * fixture turns on and off again.
 */
#include "app/ui/vector_library/library_dialog_view.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/shell/testing/windowless_app.hpp"
#include "app/model/slots/vector_library_slots.hpp"
#include "app/ui/vector_library/add_to_library_view.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::vector_library_view {
namespace library_dialog_view_tests {

namespace cat = vector_library::catalog;
using widgets::HeadlessUi;
using widgets::Region;

// Builds an entry without touching the disk. The id is put together from the moved-to members, as
// in "user:Home:zz", because the parameters are empty-handed after the moves. The bytes matter
// only to the preview painter.
cat::VectorLibraryEntry entry(std::string category, std::string stem, bool user, std::string bytes = "<svg/>") {
  cat::VectorLibraryEntry e;
  e.category = std::move(category);
  e.stem = std::move(stem);
  e.id = std::string(user ? "user:" : "bundled:") + e.category + ":" + e.stem;
  e.display_name = cat::display_name_from_stem(e.stem);
  e.is_user = user;
  e.svg_bytes = std::make_shared<const std::string>(std::move(bytes));
  return e;
}

// Holds everything one content call needs and keeps it between frames, as the real window does
// through its memory. `view` points at the fixture's own `catalog`, so a copy of a Dialog would
// still read the first one's catalogue.
struct Dialog {
  HeadlessUi ui{false, {1000.0f, 800.0f}};
  ui_memory::UiMemory memory;
  input::InputSnapshot input;
  cat::VectorLibraryCatalog catalog;
  LibraryView view;
  std::string category = "__all__";
  std::string search;
  LibraryOutcome outcome;
  std::map<std::string, test_state::Rect> controls;

  Dialog() {
    // Recording is shared by the whole process. Taking the controls right after turning it on
    // throws away anything an earlier test left behind.
    test_state::set_recording(true);
    (void)test_state::take_controls();
    view.catalog = &catalog;
    // Previews exist for every icon but the unparsable one.
    view.paint_preview = [](const cat::VectorLibraryEntry& e, const widgets::Rect&) {
      // The bytes are read without a check, so each entry drawn by these tests must have some.
      return *e.svg_bytes != "broken";
    };
  }
  ~Dialog() { test_state::set_recording(false); }
  // Two frames: a scroll area takes the height of its contents as the
  // frame before measured them.
  void frame() {
    for (int i = 0; i < 2; ++i) {
      // Clearing before each pass leaves only the second frame's shapes for `painted` and the
      // counts.
      ui.painter().clear();
      ui.frame([&](Region& r) { outcome = show_vector_library_content(r, {memory, input}, view, category, search); });
    }
    // Names from an earlier call are dropped, so a control that is no longer drawn cannot be found
    // by mistake.
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  // Compares whole strings, so a shortened label or a part of a longer text does not match.
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Returns the outcome of the last frame the click ran and leaves the `outcome` member alone. The
  // pointer is then moved away so that later frames draw nothing as hovered.
  LibraryOutcome click_at(float x, float y) {
    LibraryOutcome last;
    ui.click({x, y}, [&](Region& r) { last = show_vector_library_content(r, {memory, input}, view, category, search); });
    ui.pointer_away();
    return last;
  }
};

// The "All" row is listed with a count of 0 even when the catalogue has no categories, and the
// footer still gives its summary.
TEST(VectorLibraryDialogView, AnEmptyCatalogSaysNothingWasFound) {
  Dialog d;
  d.frame();
  EXPECT_TRUE(d.painted("All"));
  EXPECT_TRUE(d.painted("0"));
  EXPECT_TRUE(d.painted("No icons found"));
  EXPECT_TRUE(d.painted("Try another search or category."));
  EXPECT_TRUE(d.painted("0 icons. Right-click one you saved to delete it."));
  EXPECT_TRUE(d.controls.contains("vector_library_search"));
}

TEST(VectorLibraryDialogView, CardsPreviewsAndTheButtonLabel) {
  Dialog d;
  // The second entry's bytes are the ones the fixture's painter refuses, so exactly one of the two
  // cards falls back to the placeholder.
  d.catalog.categories["Home"] = {entry("Home", "01-wall-clock", false), entry("Home", "zz", true, "broken")};
  d.view.machine = core_types::machine::MachineType::LaserCutter;
  d.frame();
  EXPECT_TRUE(d.painted("Wall Clock"));
  EXPECT_TRUE(d.painted("+ Line operation"));
  EXPECT_TRUE(d.painted("2 icons. Right-click one you saved to delete it."));
  EXPECT_TRUE(d.controls.contains("vector_library_card_0"));
  EXPECT_TRUE(d.controls.contains("vector_library_card_1"));
  // Only the icon without a preview shows the question mark.
  const auto texts = d.ui.painter().texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "?"), 1);

  // The search leaves only the clock, which also checks the singular "1 icon". Changing the
  // machine in the same step shows that the button label follows it from frame to frame.
  d.search = "clock";
  d.view.machine = core_types::machine::MachineType::CNCRouter;
  d.frame();
  EXPECT_TRUE(d.painted("1 icon. Right-click one you saved to delete it."));
  EXPECT_TRUE(d.painted("+ Profile toolpath"));
}

TEST(VectorLibraryDialogView, OnlyCardsInSightRenderTheirPreviews) {
  Dialog d;
  std::vector<cat::VectorLibraryEntry>& list = d.catalog.categories["Home"];
  // Starting at 1000 gives every stem four digits, so text order and number order agree and
  // icon1299 is card 299.
  for (int i = 0; i < 300; ++i) list.push_back(entry("Home", "icon" + std::to_string(1000 + i), false));
  std::set<std::string> painted;
  // Replaces the fixture's painter with one that notes who asked for a preview. The set gathers
  // both passes of `frame`, so it also catches a card rendered in the first pass only.
  d.view.paint_preview = [&](const cat::VectorLibraryEntry& e, const widgets::Rect&) {
    painted.insert(e.stem);
    return true;
  };
  d.frame();
  EXPECT_TRUE(d.painted("300 icons. Right-click one you saved to delete it."));
  EXPECT_TRUE(d.controls.contains("vector_library_card_0"));
  // A card out of sight must leave no control name as well as no preview, which shows that the
  // card was not built at all.
  EXPECT_FALSE(d.controls.contains("vector_library_card_299"));
  EXPECT_TRUE(painted.contains("icon1000"));
  EXPECT_FALSE(painted.contains("icon1299"));
  // A few rows of a 1000-wide dialog are in sight, not a hundred.
  EXPECT_LT(painted.size(), 60u);
}

TEST(VectorLibraryDialogView, SidebarRowsAndTheSelectedOneAreNamedForTests) {
  Dialog d;
  d.catalog.categories["Home"] = {entry("Home", "clock", false)};
  d.catalog.categories["Food_Drink"] = {entry("Food_Drink", "cup", false)};
  d.category = "Food_Drink";
  d.frame();
  // The three underscores in the first name are right: one ends the prefix and two belong to
  // "__all__".
  for (const char* name : {"vector_library_category___all__", "vector_library_category_Home",
                           "vector_library_category_Food_Drink", "vector_library_category_selected_Food_Drink"}) {
    EXPECT_TRUE(d.controls.contains(name)) << name;
  }
  // Exactly one row may carry the selected name, so the other two are checked to be without it.
  EXPECT_FALSE(d.controls.contains("vector_library_category_selected___all__"));
  EXPECT_FALSE(d.controls.contains("vector_library_category_selected_Home"));
}

TEST(VectorLibraryDialogView, ClickingAPreviewPlacesItsIcon) {
  Dialog d;
  d.catalog.categories["Home"] = {entry("Home", "clock", false), entry("Home", "lamp", false)};
  d.frame();
  ASSERT_TRUE(d.controls.contains("vector_library_card_1"));
  // Index 1 is the lamp, so a click that reached the wrong card would show up in the stem below.
  const test_state::Rect card = d.controls.at("vector_library_card_1");
  // The preview is the card's top part, 8 in from its edge.
  const LibraryOutcome out = d.click_at(card.x + 60.0f, card.y + 60.0f);
  ASSERT_TRUE(out.entry.has_value());
  EXPECT_EQ(out.entry->stem, "lamp");
  EXPECT_EQ(out.action, vector_library::dialog::CardAction::place);
}

TEST(VectorLibraryDialogView, ADeletedRememberedCategoryFallsBackToAll) {
  Dialog d;
  d.catalog.categories["Home"] = {entry("Home", "clock", false)};
  d.category = "gone";
  d.frame();
  // The fallback is written to the caller's string and not just used for drawing. The second half
  // checks the opposite case: a category that exists is left alone.
  EXPECT_EQ(d.category, "__all__");
  EXPECT_TRUE(d.painted("All icons"));
  d.category = "Home";
  d.frame();
  EXPECT_EQ(d.category, "Home");
}

TEST(VectorLibraryGlyph, HeartIsOneOpenStrokeOfSeventyThreePoints) {
  widgets::RecordingPainter painter;
  paint_vector_library_toolbar_icon(painter, {{0, 0}, {40, 40}}, {10, 20, 30, 255});
  // A fully transparent colour still records a line, only with width 0, so two shapes are expected
  // and not one.
  paint_vector_library_toolbar_icon(painter, {{0, 0}, {40, 40}}, {10, 20, 30, 0});
  const auto lines = painter.of_kind(widgets::Shape::Kind::polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].path.size(), 73u);
  EXPECT_FALSE(lines[0].closed);
  EXPECT_FLOAT_EQ(lines[0].width, 1.85f);
  EXPECT_FLOAT_EQ(lines[1].width, 0.0f);
}

// Draws the new-category content directly, first with a usable name and then with blanks only.
// Saving also asks to close, and blanks do not count as a name.
TEST(NewCategoryDialogView, SaveNeedsANameAndTheFooterCountsShapes) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  input::InputSnapshot input;
  test_state::set_recording(true);
  (void)test_state::take_controls();
  std::string name = "user-shapes";
  NewCategoryOutcome out;
  // Keeps the outcome of the latest frame in `out`; `pending` is the number of shapes the footer
  // reports.
  auto frame = [&](std::size_t pending) {
    ui.frame([&](Region& r) { out = show_new_category_content(r, {memory, input}, name, pending); });
  };
  frame(1);
  const auto texts = ui.painter().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1 shape selected."), texts.end());
  std::map<std::string, test_state::Rect> controls;
  for (auto& c : test_state::take_controls()) controls[c.name] = c.rect;
  ASSERT_TRUE(controls.contains("vector_library_new_category_save"));
  // The button's place is kept and used again for the second click, which relies on the layout not
  // moving when the name or the count changes.
  const test_state::Rect save = controls.at("vector_library_new_category_save");
  ui.click({save.x + save.width / 2, save.y + save.height / 2}, [&](Region& r) {
    out = show_new_category_content(r, {memory, input}, name, 3);
  });
  EXPECT_TRUE(out.save);
  EXPECT_TRUE(out.close);

  name = "   ";
  // The pointer leaves first, so the frame with the blank name is drawn without the button being
  // hovered from the last click.
  ui.pointer_away();
  frame(3);
  ui.click({save.x + save.width / 2, save.y + save.height / 2}, [&](Region& r) {
    out = show_new_category_content(r, {memory, input}, name, 3);
  });
  EXPECT_FALSE(out.save);
  const auto later = ui.painter().texts();
  EXPECT_NE(std::find(later.begin(), later.end(), "3 shapes selected."), later.end());
  test_state::set_recording(false);
}

}  // namespace library_dialog_view_tests
}  // namespace app::vector_library_view

namespace app::vector_library_view {
namespace library_dialog_view_tests {

// Points the data directory at a folder of the test's own for its scope.
class DataDirectory {
 public:
  // The old value is copied into a string before setenv, because the pointer from getenv may not
  // survive the change.
  explicit DataDirectory(const std::filesystem::path& path) {
    if (const char* old = ::getenv("QUARN_DESIGNER_DATA_DIR")) previous_ = old;
    ::setenv("QUARN_DESIGNER_DATA_DIR", path.c_str(), 1);
  }
  // An unset variable is put back as unset and not as an empty value, which is why the old one is
  // held in an optional.
  ~DataDirectory() {
    if (previous_) {
      ::setenv("QUARN_DESIGNER_DATA_DIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("QUARN_DESIGNER_DATA_DIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

// The whole dialog in the application, over a data folder holding one
// saved icon that does not parse, found by the search "broken".
struct WholeDialog : model_testing::WindowlessApp {
  // The order of these members matters. The folder must exist before `scope` points the variable
  // at it, and destruction runs backwards, so the variable is restored before the folder object
  // goes.
  importers::testing::TempFolder data{"vl-dialog"};
  DataDirectory scope{data.path()};
  HeadlessUi ui{false, {1400.0f, 900.0f}};
  std::filesystem::path icon = data.path() / "vector_library" / "mine" / "broken.svg";
  std::map<std::string, test_state::Rect> controls;

  WholeDialog() {
    std::filesystem::create_directories(icon.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the catalogue is first read.
    std::ofstream(icon) << "not an svg";
    test_state::set_recording(true);
    (void)test_state::take_controls();
    // The user's own category, so that built-in icons of a like name stay
    // out of the grid.
    memory.set(ui_memory::Id("vector_library_dialog").with("category"), std::string("mine"));
    memory.set(ui_memory::Id("vector_library_dialog").with("search"), std::string("broken"));
    // Sets the request that the window function takes on its first frame, so the tests open the
    // dialog in the way the app does.
    memory.set(ui_memory::Id("show_vector_library_dialog"), true);
  }
  ~WholeDialog() { test_state::set_recording(false); }
  // One interface frame, which opens no dialog, then the blocking step
  // after it, which asks what the frame left.
  void frame() {
    // The number of questions is compared before and after drawing. Anything asked inside the
    // frame fails here, while the deferred ones run at the end, after the check.
    const std::size_t asked_before = dialogs.asked.size();
    ui.frame([&](Region&) {
      show_vector_library_dialog_with(app, [](const cat::VectorLibraryEntry& e, const widgets::Rect&) {
        // Saved icons have no preview here and so show the placeholder, which can still be clicked
        // and opens the same menu.
        return !e.is_user;
      });
    });
    EXPECT_EQ(dialogs.asked.size(), asked_before) << "a dialog opened inside the frame";
    // Unlike `Dialog::frame`, this does not clear the map, so a name seen in any earlier frame
    // stays. That makes a missing name the stronger statement: the control was never drawn.
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
    deferred_dialogs::run_deferred(memory, dialogs);
  }
  widgets::Vec2 centre(const std::string& name) {
    const test_state::Rect r = controls.at(name);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  // Hover, press and release each get a frame of their own, because ImGui finds clicks by
  // comparing the button's state between frames. Button 1 is the right one.
  void click(widgets::Vec2 at, int button = 0) {
    ui.pointer_at(at);
    frame();
    ImGui::GetIO().MouseDown[button] = true;
    frame();
    ImGui::GetIO().MouseDown[button] = false;
    frame();
  }
  bool open() const { return memory.get_or(app::slots::vector_library_dialog_open, false); }
};

TEST(VectorLibraryDialogWindow, AnIconThatDoesNotParseFailsToPlaceAndTheDialogStays) {
  WholeDialog d;
  // The first frame takes the open request and the second uses the sizes measured in the first.
  d.frame();
  d.frame();
  ASSERT_TRUE(d.open());
  ASSERT_TRUE(d.controls.contains("vector_library_card_0"));
  // The category and the search together leave only the saved icon, so card 0 is known to be the
  // broken one.
  EXPECT_FALSE(d.controls.contains("vector_library_card_1"));
  const test_state::Rect card = d.controls.at("vector_library_card_0");
  d.click({card.x + 60.0f, card.y + 60.0f});
  // The only dialog shown is the error. Nothing was added to the project, and the library stays
  // open for another choice.
  ASSERT_EQ(d.dialogs.asked.size(), 1u);
  EXPECT_EQ(d.dialogs.asked[0].title, "Vector Library");
  EXPECT_TRUE(d.dialogs.asked[0].text.starts_with("SVG parse error: ")) << d.dialogs.asked[0].text;
  EXPECT_TRUE(d.app.state.store.project.drawing().shapes().empty());
  EXPECT_TRUE(d.open());
}

TEST(VectorLibraryDialogWindow, DeletingASavedIconAsksFirst) {
  // Runs the same steps with both answers, each on a fresh app and folder, so the answer alone
  // decides the result.
  for (const bool yes : {false, true}) {
    WholeDialog d;
    d.dialogs.yes_no_answers = {yes};
    d.frame();
    d.frame();
    const test_state::Rect card = d.controls.at("vector_library_card_0");
    d.click({card.x + 60.0f, card.y + 60.0f}, 1);  // the preview's menu
    // The menu has to stay open with the pointer gone, and the next frame draws it without hover.
    d.ui.pointer_away();
    d.frame();
    const auto texts = d.ui.painter().texts();
    ASSERT_NE(std::find(texts.begin(), texts.end(), "Delete"), texts.end());
    // The menu opens at the pointer; its one button holds the "Delete" text.
    d.ui.painter().clear();
    d.frame();
    // The position is searched for in the painted shapes, since the menu opens where the pointer
    // was. It is moved 4 points in from the text's corner so that the click lands inside the
    // button and not on an edge.
    widgets::Vec2 at{};
    for (const widgets::Shape& s : d.ui.painter().shapes()) {
      if (s.kind == widgets::Shape::Kind::text && s.text == "Delete") at = s.rect.min + widgets::Vec2{4.0f, 4.0f};
    }
    d.click(at);
    const auto& asked = d.dialogs.asked;
    ASSERT_FALSE(asked.empty());
    // The last question is the one checked, and its text carries the display name "Broken", not
    // the file name.
    EXPECT_EQ(asked.back().kind, "yes_no");
    EXPECT_EQ(asked.back().title, "Delete icon");
    EXPECT_EQ(asked.back().text, "Delete \"Broken\" from your vector library?\nThis cannot be undone.");
    // With No the file remains, and with Yes it is gone by the time the click's last frame has run
    // its deferred step.
    EXPECT_EQ(std::filesystem::exists(d.icon), !yes);
    const auto catalog = cat::VectorLibraryCatalog::cached(d.memory);
    // The category held only this icon, so it disappears from the reloaded catalogue together with
    // the file and stays when the answer was No.
    EXPECT_EQ(catalog.categories.contains("mine"), !yes);
  }
}

}  // namespace library_dialog_view_tests
}  // namespace app::vector_library_view
