/*
 * Checks that a toolpath record and a row of the kind table agree on what kind a toolpath is.
 * Records built by the factory functions are classified, converted to their project form and back,
 * and classified again, so a field lost on the way shows up as a changed kind. The table test then
 * walks the rows and asks that lookups by kind, mode and laser label lead back to the same row.
 * The last test pins how mode and label texts that match no row are read.
 */
#include "app/model/toolpath_model/toolpath_kind.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::toolpath_model {
namespace toolpath_kind_tests {

using core_types::units::Unit;
namespace ps = core::project_store;

// Taking the record by value lets a temporary be passed in and altered. A default inlay is enough,
// since its presence alone turns a pocket into an end mill inlay and a V-carve into a V-bit inlay.
Toolpath with_inlay(Toolpath t) {
  t.inlay = ps::InlayToolpath{};
  return t;
}

Toolpath pocket() {
  Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
  t.profile_type = ProfileType::Pocket;
  return t;
}

// Records as the panel and the project file make them, one of each kind.
struct KindCase {
  const char* what;
  Toolpath toolpath;
  ToolpathKind kind;
};
// A new kind needs a row here, or its way through the project file goes untested.
std::vector<KindCase> records_of_each_kind() {
  return {
      {"outside profile", Toolpath::new_for_unit("A", Unit::Millimeter), ToolpathKind::profile},
      {"pocket", pocket(), ToolpathKind::pocket},
      {"end mill inlay", with_inlay(pocket()), ToolpathKind::end_mill_inlay},
      {"V-carve", Toolpath::new_vcarve_for_unit("V", Unit::Millimeter), ToolpathKind::vcarve},
      {"V-bit inlay", with_inlay(Toolpath::new_vcarve_for_unit("V", Unit::Millimeter)), ToolpathKind::vbit_inlay},
      {"drill", Toolpath::new_drill_for_unit("D", Unit::Inch), ToolpathKind::drill},
      {"fluting", Toolpath::new_fluting_for_unit("F", Unit::Millimeter), ToolpathKind::fluting},
      {"laser line", Toolpath::new_laser("L", "Line"), ToolpathKind::laser_line},
      {"laser fill", Toolpath::new_laser("L", "Fill"), ToolpathKind::laser_fill},
      {"laser image", Toolpath::new_laser("L", "Image"), ToolpathKind::laser_image},
  };
}

TEST(ToolpathKind, OfARecordAndBackFromTheProjectFile) {
  ps::Project project;
  for (const KindCase& c : records_of_each_kind()) {
    EXPECT_EQ(kind_of(c.toolpath), c.kind) << c.what;
    // The name is passed separately on the way back, beside the stored toolpath.
    const ps::Toolpath stored = project_toolpath_from_ui(c.toolpath);
    EXPECT_EQ(kind_of(sidebar_toolpath_from_project(c.toolpath.name, stored, project)), c.kind) << c.what;
  }
}

TEST(ToolpathKind, TheTableGivesEachKindItsOwnModeMenuRowAndButton) {
  std::set<std::string> modes;
  std::set<std::string> menu_rows;
  std::set<std::string> toolbar_controls;
  for (const KindTraits& row : kind_table()) {
    // Comparing addresses shows that the lookup returns the table's own row, not a copy, and that
    // no kind has two rows.
    EXPECT_EQ(&traits(row.kind), &row);
    // A row without a mode is looked up as the empty text, which reads as profile, so only the
    // profile row may leave its mode out.
    EXPECT_EQ(kind_from_mode(row.panel_mode.value_or("")), row.kind) << static_cast<int>(row.kind);
    if (row.panel_mode) {
      // insert reports false for a text already in the set, which is how a mode shared by two rows
      // is caught.
      EXPECT_TRUE(modes.insert(std::string(*row.panel_mode)).second) << *row.panel_mode;
    }
    if (!row.menu_label.empty()) {
      EXPECT_TRUE(menu_rows.insert(std::string(row.menu_label)).second) << row.menu_label;
      // The toolbar offers a button for each menu row.
      EXPECT_FALSE(row.toolbar_control.empty() || row.toolbar_tip.empty()) << row.menu_label;
      EXPECT_TRUE(toolbar_controls.insert(std::string(row.toolbar_control)).second) << row.menu_label;
    }
    EXPECT_FALSE(row.name_word.empty()) << row.list_word;
    EXPECT_FALSE(row.title_word.empty()) << row.list_word;
    // Laser kinds must have a laser label and other kinds must not, as the label leads back to the
    // kind.
    EXPECT_EQ(is_laser(row.kind), !row.laser_label.empty()) << row.list_word;
    if (is_laser(row.kind)) {
      EXPECT_EQ(laser_kind_from_label(row.laser_label), row.kind) << row.laser_label;
    }
  }
}

TEST(ToolpathKind, FromModeAndLaserLabel) {
  // Matching is by exact case: "pocket" falls back to profile while "Pocket" is found. An unknown
  // mode beginning with "Laser" becomes a laser line instead.
  const struct {
    std::string_view mode;
    ToolpathKind kind;
  } modes[] = {{"", ToolpathKind::profile},
               {"Profile", ToolpathKind::profile},
               {"pocket", ToolpathKind::profile},
               {"Pocket", ToolpathKind::pocket},
               {"EndMillInlay", ToolpathKind::end_mill_inlay},
               {"Inlay", ToolpathKind::vbit_inlay},
               {"VCarve", ToolpathKind::vcarve},
               {"Drill", ToolpathKind::drill},
               {"Fluting", ToolpathKind::fluting},
               {"LaserOutline", ToolpathKind::laser_line},
               {"LaserFill", ToolpathKind::laser_fill},
               {"LaserImage", ToolpathKind::laser_image},
               {"LaserSomething", ToolpathKind::laser_line}};
  for (const auto& c : modes) EXPECT_EQ(kind_from_mode(c.mode), c.kind) << c.mode;

  // Older or alternative labels map to fill and image, and whatever is not recognised, such as
  // "fill" in lower case, becomes a line.
  const struct {
    std::string_view label;
    ToolpathKind kind;
  } labels[] = {{"Raster Engrave", ToolpathKind::laser_fill},
                {"Bitmap", ToolpathKind::laser_image},
                {"Raster Image", ToolpathKind::laser_image},
                {"fill", ToolpathKind::laser_line},
                {"Score", ToolpathKind::laser_line}};
  for (const auto& c : labels) EXPECT_EQ(laser_kind_from_label(c.label), c.kind) << c.label;
}

}  // namespace toolpath_kind_tests
}  // namespace app::toolpath_model
