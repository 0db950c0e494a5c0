/*
 * Checks the menu model with GoogleTest by calling its functions directly, with no window drawn.
 * The View cases follow a flag from the in-memory project or interface state to disk and back
 * through a fresh load, so a value that only changed in memory fails. The popup and theme cases
 * instead read and write UiMemory, where the slot key used by the test has to match the one used
 * by the menu code. No fixture is shared: each test builds its own stores, and those that touch
 * the disk create their own ConfigDir.
 */
#include "app/model/menus/view_help_menus.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/menus/home_position_popup.hpp"
#include "app/model/menus/material_popup.hpp"
#include "app/model/menus/reference_point_popup.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/shell_slots.hpp"
#include "app/platform/release_transport.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::menus {
namespace view_help_menus_tests {

using core::project_store::Project;
using core_types::machine::MachineType;
using ui_memory::Id;

// Keeps menu order, so comparing the result with a list checks order and count as well as wording.
// Only string views are copied out of the temporary entries, so the label text itself must outlive
// them.
std::vector<std::string_view> switch_labels(MachineType machine) {
  std::vector<std::string_view> out;
  for (const ViewSwitch& entry : view_switches(machine)) out.push_back(entry.label);
  return out;
}

// Whole lists are compared, so a new, renamed or moved switch has to be entered here for both
// machines. The two lists differ only in the last router entry.
TEST(ViewMenu, StartPositionsAreOfferedOnlyInRouterProjects) {
  EXPECT_EQ(switch_labels(MachineType::CNCRouter),
            (std::vector<std::string_view>{"Show Center Grid", "Show Reference Point", "Show Rulers",
                                           "Show Cursor Cross", "Show Grid", "Show Toolpath Start Positions"}));
  EXPECT_EQ(switch_labels(MachineType::LaserCutter),
            (std::vector<std::string_view>{"Show Center Grid", "Show Reference Point", "Show Rulers",
                                           "Show Cursor Cross", "Show Grid"}));
}

// Each switch flips its own field only, marks the project changed also
// when flipped back, and is saved with the project.
TEST(ViewMenu, EachSwitchFlipsItsFieldMarksTheProjectAndIsSaved) {
  core::settings::testing::ConfigDir dir;
  std::vector<ViewSwitch> all = view_switches(MachineType::CNCRouter);
  // The guidelines switch sits below the toolbar layout and is not part of view_switches, so it is
  // added by hand to get the same checks.
  all.push_back(guidelines_switch());
  for (const ViewSwitch& entry : all) {
    core::project_store::ProjectStore store;
    ui_memory::UiMemory memory;
    // A full copy taken before the first flip; every later comparison in the loop is made against
    // it.
    const Project before = store.project;
    flip_view_switch(store.project, memory, entry);
    EXPECT_NE(store.project.*entry.field, before.*entry.field) << entry.label;
    EXPECT_TRUE(store.project.has_unsaved_changes) << entry.label;

    const std::filesystem::path file = dir.path() / "view.quarn-cnc";
    ASSERT_TRUE(store.save(file).ok()) << entry.label;
    // Loading into a new store means the flipped value can only have come from the file. The field
    // is a bool, so differing from the starting value is the same as being flipped.
    core::project_store::ProjectStore reopened;
    ASSERT_TRUE(reopened.load_for_machine_type(file, MachineType::CNCRouter).ok()) << entry.label;
    EXPECT_NE(reopened.project.*entry.field, before.*entry.field) << entry.label;

    // Cleared by hand, so that the flag found set further down must come from the second flip and
    // not be left over from the first.
    store.project.has_unsaved_changes = false;
    flip_view_switch(store.project, memory, entry);
    EXPECT_EQ(store.project.*entry.field, before.*entry.field) << entry.label;
    EXPECT_TRUE(store.project.has_unsaved_changes) << entry.label;
    Project others = store.project;  // nothing else moved
    // The second flip has set this flag, so it is cleared in the copy; otherwise the comparison of
    // whole projects would fail on it alone.
    others.has_unsaved_changes = false;
    EXPECT_TRUE(others == before) << entry.label;
  }
}

TEST(ViewMenu, TheChosenLayoutIsShownSelected) {
  struct Case {
    bool vertical, two;
    ToolbarLayout shown;
  };
  // All four flag combinations. The two-column flag counts only while the toolbar is vertical:
  // false with true still shows horizontal, true with true shows two columns.
  const Case cases[] = {{false, false, ToolbarLayout::horizontal},
                        {false, true, ToolbarLayout::horizontal},
                        {true, false, ToolbarLayout::vertical},
                        {true, true, ToolbarLayout::two_columns}};
  for (const Case& c : cases) {
    state::UiState ui;
    ui.left_toolbar_vertical = c.vertical;
    ui.left_toolbar_two_columns = c.two;
    EXPECT_EQ(current_toolbar_layout(ui), c.shown) << c.vertical << c.two;
  }
}

TEST(ViewMenu, ALayoutWritesBothFlagsAndTheThemeAtOnceAlsoWhenAlreadyChosen) {
  core::settings::testing::ConfigDir dir;
  {
    // The inner scope ends this StateManager before the settings are loaded again, so the checks
    // after it look at what reached the disk.
    state::StateManager state(dir.path());
    // Set on the state alone. Finding Light in the saved file later shows that choosing a layout
    // also carries the theme in use into the settings.
    state.theme = core::settings::Theme::Light;  // in use, not yet in the settings
    choose_toolbar_layout(state, ToolbarLayout::two_columns);
    EXPECT_TRUE(state.ui.left_toolbar_vertical);
    EXPECT_TRUE(state.ui.left_toolbar_two_columns);
  }
  core::settings::AppSettings saved = core::settings::load_settings(dir.path());
  EXPECT_TRUE(saved.left_toolbar_vertical_icons);
  EXPECT_TRUE(saved.left_toolbar_vertical_two_column);
  EXPECT_EQ(saved.theme, core::settings::Theme::Light);

  // The same layout again still rewrites the file.
  std::filesystem::remove(dir.path() / "settings.json");
  // Created after the file was removed, so both flags are set by hand to make the next choice a
  // repeat of the current layout.
  state::StateManager again(dir.path());
  again.ui.left_toolbar_vertical = true;
  again.ui.left_toolbar_two_columns = true;
  choose_toolbar_layout(again, ToolbarLayout::two_columns);
  EXPECT_TRUE(dir.has("settings.json"));
}

TEST(MaterialMenu, EntriesFollowTheMachine) {
  const auto labels = [](MachineType machine) {
    std::vector<std::string_view> out;
    for (const MaterialMenuEntry& e : material_menu_entries(machine)) out.push_back(e.label);
    return out;
  };
  EXPECT_EQ(labels(MachineType::CNCRouter),
            (std::vector<std::string_view>{"Edit Material Size", "Edit Reference Point", "Edit Home & Safe Position"}));
  // The dots after "Drawing Unit" are the single character U+2026, so three full stops would not
  // compare equal.
  EXPECT_EQ(labels(MachineType::LaserCutter),
            (std::vector<std::string_view>{"Drawing Unit\u2026", "Edit Home Position"}));
}

TEST(MaterialMenu, OpeningAPopupStoresAFreshStateFromTheProject) {
  ui_memory::UiMemory memory;
  Project project;
  core::settings::AppSettings settings;
  PopupFlags flags;
  // This first opening stores a state made from the untouched project. The edits come after it, so
  // reading "250" at the end proves that the second opening replaced the stored state instead of
  // keeping it.
  open_material_popup(MaterialPopup::size, flags, memory, project, settings);
  project.width() = 250.0f;
  project.home_x = 9.0f;
  project.reference_point = core_types::units::ReferencePoint::TopRight;
  open_material_popup(MaterialPopup::size, flags, memory, project, settings);  // again: the new size
  open_material_popup(MaterialPopup::reference_point, flags, memory, project, settings);
  open_material_popup(MaterialPopup::home_position, flags, memory, project, settings);
  // Opening one popup leaves the flags of the others alone, so all three are set after the calls
  // above, while the two Help flags stay unset.
  EXPECT_TRUE(flags.edit_material && flags.edit_reference && flags.edit_home_position);
  EXPECT_FALSE(flags.show_about || flags.show_hotkeys);

  // A popup's state is stored under its slot key combined with popup_state. The menu code has to
  // build the same Id, or these lookups find nothing.
  const auto state = [&](std::string_view key) { return Id(key).with(shell_slots::keys::popup_state); };
  // The popups hold numbers as edit text without trailing zeros: 250.0f becomes "250" and 9.0f
  // becomes "9". The reference point is held as an index, with TopRight at 1.
  EXPECT_EQ(memory.get<material_popup::EditMaterialPopup>(state(slots::edit_material_popup.key()))->width, "250");
  EXPECT_EQ(memory.get<reference_point_popup::EditReferencePointPopup>(state(slots::edit_reference_popup.key()))->selected,
            1);
  EXPECT_EQ(memory.get<home_position_popup::EditHomePositionPopup>(state(slots::edit_home_position_popup.key()))->home_x,
            "9");
}

TEST(ThemeMenu, SystemIsOfferedAndChosenOnlyWhenTheSystemReportsItsLook) {
  using core::settings::Theme;
  const auto labels = [](const ThemeMenu& menu) {
    std::vector<std::string_view> out;
    for (const ThemeChoice& c : menu.choices) out.push_back(c.label);
    return out;
  };
  // The arguments are whether the system theme is known, whether it is followed, and the theme in
  // use. With the first false, following has no effect and Light gives choice 1.
  const ThemeMenu unknown = theme_menu(false, true, Theme::Light);
  EXPECT_EQ(labels(unknown), (std::vector<std::string_view>{"Dark", "Light"}));
  EXPECT_EQ(unknown.current, 1);  // following, but the theme in use is shown
  const ThemeMenu known = theme_menu(true, true, Theme::Light);
  EXPECT_EQ(labels(known), (std::vector<std::string_view>{"Dark", "Light", "System"}));
  // Following wins over the theme in use here: Light alone would give 1, but the System entry
  // gives 2.
  EXPECT_EQ(known.current, 2);
  EXPECT_EQ(theme_menu(true, false, Theme::Dark).current, 0);

  // Read from the frame loop's flag.
  core::settings::testing::ConfigDir dir;
  state::StateManager state(dir.path());
  state.settings.follow_system_theme = true;
  ui_memory::UiMemory memory;
  // Following is already on, but os_theme_known has not been set in this memory. An unset flag
  // counts as unknown, so only Dark and Light are offered.
  EXPECT_EQ(theme_menu(state, memory).choices.size(), 2u);
  memory.set(slots::os_theme_known, true);
  EXPECT_EQ(theme_menu(state, memory).current, 2);
}

TEST(AboutWindow, RowsNameTheEditionVersionAndArchitecture) {
  const std::vector<AboutRow> rows = about_rows("x86_64");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "Edition:");
  EXPECT_EQ(rows[0].value, "Quarn CNC");
  EXPECT_EQ(rows[1].label, "Version:");
  // The version is written out, so this line has to change together with the one about_rows
  // reports.
  EXPECT_EQ(rows[1].value, "1.8.2");
  EXPECT_EQ(rows[2].label, "Architecture:");
  EXPECT_EQ(rows[2].value, "x86_64");
  // The running system's own name, as the update check sends it.
  EXPECT_EQ("linux-" + system_architecture(), release_transport::platform_text());
}

TEST(HotkeysWindow, SectionsInOrderWithLinuxKeyNames) {
  const std::vector<HotkeySection> sections = hotkey_sections();
  std::vector<std::string_view> titles;
  for (const HotkeySection& s : sections) titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string_view>{"Project", "Edit", "Select", "Draw", "Simulate"}));

  // The indexes from here on rely on the section order checked above: 0 is Project, 2 is Select
  // and 3 is Draw. Moving a section or a row means changing them.
  EXPECT_EQ(sections[0].rows[0].keys, (std::vector<std::string>{"Ctrl+N"}));
  // Alternatives are separate strings, not one joined text, because each one is drawn as its own
  // key cap.
  EXPECT_EQ(sections[0].rows[3].keys, (std::vector<std::string>{"Ctrl+Page Up", "Ctrl+Page Down"}));
  const std::vector<Hotkey>& select = sections[2].rows;
  EXPECT_EQ(select[3].keys, (std::vector<std::string>{"Ctrl+click"}));
  EXPECT_EQ(select[3].action, "Transform a vector");
  EXPECT_EQ(select[4].keys, (std::vector<std::string>{"Right-click"}));
  EXPECT_EQ(sections[3].rows[0].note, "Ctrl+click a span to skip joining");
  // No Mac symbol is left anywhere.
  for (const HotkeySection& s : sections) {
    // Searches the key names and notes of every row for the Command sign, so a newly added
    // shortcut is covered without touching this test.
    for (const Hotkey& h : s.rows) {
      for (const std::string& k : h.keys) EXPECT_EQ(k.find("\u2318"), std::string::npos) << k;
      EXPECT_EQ(h.note.find("\u2318"), std::string::npos) << h.note;
    }
  }
}

TEST(HotkeysWindow, OrStandsOnlyBetweenCapsAndTheNoteComesLast) {
  using Kind = KeyRowItem::Kind;
  const auto kinds = [](const Hotkey& h) {
    std::vector<Kind> out;
    for (const KeyRowItem& item : key_row_items(h)) out.push_back(item.kind);
    return out;
  };
  // The braces fill keys, action and note in that order. The action never appears among the items,
  // and an empty note adds none.
  EXPECT_EQ(kinds({{"F"}, "a", ""}), (std::vector<Kind>{Kind::cap}));
  EXPECT_EQ(kinds({{"F"}, "a", "n"}), (std::vector<Kind>{Kind::cap, Kind::note}));
  // Three alternatives give five items, since n caps need n - 1 words between them.
  EXPECT_EQ(kinds({{"1", "2", "3"}, "a", ""}),
            (std::vector<Kind>{Kind::cap, Kind::or_word, Kind::cap, Kind::or_word, Kind::cap}));
  EXPECT_EQ(kinds({{"A", "B"}, "a", "n"}), (std::vector<Kind>{Kind::cap, Kind::or_word, Kind::cap, Kind::note}));
  EXPECT_EQ(key_row_items({{"A", "B"}, "a", ""})[1].text, "or");
}

TEST(HotkeysWindow, ScrollAreaAndKeyCapSizes) {
  // 800 - 230 = 570. A height of 390 lands exactly on the minimum of 160, and 300 would leave 70,
  // so it is raised to 160.
  EXPECT_EQ(hotkeys_scroll_height(800.0f), 570.0f);
  EXPECT_EQ(hotkeys_scroll_height(390.0f), 160.0f);
  EXPECT_EQ(hotkeys_scroll_height(300.0f), 160.0f);
  EXPECT_EQ(keycap_size(40.0f).width, 52.0f);
  EXPECT_EQ(keycap_size(40.0f).height, 22.0f);
  // 7 + 12 = 19 is below the minimum width, so 24 is used.
  EXPECT_EQ(keycap_size(7.0f).width, 24.0f);  // a one-letter cap
}

TEST(ImportProgress, TheFractionIsClampedForTheBarAndThePercentage) {
  struct Case {
    float fraction;
    float bar;
    const char* text;
  };
  // 1.7 must be clamped before it becomes text, or it would read "170%". 0.125 is 12.5 percent and
  // is expected as "12%", not 13. NaN needs handling of its own, since it fails every ordered
  // comparison and would pass through a plain clamp; here it counts as 0.
  const Case cases[] = {{1.7f, 1.0f, "100%"}, {-0.2f, 0.0f, "0%"}, {0.5f, 0.5f, "50%"},
                        {0.125f, 0.125f, "12%"}, {std::nanf(""), 0.0f, "0%"}};
  for (const Case& c : cases) {
    EXPECT_EQ(clamped_progress(c.fraction), c.bar) << c.fraction;
    EXPECT_EQ(progress_percent(c.fraction), c.text) << c.fraction;
  }
}

}  // namespace view_help_menus_tests
}  // namespace app::menus
