/*
 * Checks the new project form from its default values through to the created project. Most tests
 * work on plain FormValues and compare whole texts, so a change in rounding, limits or wording
 * shows up here. The later ones add interface memory and a StateManager over a test config
 * directory. The creation test begins with traces of an older laser project and runs its cases on
 * that one state, to show that nothing of the old project stays behind.
 */
#include "app/model/welcome/new_project_form.hpp"

#include <gtest/gtest.h>

#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/welcome_slots.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::new_project_screen {
namespace new_project_form_tests {

using core::settings::testing::ConfigDir;
using core_types::units::ReferencePoint;
using core_types::units::Unit;

TEST(NewProjectForm, DefaultsSummary) {
  const FormCheck check = check_form(FormValues{});
  EXPECT_EQ(check.summary, "100 \u00d7 100 \u00d7 10 mm \u00b7 Center");
  EXPECT_TRUE(check.create_enabled);
  EXPECT_TRUE(check.limit_warning.empty());
  EXPECT_TRUE(check.size_warning.empty());
}

TEST(NewProjectForm, UnitSwitchConvertsAndComesBack) {
  FormValues form;
  EXPECT_TRUE(switch_unit(form, 1));
  // This is 100 * 0.03937008 in 32-bit floats. The thickness has more digits because it is written
  // as the shortest text for its own float value.
  EXPECT_EQ(form.width, "3.937008");
  EXPECT_EQ(form.height, "3.937008");
  EXPECT_EQ(form.thickness, "0.39370078");
  // The summary rounds to two decimals, while the form keeps the full text.
  EXPECT_EQ(check_form(form).summary, "3.94 \u00d7 3.94 \u00d7 0.39 in \u00b7 Center");
  EXPECT_TRUE(switch_unit(form, 0));
  // The way back is exact because the full texts are converted; the rounded 3.94 would give
  // 100.076.
  EXPECT_EQ(form.width, "100");
  EXPECT_EQ(form.height, "100");
  EXPECT_EQ(form.thickness, "10");
  EXPECT_FALSE(switch_unit(form, 0)) << "the unit in use changes nothing";
}

TEST(NewProjectForm, UnitSwitchWritesAZeroWithoutSign) {
  FormValues form;
  // "-0" reads as a number, and multiplying it by the factor keeps the sign in floating point, yet
  // the text written must be a plain "0".
  form.width = "-0";
  form.thickness = "-0.0";
  EXPECT_TRUE(switch_unit(form, 1));
  EXPECT_EQ(form.width, "0");
  EXPECT_EQ(form.thickness, "0");
}

TEST(NewProjectForm, UnitSwitchWithAnUnreadableTextOnlyChangesTheUnit) {
  FormValues form;
  // One unreadable text holds back all three, so the width is not converted while the height stays
  // as typed.
  form.height = "abc";
  EXPECT_FALSE(switch_unit(form, 1));
  EXPECT_EQ(form.unit, 1);
  EXPECT_EQ(form.width, "100");
  EXPECT_EQ(form.height, "abc");
}

TEST(NewProjectForm, Checks) {
  const char* const up_to_mm = "Up to 5080 \u00d7 5080 mm";
  const char* const too_big_mm = "Maximum material size is 5080 \u00d7 5080 mm";
  const char* const not_positive = "Width, height and thickness must be greater than 0.";
  const struct {
    const char* name;
    // The braces fill width, height, thickness, unit and reference in that order; those left out
    // keep their defaults, millimetres and Center.
    FormValues form;
    const char* summary;
    const char* limit_warning;
    const char* size_warning;
    bool create;
  } cases[] = {
      {"width over the limit", {"6000", "100", "10"}, up_to_mm, too_big_mm, "", false},
      {"height over the limit", {"100", "5080.5", "10"}, up_to_mm, too_big_mm, "", false},
      {"exactly the limit", {"5080", "5080", "10"}, "5080 \u00d7 5080 \u00d7 10 mm \u00b7 Center", "", "", true},
      {"thick has no limit", {"100", "100", "9000"}, "100 \u00d7 100 \u00d7 9000 mm \u00b7 Center", "", "", true},
      {"inch limit", {"201", "100", "1", 1}, "Up to 200 \u00d7 200 in",
       "Maximum material size is 200 \u00d7 200 in", "", false},
      {"letters", {"abc", "100", "10"}, up_to_mm, "", "", true},
      {"blank before digits", {" 50", "100", "10"}, up_to_mm, "", "", true},
      {"zero", {"0", "100", "10"}, up_to_mm, "", not_positive, false},
      {"negative", {"100", "-5", "10"}, up_to_mm, "", not_positive, false},
      {"zero thickness", {"100", "100", "0"}, up_to_mm, "", not_positive, false},
      {"infinite thickness", {"100", "100", "1e39"}, up_to_mm, "", not_positive, false},
      {"reference", {"12.5", "100", "10", 0, 4}, "12.5 \u00d7 100 \u00d7 10 mm \u00b7 Bottom right", "", "", true},
  };
  // 1e39 is beyond the largest 32-bit float and is treated as infinite, hence the size warning.
  // Letters and a leading blank do not read, so they bring no warning and leave Create enabled.
  // Exactly 5080 passes, because only values above the limit are refused.
  for (const auto& c : cases) {
    const FormCheck check = check_form(c.form);
    EXPECT_EQ(check.summary, c.summary) << c.name;
    EXPECT_EQ(check.limit_warning, c.limit_warning) << c.name;
    EXPECT_EQ(check.size_warning, c.size_warning) << c.name;
    EXPECT_EQ(check.create_enabled, c.create) << c.name;
  }
}

TEST(NewProjectForm, ValuesLiveInMemoryUnderTheScreenOnlyOnceChanged) {
  ui_memory::UiMemory memory;
  // The slots are keyed by the screen's id, so the form under "other" at the end still shows its
  // defaults.
  const ui_memory::Id screen("central", 7);
  EXPECT_EQ(read_form(memory, screen).width, "100");
  EXPECT_FALSE(memory.contains(slots::new_project_width.below(screen))) << "reading stores nothing";
  memory.set(slots::new_project_width.below(screen), "250");
  memory.set(slots::new_project_unit.below(screen), 1);
  // Out of range on purpose: it is read back as 4, the last reference point.
  memory.set(slots::new_project_reference.below(screen), 9);
  const FormValues again = read_form(memory, screen);
  EXPECT_EQ(again.width, "250");
  EXPECT_EQ(again.height, "100");
  EXPECT_EQ(again.unit, 1);
  EXPECT_EQ(again.reference, 4);
  EXPECT_EQ(read_form(memory, ui_memory::Id("other")).width, "100");
}

TEST(NewProjectForm, CreateMakesTheRouterProjectAndDropsThePreviousToolpaths) {
  ConfigDir dir;
  state::StateManager state(dir.path());
  // Name, path, machine, toolpath and selected tab are all set to something a new project must not
  // keep.
  state.store.project.name = "Old";
  state.store.path = dir.path() / "old.quarn-cnc";
  state.store.project.machine_type = core_types::machine::MachineType::LaserCutter;
  state.toolpaths.toolpaths.edit().insert({"Old profile", toolpath_model::Toolpath{}});
  ui_memory::UiMemory memory;
  memory.set<std::size_t>(slots::central_tab_index, 3);

  const struct {
    FormValues form;
    Unit unit;
    float width, height, thickness, home;
    ReferencePoint reference;
  } cases[] = {
      {{"250", "120.5", "18", 0, 0}, Unit::Millimeter, 250.0f, 120.5f, 18.0f, 10.0f, ReferencePoint::TopLeft},
      {{"abc", "100", "x", 0, 2}, Unit::Millimeter, 100.0f, 100.0f, 10.0f, 10.0f, ReferencePoint::Center},
      {{"abc", "6", " 1", 1, 3}, Unit::Inch, 4.0f, 6.0f, 0.5f, 1.0f, ReferencePoint::BottomLeft},
  };
  // The cases share one state, so only the first replaces the laser project and the others follow
  // the project made just before. In the third, "abc" becomes 4 in and " 1", with its leading
  // blank, becomes 0.5 in, while "6" is kept.
  for (const auto& c : cases) {
    create_project(c.form, state, memory);
    const core::project_store::Project& p = state.store.project;
    EXPECT_EQ(p.machine_type, core_types::machine::MachineType::CNCRouter);
    EXPECT_EQ(p.unit, c.unit);
    EXPECT_EQ(p.width(), c.width);
    EXPECT_EQ(p.height(), c.height);
    EXPECT_EQ(p.thickness(), c.thickness);
    EXPECT_EQ(p.home_z, c.home);
    EXPECT_EQ(p.safe_z, c.home);
    EXPECT_EQ(p.reference_point, c.reference);
    EXPECT_TRUE(p.has_unsaved_changes);
    EXPECT_EQ(p.name, "Untitled Project");
    // The old path has to go, since the new project has not been saved anywhere yet.
    EXPECT_FALSE(state.store.path);
    EXPECT_TRUE(state.toolpaths.toolpaths.empty()) << "no toolpath of the previous project is carried over";
    EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::size_t{0});
  }
}

TEST(NewProjectForm, NarrowBelow640AndNoWiderThan800) {
  // 639 and 640 lie on the two sides of the edge, and 640 itself is not narrow.
  EXPECT_TRUE(form_layout(639.0f).narrow);
  EXPECT_FALSE(form_layout(640.0f).narrow);
  // A wide window is capped at 800, while 700 is passed through unchanged.
  EXPECT_EQ(form_layout(1200.0f).card_width, 800.0f);
  EXPECT_EQ(form_layout(700.0f).card_width, 700.0f);
}

}  // namespace new_project_form_tests
}  // namespace app::new_project_screen
