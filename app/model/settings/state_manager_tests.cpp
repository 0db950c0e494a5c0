#include "app/model/settings/state_manager.hpp"

#include <gtest/gtest.h>

#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::state {
namespace {

using core::settings::testing::ConfigDir;
namespace fs = std::filesystem;

TEST(StateManager, SavedProjectsGoFirstInTheRecentListUnderTheirFileName) {
  ConfigDir dir;
  StateManager state(dir.path());
  EXPECT_TRUE(state.recent_projects.empty());
  for (const char* name : {"A", "B", "Bracket"}) {
    ASSERT_TRUE(state.save_project(dir.path() / (std::string(name) + ".quarn-cnc")).ok()) << name;
  }
  ASSERT_EQ(state.recent_projects.size(), 3u);
  EXPECT_EQ(state.recent_projects[0].name, "Bracket");
  ASSERT_TRUE(state.save_project(dir.path() / "A.quarn-cnc").ok());
  std::vector<std::string> names;
  for (const auto& e : state.recent_projects) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Bracket", "B"}));
  // The file holds the same list, and a new start reads it back.
  EXPECT_EQ(StateManager(dir.path()).recent_projects, state.recent_projects);
}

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
  EXPECT_TRUE(state.ui.layer_names.empty() || state.ui.active_layer < state.ui.layer_names.size());
  EXPECT_EQ(state.recent_projects.at(0).name, "empty");
  ASSERT_TRUE(state.save_project().ok());

  EXPECT_FALSE(state.load_project(dir.path() / "missing.quarn-cnc").ok());
  EXPECT_EQ(state.recent_projects.size(), 1u);

  writer.project.layers = {"A", "B"};
  writer.project.layer_colors = {{1, 2, 3, 255}};
  writer.project.current_layer = 5;
  ASSERT_TRUE(writer.save(file).ok());
  ASSERT_TRUE(state.load_project(file).ok());
  EXPECT_EQ(state.ui.layer_names, (std::vector<std::string>{"A", "B"}));
  EXPECT_LT(state.ui.active_layer, 2u);
  EXPECT_EQ(state.ui.layer_colors.size(), 2u);
  EXPECT_EQ(state.ui.layer_colors[0], (LayerColor{1, 2, 3, 255}));
}

TEST(StateManager, ThemeChoiceSavesTheSettingsWithTheToolbarInUse) {
  ConfigDir dir;
  StateManager state(dir.path());
  state.ui.left_toolbar_vertical = false;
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
  ui.layer_colors = {{1, 2, 3, 255}};
  ui.active_layer = 1;
  ui.reset(Theme::Light, dir.path());
  EXPECT_EQ(ui.layer_names, (std::vector<std::string>{"Cut", "Engrave"}));
  EXPECT_EQ(ui.layer_colors, (std::vector<LayerColor>{{1, 2, 3, 255}}));
  EXPECT_EQ(ui.active_layer, 1u);
  ui.pad_layer_colors(Theme::Light);
  EXPECT_EQ(ui.layer_colors.back(), kLightThemeLayerColor);
}

TEST(UiState, DraftResetEndsDraftsOnly) {
  UiState ui;
  ui.selected_shape = 2;
  ui.qr_code_draft = core::qr_code::StoredQrCode{};
  ui.polyline_points = std::vector<std::array<double, 2>>{{0, 0}};
  ui.drafting = true;
  ui.reset_draft_state();
  EXPECT_EQ(ui.selected_shape, 2u);
  EXPECT_FALSE(ui.qr_code_draft || ui.polyline_points || ui.drafting);
}

TEST(UiState, QrTextDraftNeedsMoreThanWhiteSpace) {
  core::qr_code::StoredQrCode draft;
  draft.payload = "   ";
  EXPECT_EQ(resolved_text_payload(draft).message(), "Enter text or a URL for the QR code.");
  draft.payload = " a ";
  EXPECT_EQ(resolved_text_payload(draft).value(), " a ");
}

TEST(CncLimits, TakenFromTheMotionSettings) {
  auto limits = cnc_limits({2400.0f, 600.0f, 150.0f, 40.0f});
  EXPECT_EQ(limits.max_rate, (std::array<float, 3>{2400.0f, 2400.0f, 600.0f}));
  EXPECT_EQ(limits.acceleration, (std::array<float, 3>{150.0f, 150.0f, 40.0f}));
  EXPECT_EQ(limits.junction_deviation, 0.01f);
  EXPECT_EQ(cnc_limits(core::settings::CncMotionSettings{}), core::gcode::time_estimate::default_cnc_limits());
}

}  // namespace
}  // namespace app::state
