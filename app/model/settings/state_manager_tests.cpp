/*
 * Checks the interface's shared state against real files: projects and settings are written to a
 * ConfigDir, changed through StateManager or UiState, and read back by another load or a second
 * manager. The tests of the two resets share a pair of helpers. `busy` fills a UiState with
 * recognisable values and `what_is_kept` reports which of them survived, so each test only names
 * the fields it expects to stay. The last two tests check the QR text and the CNC limits without
 * files.
 */
#include "app/model/settings/state_manager.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::state {
namespace state_manager_tests {

using core::settings::testing::ConfigDir;
namespace fs = std::filesystem;

// Saving A, B and Bracket in turn leaves Bracket first. Saving A again must move its entry instead
// of adding a second one, which gives A, Bracket, B. Names are the file names without their
// extension.
TEST(StateManager, SavedProjectsGoFirstInTheRecentListUnderTheirFileName) {
  ConfigDir dir;
  StateManager state(dir.path());
  EXPECT_TRUE(state.recent_projects.empty());
  for (const char* name : {"A", "B", "Bracket"}) {
    ASSERT_TRUE(state.save_project(dir.path() / (std::string(name) + ".quarn-cnc")).ok()) << name;
  }
  // Stops the test on a wrong size, since the indexing below would otherwise run past the end.
  ASSERT_EQ(state.recent_projects.size(), 3u);
  EXPECT_EQ(state.recent_projects[0].name, "Bracket");
  ASSERT_TRUE(state.save_project(dir.path() / "A.quarn-cnc").ok());
  std::vector<std::string> names;
  for (const auto& e : state.recent_projects) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Bracket", "B"}));
  // The file holds the same list, and a new start reads it back.
  EXPECT_EQ(StateManager(dir.path()).recent_projects, state.recent_projects);
}

// A bare ProjectStore writes files whose layer data disagree, and `load_project` has to bring them
// into range. The first file has no layers but a current layer of 3; the second has two layers,
// one colour and a current layer of 5.
TEST(StateManager, OpeningAFileWithoutLayersKeepsTheActiveLayerInRange) {
  ConfigDir dir;
  core::project_store::ProjectStore writer;
  writer.project.layers.clear();
  writer.project.layer_colors.clear();
  writer.project.current_layer = 3;
  fs::path file = dir.path() / "empty.quarn-cnc";
  ASSERT_TRUE(writer.save(file).ok());

  StateManager state(dir.path());
  auto opened = state.load_project(file);
  ASSERT_TRUE(opened.ok()) << opened.message();
  EXPECT_FALSE(opened.value().has_value());
  EXPECT_EQ(state.ui.layer_colors.size(), state.ui.layer_names.size());
  // No index is valid for an empty list, so either outcome passes: no layers at all, or an active
  // layer within the list.
  EXPECT_TRUE(state.ui.layer_names.empty() || state.ui.active_layer < state.ui.layer_names.size());
  EXPECT_EQ(state.recent_projects.at(0).name, "empty");
  ASSERT_TRUE(state.save_project().ok());

  // A failed open must leave the recent list alone, so it still has the single entry of the file
  // opened and saved above.
  EXPECT_FALSE(state.load_project(dir.path() / "missing.quarn-cnc").ok());
  EXPECT_EQ(state.recent_projects.size(), 1u);

  writer.project.layers = {"A", "B"};
  writer.project.layer_colors = {{1, 2, 3, 255}};
  writer.project.current_layer = 5;
  ASSERT_TRUE(writer.save(file).ok());
  ASSERT_TRUE(state.load_project(file).ok());
  EXPECT_EQ(state.ui.layer_names, (std::vector<std::string>{"A", "B"}));
  EXPECT_LT(state.ui.active_layer, 2u);
  // One stored colour for two layers: A keeps its own and B gets a padded one.
  EXPECT_EQ(state.ui.layer_colors.size(), 2u);
  EXPECT_EQ(state.ui.layer_colors[0], (LayerColor{1, 2, 3, 255}));
}

TEST(StateManager, ThemeChoiceSavesTheSettingsWithTheToolbarInUse) {
  ConfigDir dir;
  StateManager state(dir.path());
  // Changed in `ui` only, so finding it in the file below proves that saving copies the
  // interface's toolbar flags into the settings first.
  state.ui.left_toolbar_vertical = false;
  // The theme starts out dark, so choice 0 changes nothing and must not create a settings file.
  EXPECT_EQ(state.set_theme_choice(0), StateManager::ThemeEffect::None);
  EXPECT_FALSE(dir.has("settings.json"));
  EXPECT_EQ(state.set_theme_choice(1), StateManager::ThemeEffect::ApplyStyle);
  AppSettings saved = core::settings::load_settings(dir.path());
  EXPECT_EQ(saved.theme, Theme::Light);
  EXPECT_FALSE(saved.left_toolbar_vertical_icons);
  EXPECT_EQ(state.set_theme_choice(2), StateManager::ThemeEffect::Repaint);
  EXPECT_TRUE(core::settings::load_settings(dir.path()).follow_system_theme);

  // Without a configuration directory the choice works in memory only.
  StateManager nowhere(std::nullopt);
  EXPECT_EQ(nowhere.set_theme_choice(1), StateManager::ThemeEffect::ApplyStyle);
  EXPECT_EQ(nowhere.theme, Theme::Light);
}

TEST(UiState, ResetGivesTheDefaultLayerTheThemeColourAndReadsTheToolbarFlags) {
  ConfigDir dir;
  AppSettings s = AppSettings::defaults();
  s.left_toolbar_vertical_icons = false;
  s.left_toolbar_vertical_two_column = true;
  ASSERT_TRUE(core::settings::save_settings(s, dir.path()).ok());

  UiState ui;
  // The layers are still just the default one, so this colour has to give way to the dark theme's.
  ui.layer_colors = {{1, 2, 3, 255}};
  ui.selected_shape = 4;
  ui.drafting = true;
  ui.reset(Theme::Dark, dir.path());
  EXPECT_EQ(ui.layer_colors, (std::vector<LayerColor>{{100, 213, 240, 255}}));
  EXPECT_FALSE(ui.selected_shape.has_value());
  EXPECT_FALSE(ui.drafting);
  EXPECT_FALSE(ui.left_toolbar_vertical);
  EXPECT_TRUE(ui.left_toolbar_two_columns);

  ui.layer_names = {"Cut", "Engrave"};
  // Two layers with one colour: `reset` must leave even this uneven pair untouched. Only
  // `pad_layer_colors` fills the gap, giving Engrave the light theme's colour.
  ui.layer_colors = {{1, 2, 3, 255}};
  ui.active_layer = 1;
  ui.reset(Theme::Light, dir.path());
  EXPECT_EQ(ui.layer_names, (std::vector<std::string>{"Cut", "Engrave"}));
  EXPECT_EQ(ui.layer_colors, (std::vector<LayerColor>{{1, 2, 3, 255}}));
  EXPECT_EQ(ui.active_layer, 1u);
  ui.pad_layer_colors(Theme::Light);
  EXPECT_EQ(ui.layer_colors.back(), kLightThemeLayerColor);
}

// Every field away from its initial value.
UiState busy() {
  UiState ui;
  ui.selected_shape = 2;
  ui.primary_shape = 3;
  // Index 0 is a real selection; what counts is that the optional holds a value.
  ui.selected_guideline = 0;
  ui.selected_model = 1;
  ui.layer_names = {"Cut", "Engrave"};
  ui.layer_colors = {{1, 2, 3, 255}, {4, 5, 6, 255}};
  ui.active_layer = 1;
  ui.left_toolbar_vertical = false;
  ui.left_toolbar_two_columns = true;
  ui.square_draft = SquareDraft{};
  ui.circle_draft = CircleDraft{};
  ui.ellipse_draft = EllipseDraft{};
  ui.polygon_draft = PolygonDraft{};
  ui.star_draft = StarDraft{};
  ui.arc_draft = ArcDraftState{};
  ui.text_draft = TextDraftState{};
  // The plain record converts through QrCodeDraftState's one-argument constructor, which leaves
  // the editing group empty and the rotation at 0.
  ui.qr_code_draft = core::qr_code::StoredQrCode{};
  ui.polyline_points = std::vector<PointF32>{{0, 0}};
  ui.node_edit = NodeEditDraftState{};
  ui.trim = TrimDraftState{};
  ui.drafting = true;
  ui.guideline_placing = true;
  // The initial mode is 2, so 1 can be told apart from a measure tool that was reset.
  ui.measure.mode = 1;
  // An empty pick set is enough here, because a panel is open while its set is present, whatever
  // the set holds.
  ui.repeat_picks = ShapeIndexSet{};
  ui.circular_repeat_picks = ShapeIndexSet{};
  ui.mirror.picks = ShapeIndexSet{};
  ui.boolean_op.picks = ShapeIndexSet{};
  ui.offset.picks = ShapeIndexSet{0};
  ui.join.picks = ShapeIndexSet{};
  ui.fillet.picks = ShapeIndexSet{};
  ui.shape_form.x_text = "12.00";
  return ui;
}

// One line of the survey. The name serves both as the key the tests look up and as the message
// when a check fails.
struct Kept {
  const char* name;
  bool still_set;
};

// Whether each field still holds what `busy` put there.
std::vector<Kept> what_is_kept(const UiState& ui) {
  // A field added to UiState needs a value in `busy` and a line here, or the reset tests won't
  // notice it. The names must match those the tests expect, letter for letter. The toolbar flags
  // are not listed; each reset test checks them separately.
  return {
      {"selected shape", ui.selected_shape.has_value()},
      {"primary shape", ui.primary_shape.has_value()},
      {"selected guideline", ui.selected_guideline.has_value()},
      {"selected model", ui.selected_model.has_value()},
      {"layers", ui.layer_names.size() == 2 && ui.active_layer == 1},
      {"square draft", ui.square_draft.has_value()},
      {"circle draft", ui.circle_draft.has_value()},
      {"ellipse draft", ui.ellipse_draft.has_value()},
      {"polygon draft", ui.polygon_draft.has_value()},
      {"star draft", ui.star_draft.has_value()},
      {"arc draft", ui.arc_draft.has_value()},
      {"text draft", ui.text_draft.has_value()},
      {"QR draft", ui.qr_code_draft.has_value()},
      {"polyline", ui.polyline_points.has_value()},
      {"node edit", ui.node_edit.has_value()},
      {"trim", ui.trim.has_value()},
      {"drafting", ui.drafting},
      {"guideline placing", ui.guideline_placing},
      {"measure", ui.measure.mode == 1},
      {"repeat panel", ui.repeat_picks.has_value()},
      {"circular repeat panel", ui.circular_repeat_picks.has_value()},
      {"mirror panel", ui.mirror.picks.has_value()},
      {"boolean panel", ui.boolean_op.picks.has_value()},
      {"offset panel", ui.offset.picks.has_value()},
      {"join panel", ui.join.picks.has_value()},
      {"fillet panel", ui.fillet.picks.has_value()},
      {"form texts", !ui.shape_form.x_text.empty()},
  };
}

TEST(UiState, DraftResetEndsDraftsAndClosesPanelsOnly) {
  UiState ui = busy();
  ui.reset_draft_state();
  const std::set<std::string> kept{"selected shape", "primary shape", "selected guideline", "selected model",
                                   "layers",         "measure",       "fillet panel",       "form texts"};
  // Comparing for equality works both ways: a field that should stay but was cleared fails, and so
  // does a draft or panel that should have ended but is still set.
  for (const Kept& k : what_is_kept(ui)) EXPECT_EQ(k.still_set, kept.count(k.name) == 1) << k.name;
  EXPECT_FALSE(ui.left_toolbar_vertical);
  EXPECT_TRUE(ui.left_toolbar_two_columns);
}

TEST(UiState, ResetKeepsOnlyTheLayersAndTakesTheToolbarFromTheSettings) {
  ConfigDir dir;
  AppSettings s = AppSettings::defaults();
  // The opposite of what `busy` sets for both flags, so a reset that left them alone would fail.
  s.left_toolbar_vertical_icons = true;
  s.left_toolbar_vertical_two_column = false;
  ASSERT_TRUE(core::settings::save_settings(s, dir.path()).ok());
  UiState ui = busy();
  ui.reset(Theme::Dark, dir.path());
  // The name is wrapped in a std::string because comparing two char pointers would compare
  // addresses, not text.
  for (const Kept& k : what_is_kept(ui)) EXPECT_EQ(k.still_set, std::string(k.name) == "layers") << k.name;
  EXPECT_TRUE(ui.left_toolbar_vertical);
  EXPECT_FALSE(ui.left_toolbar_two_columns);
}

// White space only decides whether there is a text at all. An accepted payload is returned
// untrimmed, so " a " keeps both of its spaces.
TEST(UiState, QrTextDraftNeedsMoreThanWhiteSpace) {
  core::qr_code::StoredQrCode draft;
  draft.payload = "   ";
  EXPECT_EQ(resolved_text_payload(draft).message(), "Enter text or a URL for the QR code.");
  draft.payload = " a ";
  EXPECT_EQ(resolved_text_payload(draft).value(), " a ");
}

TEST(CncLimits, TakenFromTheMotionSettings) {
  // The four values are given by position. The first of each pair serves the first two axes and
  // the second the third axis, so rates of 2400 and 600 become 2400, 2400, 600.
  auto limits = cnc_limits({2400.0f, 600.0f, 150.0f, 40.0f});
  EXPECT_EQ(limits.max_rate, (std::array<float, 3>{2400.0f, 2400.0f, 600.0f}));
  EXPECT_EQ(limits.acceleration, (std::array<float, 3>{150.0f, 150.0f, 40.0f}));
  // Expected although none of the four motion values supplies it.
  EXPECT_EQ(limits.junction_deviation, 0.01f);
  // Ties the two sets of defaults together: changing one without the other fails here.
  EXPECT_EQ(cnc_limits(core::settings::CncMotionSettings{}), core::gcode::time_estimate::default_cnc_limits());
}

}  // namespace state_manager_tests
}  // namespace app::state
